// The writer's item taxes besides ICMS (IPI, II, PIS, PISST, COFINS,
// COFINSST, ISSQN, ICMSUFDest) and the item groups impostoDevol and obsItem.
#include "nfe/model/field_checks.h"
#include "nfe/model/nfe_writer.h"
#include "platform/core/text_utils.h"

namespace zv {

namespace {

// Texts handed to wCampo as its last argument. More than one tax uses each of them, so a new
// wording here shows up in several groups at once.
constexpr const char* kDescCST = "Código da situação tributária ";
constexpr const char* kDescVBC = "Valor da BC do ICMS";
constexpr const char* kDescQBCProd = "BC da CIDE";
constexpr const char* kDescVAliqProd = "Valor da alíquota (em reais)";

// Strict comparison: zero and negative amounts both count as not filled. The II, ISSQN and ST
// guards below rest on this, while the PIS/COFINS guard uses isZero, where a negative amount
// counts as filled.
bool valorPositivo(Currency v) { return v > Currency(0); }

// The names and IDs that tell PIS and COFINS apart; their groups are
// otherwise written alike.
struct GrupoContribuicao {
    // Both tables below fill these members by position, and all of them are plain strings, so a
    // member that is moved or inserted without the same change in kPIS and kCOFINS still compiles
    // and puts a wrong tag or ID in the XML.
    const char* grupo;
    const char* idGrupo;
    const char* aliq;
    const char* idAliq;
    const char* qtde;
    const char* idQtde;
    const char* nt;
    const char* idNT;
    const char* outr;
    const char* idOutr;
    // The CST, base, rate and value IDs are shared by the subgroups: vBC carries the same ID
    // whether it sits in the Aliq or the Outr subgroup.
    const char* idCST;
    const char* idVBC;
    const char* tagP;
    const char* idP;
    const char* descP;
    const char* idQBCProd;
    const char* idVAliqProd;
    const char* tagV;
    const char* idV;
    const char* descV;
    const char* descAlertaOutr;
};

// The IDs do not follow the order of writing. For PIS the value has Q09 and the two quantity
// fields have Q10 and Q11, so idV comes after them in the list but holds the lower number.
constexpr GrupoContribuicao kPIS{"PIS",   "Q01",          "PISAliq",
                                 "Q02",   "PISQtde",      "Q03",
                                 "PISNT", "Q04",          "PISOutr",
                                 "Q05",   "Q06",          "Q07",
                                 "pPIS",  "Q08",          "Alíquota do PIS (em percentual)",
                                 "Q10",   "Q11",          "vPIS",
                                 "Q09",   "Valor do PIS", "Grupo PIS outras operações"};
// Here the quantity fields take S09 and S10 and the value S11, unlike the PIS numbering; the IDs
// of one table cannot be derived from the other by changing the letter.
constexpr GrupoContribuicao kCOFINS{"COFINS",
                                    "S01",
                                    "COFINSAliq",
                                    "S02",
                                    "COFINSQtde",
                                    "S03",
                                    "COFINSNT",
                                    "S04",
                                    "COFINSOutr",
                                    "S05",
                                    "S06",
                                    "S07",
                                    "pCOFINS",
                                    "S08",
                                    "Alíquota da COFINS (em percentual)",
                                    "S09",
                                    "S10",
                                    "vCOFINS",
                                    "S11",
                                    "Valor do COFINS",
                                    "Grupo COFINS outras operações"};

// One item's amounts in a form common to both taxes. Callers fill it by position, and five
// neighbours share the type Currency, so the order must stay vBC, rate, value, quantity, rate per
// unit.
struct ValoresContribuicao {
    // Two-digit code as text. gerarContribuicao compares it as a string, which agrees with numeric
    // order just because both digits are present, as in "04" or "49".
    std::string cst;
    Currency vBC, p, v, qBCProd, vAliqProd;
};

// The substitution groups have no subgroup per CST, so a single tag and ID serve for the group and
// for its alert. It is filled by position like GrupoContribuicao, with the same risk when members
// move.
struct GrupoContribuicaoST {
    const char* grupo;
    const char* id;
    const char* idVBC;
    const char* tagP;
    const char* idP;
    const char* idQBCProd;
    const char* idVAliqProd;
    const char* tagV;
    const char* idV;
    const char* tagIndSoma;
    const char* idIndSoma;
    const char* descIndSoma;
    const char* descP;
    const char* descV;
    const char* descAlerta;
};

constexpr GrupoContribuicaoST kPISST{"PISST",
                                     "R01",
                                     "R02",
                                     "pPIS",
                                     "R03",
                                     "R04",
                                     "R05",
                                     "vPIS",
                                     "R06",
                                     "indSomaPISST",
                                     "R07",
                                     "Indica se o valor do PIS ST compõe o valor total da NF-e",
                                     "Alíquota do PIS (em percentual)",
                                     "Valor do PIS",
                                     "Grupo de PIS Substituição Tributária"};
constexpr GrupoContribuicaoST kCOFINSST{"COFINSST",
                                        "T01",
                                        "T02",
                                        "pCOFINS",
                                        "T03",
                                        "T04",
                                        "T05",
                                        "vCOFINS",
                                        "T06",
                                        "indSomaCOFINSST",
                                        "T07",
                                        "Indica se o valor da COFINS ST compõe o valor total da NF-e",
                                        "Alíquota da COFINS (em percentual)",
                                        "Valor do COFINS",
                                        "Grupo de COFINS Substituição Tributária"};

// The tax value v stands last among the amounts here, but third in ValoresContribuicao. Copying an
// initializer from one kind to the other would compile and swap amounts.
struct ValoresContribuicaoST {
    Currency vBC, p, qBCProd, vAliqProd, v;
    // Code text for the flag that says whether the tax enters the document total; empty means
    // there is no flag to write.
    std::string indSoma;
};

// Builds the alert for an item that has both ways of calculation filled. Just the rate tag
// differs: with "pPIS" the text names vBC and pPIS against qBCProd and vAliqProd.
std::string alertaPercentualEQuantidade(const char* tagP) {
    return std::string("As TAG <vBC> e <") + tagP +
           "> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>";
}

// Writes the outer PIS or COFINS group and, inside it, the one subgroup that the CST selects: 01
// and 02 by percentage, 03 by quantity, 04 to 09 with the CST alone, 49 to 99 by whichever way is
// filled. The tags and IDs come from n, the amounts from v, and the rate format and length from
// the caller, since they depend on writer state that a free function does not hold.
void gerarContribuicao(TGerador& g, const GrupoContribuicao& n, const ValoresContribuicao& v, int modelo,
                       TpcnTipoCampo fmtAliq, int tamAliq) {
    const std::string& cst = v.cst;
    // Worked out before the guard because these codes carry no amounts: all-zero values are normal
    // for them and must not make the group disappear.
    const bool naoTributado = cst >= "04" && cst <= "09";
    // Model 55 gets the group regardless of the amounts. Other models lose it when every amount is
    // zero, unless the CST makes sense without amounts: for model 65 with zeros, "01" writes
    // nothing, "07" still writes the NT subgroup and "99" still writes the Outr subgroup.
    if (modelo != 55 && v.vBC.isZero() && v.p.isZero() && v.v.isZero() && v.qBCProd.isZero() &&
        v.vAliqProd.isZero() && !naoTributado && cst != "49" && cst != "99")
        return;
    // The field writers are lambdas so that each branch can call them in the order its subgroup
    // needs while tags, limits and IDs stay in one place. They capture by reference and are used
    // just within this call.
    auto wCST = [&] { g.wCampo(tcStr, n.idCST, "CST", 2, 2, 1, cst, kDescCST); };
    auto wVBC = [&] { g.wCampo(tcDe2, n.idVBC, "vBC", 1, 15, 1, v.vBC, kDescVBC); };
    auto wP = [&] { g.wCampo(fmtAliq, n.idP, n.tagP, 1, tamAliq, 1, v.p, n.descP); };
    auto wV = [&] { g.wCampo(tcDe2, n.idV, n.tagV, 1, 15, 1, v.v, n.descV); };
    // Quantity and rate per unit form a pair; no subgroup takes one without the other.
    auto wQ = [&] {
        g.wCampo(tcDe4, n.idQBCProd, "qBCProd", 1, 16, 1, v.qBCProd, kDescQBCProd);
        g.wCampo(tcDe4, n.idVAliqProd, "vAliqProd", 1, 15, 1, v.vAliqProd, kDescVAliqProd);
    };
    g.wGrupo(n.grupo, n.idGrupo);
    // Opening and closing calls must match by hand: a name opens the element and the same name
    // with a leading slash closes it. An early return inside a branch would leave the XML
    // unbalanced.
    if (cst == "01" || cst == "02") {
        g.wGrupo(n.aliq, n.idAliq);
        wCST();
        wVBC();
        wP();
        wV();
        g.wGrupo(std::string("/") + n.aliq);
    } else if (cst == "03") {
        g.wGrupo(n.qtde, n.idQtde);
        wCST();
        wQ();
        wV();
        g.wGrupo(std::string("/") + n.qtde);
    } else if (naoTributado) {
        g.wGrupo(n.nt, n.idNT);
        wCST();
        g.wGrupo(std::string("/") + n.nt);
    } else if (cst >= "49" && cst <= "99") {
        // The sum is a short test for either field being filled: a quantity of 10 with a zero rate
        // per unit gives 10 and selects the quantity form.
        const bool porQuantidade = valorPositivo(v.vAliqProd + v.qBCProd);
        // With vBC 100, rate 1.65, quantity 10 and unit rate 0.50 the sums are 101.65 and 10.50,
        // so the alert is raised. Writing goes on, and the quantity form wins: vBC and the
        // percentage are left out.
        if (valorPositivo(v.p + v.vBC) && porQuantidade)
            g.wAlerta(n.idOutr, n.outr, n.descAlertaOutr, alertaPercentualEQuantidade(n.tagP));
        g.wGrupo(n.outr, n.idOutr);
        wCST();
        // This is also the path when nothing is filled, so a CST of 99 without amounts yields vBC
        // and the rate as zeros rather than an empty subgroup.
        if (!porQuantidade) {
            wVBC();
            wP();
        } else {
            wQ();
        }
        wV();
        g.wGrupo(std::string("/") + n.outr);
    }
    g.wGrupo(std::string("/") + n.grupo);
}

// Writes PISST or COFINSST. The CST plays no part: the amounts alone decide whether the group
// appears and which pair of fields it holds.
void gerarContribuicaoST(TGerador& g, const GrupoContribuicaoST& n, const ValoresContribuicaoST& v, bool v400,
                         TpcnTipoCampo fmtAliq, int tamAliq) {
    if (!valorPositivo(v.vBC) && !valorPositivo(v.p) && !valorPositivo(v.qBCProd) && !valorPositivo(v.vAliqProd) &&
        !valorPositivo(v.v))
        return;
    // Same sum test as in gerarContribuicao: one filled field of the pair is enough to choose that
    // form.
    const bool porPercentual = valorPositivo(v.p + v.vBC);
    const bool porQuantidade = valorPositivo(v.vAliqProd + v.qBCProd);
    if (porPercentual && porQuantidade)
        g.wAlerta(n.id, n.grupo, n.descAlerta, alertaPercentualEQuantidade(n.tagP));
    // Common tail of both forms: tax value, flag, closing tag. It closes a group that it did not
    // open, so it must be called once after each opening wGrupo.
    auto fim = [&] {
        g.wCampo(tcDe2, n.idV, n.tagV, 1, 15, 1, v.v, n.descV);
        // The flag belongs to layout 4.00. The emptiness test matters because the field is passed
        // as mandatory and would otherwise go out blank.
        if (v400 && !v.indSoma.empty())
            g.wCampo(tcStr, n.idIndSoma, n.tagIndSoma, 1, 1, 1, v.indSoma, n.descIndSoma);
        g.wGrupo(std::string("/") + n.grupo);
    };
    if (porPercentual) {
        g.wGrupo(n.grupo, n.id);
        g.wCampo(tcDe2, n.idVBC, "vBC", 1, 15, 1, v.vBC, kDescVBC);
        g.wCampo(fmtAliq, n.idP, n.tagP, 1, tamAliq, 1, v.p, n.descP);
        fim();
    }
    if (porQuantidade) {
        g.wGrupo(n.grupo, n.id);
        g.wCampo(tcDe4, n.idQBCProd, "qBCProd", 1, 16, 1, v.qBCProd, kDescQBCProd);
        g.wCampo(tcDe4, n.idVAliqProd, "vAliqProd", 1, 15, 1, v.vAliqProd, kDescVAliqProd);
        fim();
    }
}

}  // namespace

// The IPI reference is not const because a missing cEnq is filled in on the document itself, and
// later readers of NFe see that value.
void TNFeW::GerarDetImpostoIPI(int i) {
    TGerador& g = Gerador;
    TIPI& ipi = NFe.Det[i].Imposto.IPI;
    // Model 65 gets no IPI group, whatever the item holds.
    if (NFe.Ide.modelo == 65) return;
    // CST 00 counts as unfilled here, so it takes part in the test with the amounts. A CST other
    // than 00 is enough to have the group written, even with zero amounts.
    if (ipi.cEnq.empty() && ipi.CST == ipi00 && ipi.vBC.isZero() && ipi.qUnid.isZero() &&
        ipi.vUnid.isZero() && ipi.pIPI.isZero() && ipi.vIPI.isZero())
        return;
    g.wGrupo("IPI", "O01");
    // The element exists just in layouts before 4.00.
    if (VersaoDF < ve400)
        g.wCampo(tcStr, "O02", "clEnq", 1, 5, 0, ipi.clEnq,
                 "Classe de enquadramento do IPI para Cigarros e Bebidas");
    g.wCampo(tcStr, "O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd,
             "CNPJ do produtor da mercadoria, quando diferente do emitente");
    g.wCampo(tcStr, "O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo");
    g.wCampo(tcInt, "O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle");
    // The default has to come after the guard above, which reads an empty cEnq as a sign that the
    // item has no IPI. Filled any earlier, it would give every item a group.
    if (ipi.cEnq.empty()) ipi.cEnq = "999";
    g.wCampo(tcStr, "O06", "cEnq", 3, 3, 1, ipi.cEnq, "Código de Enquadramento Legal do IPI");
    // These four codes lead to IPITrib, which carries amounts; the remaining ones lead to IPINT,
    // which carries the CST alone.
    const bool tributado = ipi.CST == ipi00 || ipi.CST == ipi49 || ipi.CST == ipi50 || ipi.CST == ipi99;
    if (!tributado) {
        g.wGrupo("IPINT", "O08");
        g.wCampo(tcStr, "O09", "CST", 2, 2, 1, CstIpiToCodigo(ipi.CST), kDescCST);
        g.wGrupo("/IPINT");
    } else {
        // Same rule as in the Outr subgroup of PIS: a unit value of 0.30 with a quantity of 200
        // sums to 200.30 and selects the unit form. If vBC or pIPI is filled too, the alert is
        // raised and those two are not written.
        const bool porUnidade = valorPositivo(ipi.vUnid + ipi.qUnid);
        if (valorPositivo(ipi.pIPI + ipi.vBC) && porUnidade)
            g.wAlerta(
                "O07", "IPITrib", "IPI Tributável",
                "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>");
        g.wGrupo("IPITrib", "O07");
        g.wCampo(tcStr, "O09", "CST", 2, 2, 1, CstIpiToCodigo(ipi.CST), kDescCST);
        if (!porUnidade) {
            g.wCampo(tcDe2, "O10", "vBC", 1, 15, 1, ipi.vBC, kDescVBC);
            // Format and maximum length of a rate come from two methods that belong together;
            // taking one and a fixed number for the other would let them disagree.
            g.wCampo(FormatoValor4ou2(), "O13", "pIPI", 1, TamanhoValor4ou2(), 1, ipi.pIPI,
                     "Alíquota do IPI");
        } else {
            g.wCampo(
                tcDe4, "O11", "qUnid", 1, 16, 1, ipi.qUnid,
                "Quantidade total na unidade padrão para tributação (somente para os produtos tributados "
                "por unidade)");
            g.wCampo(tcDe4, "O12", "vUnid", 1, 15, 1, ipi.vUnid, "Valor por Unidade Tributável");
        }
        g.wCampo(tcDe2, "O14", "vIPI", 1, 15, 1, ipi.vIPI,
                 "Valor do Imposto sobre Produtos Industrializados");
        g.wGrupo("/IPITrib");
    }
    g.wGrupo("/IPI");
}

// An item whose CFOP starts with 3 gets the group even when all amounts are zero: "3102" writes
// four zero fields, "5102" with the same amounts writes nothing. The CFOP is trimmed first, so a
// leading blank does not hide the digit.
void TNFeW::GerarDetImpostoII(int i) {
    TGerador& g = Gerador;
    const TDetCollectionItem& det = NFe.Det[i];
    const TII& ii = det.Imposto.II;
    if (!valorPositivo(ii.vBc) && !valorPositivo(ii.vDespAdu) && !valorPositivo(ii.vII) && !valorPositivo(ii.vIOF) &&
        !str::StartsStr("3", str::Trim(det.Prod.CFOP)))
        return;
    g.wGrupo("II", "P01");
    g.wCampo(tcDe2, "P02", "vBC", 1, 15, 1, ii.vBc, kDescVBC);
    g.wCampo(tcDe2, "P03", "vDespAdu", 1, 15, 1, ii.vDespAdu, "Valor das despesas aduaneiras");
    g.wCampo(tcDe2, "P04", "vII", 1, 15, 1, ii.vII, "Valor do Imposto de Importação");
    g.wCampo(tcDe2, "P04", "vIOF", 1, 15, 1, ii.vIOF, "Valor do Imposto sobre operações Financeiras");
    g.wGrupo("/II");
}

// Flattens the PIS fields into the common form; the order in the braces is that of
// ValoresContribuicao. The CST is turned into its code text here because the shared function
// chooses the subgroup by that text.
void TNFeW::GerarDetImpostoPIS(int i) {
    const TPIS& p = NFe.Det[i].Imposto.PIS;
    gerarContribuicao(Gerador, kPIS, {CstPisToCodigo(p.CST), p.vBC, p.pPIS, p.vPIS, p.qBCProd, p.vAliqProd},
                      NFe.Ide.modelo, FormatoValor4ou2(), TamanhoValor4ou2());
}

void TNFeW::GerarDetImpostoCOFINS(int i) {
    const TCOFINS& c = NFe.Det[i].Imposto.COFINS;
    gerarContribuicao(Gerador, kCOFINS,
                      {CstCofinsToCodigo(c.CST), c.vBC, c.pCOFINS, c.vCOFINS, c.qBCProd, c.vAliqProd},
                      NFe.Ide.modelo, FormatoValor4ou2(), TamanhoValor4ou2());
}

// The order in the braces is that of ValoresContribuicaoST, with the tax value after the quantity
// pair. The version test is an equality, so a layout added after 4.00 would lose the flag until
// this line and its COFINSST twin are extended.
void TNFeW::GerarDetImpostoPISST(int i) {
    const TPISST& p = NFe.Det[i].Imposto.PISST;
    gerarContribuicaoST(Gerador, kPISST,
                        {p.vBc, p.pPis, p.qBCProd, p.vAliqProd, p.vPIS, IndSomaPISSTToCodigo(p.indSomaPISST)},
                        VersaoDF == ve400, FormatoValor4ou2(), TamanhoValor4ou2());
}

void TNFeW::GerarDetImpostoCOFINSST(int i) {
    const TCOFINSST& c = NFe.Det[i].Imposto.COFINSST;
    gerarContribuicaoST(
        Gerador, kCOFINSST,
        {c.vBC, c.pCOFINS, c.qBCProd, c.vAliqProd, c.vCOFINS, IndSomaCOFINSSTToCodigo(c.indSomaCOFINSST)},
        VersaoDF == ve400, FormatoValor4ou2(), TamanhoValor4ou2());
}

// A municipality or service code is enough for the group to appear, even without amounts; the
// three amounts are then written as zeros because they are mandatory inside it.
void TNFeW::GerarDetImpostoISSQN(int i) {
    TGerador& g = Gerador;
    const TISSQN& s = NFe.Det[i].Imposto.ISSQN;
    if (!valorPositivo(s.vBC) && !valorPositivo(s.vAliq) && !valorPositivo(s.vISSQN) && s.cMunFG <= 0 && s.cListServ.empty())
        return;
    g.wGrupo("ISSQN", "U01");
    g.wCampo(tcDe2, "U02", "vBC", 1, 15, 1, s.vBC, "Valor da Base de Cálculo do ISSQN");
    g.wCampo(FormatoValor4ou2(), "U03", "vAliq", 1, TamanhoValor4ou2(), 1, s.vAliq, "Alíquota");
    g.wCampo(tcDe2, "U04", "vISSQN", 1, 15, 1, s.vISSQN,
             "Valor do Imposto sobre Serviço de Qualquer Natureza");
    g.wCampo(tcInt, "U05", "cMunFG", 7, 7, 1, s.cMunFG, "Código do Município FG");
    // The alert comes on top of the field, which has already been written with the value as given.
    if (!CodigoMunicipioValido(s.cMunFG))
        g.wAlerta("U05", "cMunFG", "Código do Município FG", kMsgConteudoInvalido);
    // From 3.10 the code must have exactly five characters, as in "14.01"; before that it has
    // three or four, as in "1401". The text is passed on unchanged, so it has to suit the version
    // already.
    if (VersaoDF >= ve310)
        g.wCampo(tcStr, "U06", "cListServ", 5, 5, 1, s.cListServ, "Lista Prestação de Serviços");
    else
        g.wCampo(tcStr, "U06", "cListServ", 3, 4, 1, s.cListServ, "Lista Prestação de Serviços");
    // Layout 2.00 uses ID U07 for this field and 3.10 onwards uses it for vDeducao. The two
    // conditions exclude each other, so the ID occurs once in a document.
    if (VersaoDF == ve200)
        g.wCampo(tcStr, "U07", "cSitTrib", 1, 1, 1, ISSQNcSitTribToCodigo(s.cSitTrib),
                 "Código de Tributação do ISSQN");
    // The deductions, discounts and retention are optional and drop out when zero; indISS and
    // indIncentivo are mandatory and go out with each ISSQN group of these layouts.
    if (VersaoDF >= ve310) {
        g.wCampo(tcDe2, "U07", "vDeducao", 1, 15, 0, s.vDeducao, "Valor da Dedução");
        g.wCampo(tcDe2, "U08", "vOutro", 1, 15, 0, s.vOutro, "Valor Outras Deduções");
        g.wCampo(tcDe2, "U09", "vDescIncond", 1, 15, 0, s.vDescIncond, "Valor Desconto Incondicionado");
        g.wCampo(tcDe2, "U10", "vDescCond", 1, 15, 0, s.vDescCond, "Valor Desconto Condicionado");
        g.wCampo(tcDe2, "U12", "vISSRet", 1, 15, 0, s.vISSRet, "Valor Retenção ISS");
        g.wCampo(tcStr, "U13", "indISS", 1, 1, 1, IndISSToCodigo(s.indISS),
                 "Indicador da Exigibilidade do ISS");
        g.wCampo(tcStr, "U14", "cServico", 1, 20, 0, s.cServico, "Código do Serviço");
        g.wCampo(tcInt, "U15", "cMun", 1, 7, 0, s.cMun, "Código IBGE do município");
        g.wCampo(tcInt, "U16", "cPais", 1, 4, 0, s.cPais, "Código do País");
        g.wCampo(tcStr, "U17", "nProcesso", 1, 30, 0, s.nProcesso, "Número do Processo");
        g.wCampo(tcStr, "U18", "indIncentivo", 1, 1, 1, IndIncentivoToCodigo(s.indIncentivo),
                 "Indicador de Incentivo Fiscal");
    }
    g.wGrupo("/ISSQN");
}

// There is no test for empty values: a call writes the group, with zeros if need be, so whether
// the item should have it must be settled before calling.
void TNFeW::GerarDetImpostoICMSUFDest(int i) {
    TGerador& g = Gerador;
    const TICMSUFDest& u = NFe.Det[i].Imposto.ICMSUFDest;
    const TpcnTipoCampo aliq = FormatoValor4ou2();
    const int tam = TamanhoValor4ou2();
    g.wGrupo("ICMSUFDest", "NA01");
    g.wCampo(tcDe2, "NA03", "vBCUFDest", 1, 15, 1, u.vBCUFDest, "Valor da BC do ICMS na UF do destinatário");
    if (VersaoDF == ve400)
        g.wCampo(tcDe2, "NA04", "vBCFCPUFDest", 1, 15, 1, u.vBCFCPUFDest,
                 "Valor da BC do ICMS na UF do destinatário");
    g.wCampo(aliq, "NA05", "pFCPUFDest", 1, tam, 1, u.pFCPUFDest,
             "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza");
    g.wCampo(aliq, "NA07", "pICMSUFDest", 1, tam, 1, u.pICMSUFDest, "Alíquota interna da UF do destinatário");
    // This rate stays at two decimals and five characters, as in "12.00", while the other
    // percentages here follow the format and length chosen above.
    g.wCampo(tcDe2, "NA09", "pICMSInter", 1, 5, 1, u.pICMSInter, "Alíquota interestadual das UF envolvidas");
    g.wCampo(aliq, "NA11", "pICMSInterPart", 1, tam, 1, u.pICMSInterPart,
             "Percentual provisório de partilha entre os Estados");
    g.wCampo(tcDe2, "NA13", "vFCPUFDest", 1, 15, 1, u.vFCPUFDest,
             "Valor do ICMS realtivo ao Fundo de Combate à Pobreza");
    g.wCampo(tcDe2, "NA15", "vICMSUFDest", 1, 15, 1, u.vICMSUFDest,
             "Valor do ICMS de partilha para a UF do destinatário");
    g.wCampo(tcDe2, "NA17", "vICMSUFRemet", 1, 15, 1, u.vICMSUFRemet,
             "Valor do ICMS de partilha para a UF do remetente");
    g.wGrupo("/ICMSUFDest");
}

// Like ICMSUFDest, this is written on each call without looking at the amounts. The IPI element
// nested here holds the returned IPI alone and has nothing to do with the one from
// GerarDetImpostoIPI.
void TNFeW::GerarDetImpostoDevol(int i) {
    TGerador& g = Gerador;
    const TDetCollectionItem& det = NFe.Det[i];
    g.wGrupo("impostoDevol", "U50");
    g.wCampo(tcDe2, "U51", "pDevol", 1, 5, 1, det.pDevol, "Percentual da Mercadoria Devolvida");
    g.wGrupo("IPI", "U60");
    g.wCampo(tcDe2, "U61", "vIPIDevol", 1, 15, 1, det.vIPIDevol, "Valor do IPI Devolvido");
    g.wGrupo("/IPI");
    g.wGrupo("/impostoDevol");
}

// One observation with its field name as attribute, escaped like element text.
void TNFeW::GerarObsAtributo(const TobsItem& obs, std::string_view grupo, std::string_view IDGrupo,
                             std::string_view IDCampo, std::string_view IDTexto) {
    TGerador& g = Gerador;
    // The trimmed copy serves the checks below; the attribute itself gets the name as given,
    // blanks included.
    const std::string campo = str::Trim(obs.xCampo);
    // The attribute is passed as part of the group name, so it must be escaped here: a quote or
    // ampersand in xCampo would otherwise break the opening tag. The closing call takes the bare
    // name.
    g.wGrupo(std::string(grupo) + " xCampo=\"" + g.TratarTextoXML(obs.xCampo) + "\"", IDGrupo);
    // Length is counted in characters, not bytes: "Observação" has 10 characters but 12 bytes in
    // UTF-8. A name of 20 passes and one of 21 raises the alert; in both cases the group is still
    // written.
    if (str::Utf8Length(campo) > 20)
        g.wAlerta(IDCampo, "xCampo", "Identificação do Campo", kMsgTamanhoMaior);
    else if (campo.empty())
        g.wAlerta(IDCampo, "xCampo", "Identificação do Campo", kMsgNenhumValorInformado);
    g.wCampo(tcStr, IDTexto, "xTexto", 1, 60, 1, obs.xTexto, "Conteúdo do Campo");
    g.wGrupo("/" + std::string(grupo));
}

// The text decides, not the field name: an observation with xCampo but no xTexto is left out. The
// first test keeps an empty obsItem element from being written when neither has text.
void TNFeW::GerarDetObsItem(int i) {
    const TDetCollectionItem& det = NFe.Det[i];
    if (det.obsCont.xTexto.empty() && det.obsFisco.xTexto.empty()) return;
    Gerador.wGrupo("obsItem", "VA01");
    if (!det.obsCont.xTexto.empty()) GerarObsAtributo(det.obsCont, "obsCont", "VA02", "VA03", "VA04");
    if (!det.obsFisco.xTexto.empty()) GerarObsAtributo(det.obsFisco, "obsFisco", "VA05", "VA06", "VA07");
    Gerador.wGrupo("/obsItem");
}

}  // namespace zv
