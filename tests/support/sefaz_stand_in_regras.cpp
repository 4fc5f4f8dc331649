/*
 * Checks a note's XML tree against a set of the tax authority's rules and answers with a code and
 * reason, or with code 0 when none is broken. The tests run in a fixed order and the first failure
 * returns at once, so a note with several faults reports just one. Amounts are compared as whole
 * cents, never as floating-point sums. The tree is only read, through the lookup helpers of
 * sefaz_xml, which give an empty text for a missing element; what that empty text leads to differs
 * from rule to rule.
 */
#include "support/sefaz_stand_in_regras.h"

#include "support/sefaz_stand_in_xml.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace standin::sefaz_regras {

namespace {

using namespace sefaz_xml;

// The IBGE code of a state's letters; 0 for none.
int codigoDaUF(std::string_view uf) {
    // The first two digits of a city code are this same state number, which is what lets codigos()
    // compare cities with states.
    static const std::pair<const char*, int> estados[] = {
        {"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17},
        {"MA", 21}, {"PI", 22}, {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27},
        {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32}, {"RJ", 33}, {"SP", 35}, {"PR", 41},
        {"SC", 42}, {"RS", 43}, {"MS", 50}, {"MT", 51}, {"GO", 52}, {"DF", 53}};
    for (const auto& [sigla, codigo] : estados)
        if (uf == sigla) return codigo;
    return 0;
}

// A city code of IBGE: seven digits whose last is the check digit of the
// six before it (weights 1, 2, 1, 2 ..., the digits of each product added),
// or one of the published codes that break the rule.
bool municipioValido(const std::string& codigo) {
    // Length and digits are settled first, so the indexing and the subtraction of '0' below work
    // on seven real digits.
    if (codigo.size() != 7 || codigo.find_first_not_of("0123456789") != std::string::npos) return false;
    // Looked up before the sum, which would refuse them: 2201919 adds up to 19 and so calls for a
    // last digit of 1, not 9.
    static const char* excecoes[] = {"2201919", "2202251", "2201988", "2611533", "3117836",
                                     "3152131", "4305871", "5203939", "5203962"};
    for (const char* e : excecoes)
        if (codigo == e) return true;
    int soma = 0;
    for (int i = 0; i < 6; ++i) {
        // For 3550308 the products are 3, 10, 5, 0, 3, 0; the 10 counts as 1 + 0, the sum is 12
        // and the check digit 10 - 2 = 8.
        const int produto = (codigo[i] - '0') * (i % 2 == 0 ? 1 : 2);
        soma += produto / 10 + produto % 10;
    }
    const int digito = soma % 10 == 0 ? 0 : 10 - soma % 10;
    return codigo[6] - '0' == digito;
}

// An access key: 44 digits whose last is the mod-11 check digit of the 43
// before it (weights 2 to 9 from the right; 0 for a rest of 0 or 1).
bool chaveValida(const std::string& k) {
    if (k.size() != 44 || k.find_first_not_of("0123456789") != std::string::npos) return false;
    int soma = 0;
    // i counts from the right, starting at the digit just before the check digit; the weight goes
    // 2, 3 ... 9 and starts again at 2 on the ninth digit.
    for (int i = 0; i < 43; ++i) soma += (k[42 - i] - '0') * (2 + i % 8);
    const int resto = soma % 11;
    return k[43] - '0' == (resto < 2 ? 0 : 11 - resto);
}

// A GTIN: 8, 12, 13 or 14 digits whose last is the GS1 check digit.
bool gtinValido(const std::string& g) {
    const std::size_t n = g.size();
    if ((n != 8 && n != 12 && n != 13 && n != 14) || g.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int soma = 0;
    // Weights 3, 1, 3 ... are dealt from the right, beside the check digit, so that one loop
    // serves the four lengths. For 12345670 the sum is 21 + 6 + 15 + 4 + 9 + 2 + 3 = 60.
    for (std::size_t i = 0; i + 1 < n; ++i) soma += (g[n - 2 - i] - '0') * (i % 2 == 0 ? 3 : 1);
    // The outer remainder turns a 10 into 0: a sum of 60 gives (10 - 0) % 10 = 0.
    return g[n - 1] - '0' == (10 - soma % 10) % 10;
}

}  // namespace

Rejeicao somas(xmlNode* nfe) {
    long long vProd = 0, vDesc = 0, vFrete = 0, vSeg = 0, vOutro = 0, vPIS = 0, vCOFINS = 0, vTotTrib = 0,
              vBC = 0, vICMS = 0;
    xmlNode* infNFe = acharEm(nfe, "infNFe");
    for (xmlNode* det : filhos(infNFe, "det")) {
        xmlNode* prod = acharEm(det, "prod");
        const long long item = centavos(textoEm(prod, "vProd"));
        const std::string qCom = textoEm(prod, "qCom"), vUnCom = textoEm(prod, "vUnCom");
        // The leading "0" makes a missing quantity or price read as zero, where std::stold would
        // throw on an empty text; "02.5" is still 2.5.
        const long double q = std::stold("0" + qCom);
        const long double u = std::stold("0" + vUnCom);
        // One cent of difference either way is accepted, since the product may have more decimals
        // than the item's value: 3 x 0.333 is 0.999, rounded to 100 cents, so 0.99, 1.00 and 1.01
        // pass.
        if (std::llabs(std::llroundl(q * u * 100.0L) - item) > 1)
            return {
                629,
                "Rejeição: Valor do Produto difere do produto Valor Unitário de Comercialização e Quantidade "
                "Comercial"};
        vProd += item;
        vDesc += centavos(textoEm(prod, "vDesc"));
        vFrete += centavos(textoEm(prod, "vFrete"));
        vSeg += centavos(textoEm(prod, "vSeg"));
        vOutro += centavos(textoEm(prod, "vOutro"));
        xmlNode* imposto = acharEm(det, "imposto");
        vTotTrib += centavos(textoEm(imposto, "vTotTrib"));
        // The search starts at the ICMS group because vBC is also a field of other taxes. It goes
        // to any depth, so the name of the group in between doesn't matter.
        xmlNode* icms = acharEm(imposto, "ICMS");
        vBC += centavos(textoEm(icms, "vBC"));
        vICMS += centavos(textoEm(icms, "vICMS"));
        vPIS += centavos(textoEm(acharEm(imposto, "PIS"), "vPIS"));
        vCOFINS += centavos(textoEm(acharEm(imposto, "COFINS"), "vCOFINS"));
    }
    xmlNode* tot = acharEm(infNFe, "ICMSTot");
    // A total that is absent counts as zero, and so agrees with items that don't carry the value
    // either.
    auto t = [&](const char* n) { return centavos(textoEm(tot, n)); };
    // The order of the rows decides which rejection wins when several totals are wrong.
    const struct {
        long long itens, total;
        int cStat;
        const char* motivo;
    } regras[] = {
        {vBC, t("vBC"), 531, "Rejeição: Total da BC ICMS difere do somatório dos itens"},
        {vICMS, t("vICMS"), 532, "Rejeição: Total do ICMS difere do somatório dos itens"},
        {vFrete, t("vFrete"), 535, "Rejeição: Total do Frete difere do somatório dos itens"},
        {vSeg, t("vSeg"), 536, "Rejeição: Total do Seguro difere do somatório dos itens"},
        {vDesc, t("vDesc"), 537, "Rejeição: Total do Desconto difere do somatório dos itens"},
        {vProd, t("vProd"), 564, "Rejeição: Total do Produto / Serviço difere do somatório dos itens"},
        {vPIS, t("vPIS"), 602, "Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS"},
        {vCOFINS, t("vCOFINS"), 603,
         "Rejeição: Total do COFINS difere do somatório dos itens sujeitos ao ICMS"},
        {vOutro, t("vOutro"), 604, "Rejeição: Total do vOutro difere do somatório dos itens"},
        {vTotTrib, t("vTotTrib"), 685,
         "Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens"},
    };
    for (const auto& r : regras)
        if (r.itens != r.total) return {r.cStat, r.motivo};
    // Worked out from the declared totals, which by now agree with the items where the table
    // compares them. Products 100.00, discount 10.00 and freight 5.00 make 9500 cents. vICMS and
    // vTotTrib take no part in it.
    const long long vNF = t("vProd") - t("vDesc") - t("vICMSDeson") + t("vST") + t("vFCPST") + t("vFrete") +
                          t("vSeg") + t("vOutro") + t("vII") + t("vIPI") + t("vIPIDevol");
    if (vNF != t("vNF"))
        return {610, "Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."};
    if (textoEm(acharEm(infNFe, "ide"), "mod") == "65") {
        // What was handed over against the note's total: no less than it,
        // and what it passes the total by is the change, declared as such.
        xmlNode* pag = acharEm(infNFe, "pag");
        long long pago = 0;
        for (xmlNode* d : filhos(pag, "detPag")) pago += centavos(textoEm(d, "vPag"));
        // Presence is kept apart from value, because an absent vTroco and one of 0.00 both read as
        // 0 cents.
        const bool comTroco = acharEm(pag, "vTroco") != nullptr;
        const long long troco = centavos(textoEm(pag, "vTroco"));
        if (pago < t("vNF")) return {865, "Rejeição: Total dos pagamentos menor que o total da nota"};
        if (pago > t("vNF") && !comTroco)
            return {866,
                    "Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o "
                    "total da "
                    "nota"};
        // A declared change must match even when nothing is due: paying 20.00 on a total of 15.00
        // needs 5.00, and paying exactly 15.00 needs 0.00.
        if (comTroco && troco != pago - t("vNF")) return {869, "Rejeição: Valor do troco incorreto"};
    }
    return {0, {}};
}

Rejeicao codigos(xmlNode* nfe) {
    xmlNode* infNFe = acharEm(nfe, "infNFe");
    xmlNode* ide = acharEm(infNFe, "ide");
    const std::string cUF = textoEm(ide, "cUF");
    xmlNode* enderEmit = acharEm(acharEm(infNFe, "emit"), "enderEmit");
    // A state that isn't in the table becomes "0" here, which doesn't match a two-digit cUF.
    if (std::to_string(codigoDaUF(textoEm(enderEmit, "UF"))) != cUF)
        return {247, "Rejeição: Sigla da UF do Emitente diverge da UF autorizadora"};
    const std::string cMunFG = textoEm(ide, "cMunFG");
    if (!municipioValido(cMunFG)) return {270, "Rejeição: Código Município do Fato Gerador: dígito inválido"};
    if (cMunFG.substr(0, 2) != cUF)
        return {271, "Rejeição: Código Município do Fato Gerador: difere da UF do emitente"};
    const std::string cMunEmit = textoEm(enderEmit, "cMun");
    if (!municipioValido(cMunEmit)) return {272, "Rejeição: Código Município do Emitente: dígito inválido"};
    if (cMunEmit.substr(0, 2) != cUF)
        return {273, "Rejeição: Código Município do Emitente: difere da UF do emitente"};
    // A note without the recipient's address skips these tests; the recipient is optional here.
    if (xmlNode* enderDest = acharEm(acharEm(infNFe, "dest"), "enderDest")) {
        const std::string cMun = textoEm(enderDest, "cMun");
        // This code must be let through before the check digit: its sum is 54, which calls for 6,
        // not 9.
        if (cMun != "9999999") {
            if (!municipioValido(cMun))
                return {274, "Rejeição: Código Município do Destinatário: dígito inválido"};
            if (cMun.substr(0, 2) != std::to_string(codigoDaUF(textoEm(enderDest, "UF"))))
                return {275, "Rejeição: Código Município do Destinatário: difere da UF do Destinatário"};
        }
    }
    for (xmlNode* ref : filhos(ide, "NFref")) {
        const std::string chave = textoEm(ref, "refNFe");
        // A reference without refNFe is passed over; only a key that is present gets checked.
        if (!chave.empty() && !chaveValida(chave))
            return {547, "Rejeição: Dígito Verificador da Chave de Acesso da NF-e Referenciada inválido"};
    }
    for (xmlNode* det : filhos(infNFe, "det")) {
        xmlNode* prod = acharEm(det, "prod");
        const std::pair<const char*, Rejeicao> gtins[] = {{"cEAN", {611, "Rejeição: cEAN inválido"}},
                                                          {"cEANTrib", {612, "Rejeição: cEANTrib inválido"}}};
        for (const auto& [campo, rejeicao] : gtins) {
            const std::string g = textoEm(prod, campo);
            // A missing field reads as an empty text and is rejected: an item without a bar code
            // has to say "SEM GTIN".
            if (g != "SEM GTIN" && !gtinValido(g)) return rejeicao;
        }
    }
    return {0, {}};
}

Rejeicao contingencia(int modelo, int tpEmis, long long emitida, long long agora) {
    // The comparison is strict, so a note exactly 86400 seconds old is still accepted and one of
    // 86401 is not.
    if (modelo == 65 && tpEmis == 9 && emitida < agora - kPrazoDaContingenciaSegundos)
        return {704, "Rejeição: NFC-e com Data-Hora de emissão atrasada"};
    return {0, {}};
}

}  // namespace standin::sefaz_regras
