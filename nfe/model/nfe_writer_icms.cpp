// The writer's ICMS group of an item: the variant group chosen by the
// issuer's tax regime and the item's CST or CSOSN, and the variant's elements
// by value, layout version and the two forcing options.
#include <algorithm>
#include <array>
#include <optional>

#include "nfe/model/nfe_writer.h"
#include "platform/core/text_utils.h"

namespace zv {

namespace {

enum class Formato { Codigo, Texto, Valor, Aliquota, Aliquota2, Qtde4, AdRem };

struct Elemento {
    std::string_view tag;
    std::string_view id;
    Formato formato;
    int min;
    int max;
    std::string_view descricao;
};

// Every element the ICMS variants write; a variant may give another ID.
constexpr std::array kElementos = {
    Elemento{"orig", "N11", Formato::Codigo, 1, 1, "Origem da mercadoria"},
    Elemento{"CST", "N12", Formato::Codigo, 2, 2, "Código da situação tributária "},
    Elemento{"CSOSN", "N12a", Formato::Codigo, 3, 3, "Código de Situação da Operação – Simples Nacional"},
    Elemento{"modBC", "N13", Formato::Codigo, 1, 1, "Modalidade de determinação da BC do ICMS"},
    Elemento{"pRedBC", "N14", Formato::Aliquota, 0, 0, "Percentual da Redução de BC"},
    Elemento{"cBenefRBC", "N14a", Formato::Texto, 8, 10,
             "Código de Benefício Fiscal na UF aplicado ao item quando houver RBC."},
    Elemento{"vBC", "N15", Formato::Valor, 0, 0, "Valor da BC do ICMS"},
    Elemento{"pICMS", "N16", Formato::Aliquota, 0, 0, "Alíquota do imposto"},
    Elemento{"vICMSOp", "N16a", Formato::Valor, 0, 0, "Valor do ICMS"},
    Elemento{"pDif", "N16b", Formato::Aliquota, 0, 0, "Percentual do diferimento"},
    Elemento{"vICMSDif", "N16c", Formato::Valor, 0, 0, "Valor do ICMS"},
    Elemento{"vICMS", "N17", Formato::Valor, 0, 0, "Valor do ICMS"},
    Elemento{"vBCFCP", "N17a", Formato::Valor, 0, 0, "Valor da Base de Cálculo do FCP"},
    Elemento{"pFCP", "N17b", Formato::Aliquota, 0, 0,
             "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"},
    Elemento{"vFCP", "N17c", Formato::Valor, 0, 0,
             "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"},
    Elemento{"pFCPDif", "N17d", Formato::Aliquota, 0, 0,
             "Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"},
    Elemento{"vFCPDif", "N17e", Formato::Valor, 0, 0,
             "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido"},
    Elemento{"vFCPEfet", "N17f", Formato::Valor, 0, 0,
             "Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"},
    Elemento{"modBCST", "N18", Formato::Codigo, 1, 1, "Modalidade de determinação da BC do ICMS ST"},
    Elemento{"pMVAST", "N19", Formato::Aliquota, 0, 0, "Percentual da margem de valor Adicionado do ICMS ST"},
    Elemento{"pRedBCST", "N20", Formato::Aliquota, 0, 0, "Percentual da Redução de BC do ICMS ST"},
    Elemento{"vBCST", "N21", Formato::Valor, 0, 0, "Valor da BC do ICMS ST"},
    Elemento{"pICMSST", "N22", Formato::Aliquota, 0, 0, "Alíquota do imposto do ICMS ST"},
    Elemento{"vICMSST", "N23", Formato::Valor, 0, 0, "Valor do ICMS Substituição Tributaria"},
    Elemento{"vBCFCPST", "N23a", Formato::Valor, 0, 0,
             "Valor da Base de Cálculo do FCP por Substituição Tributária"},
    Elemento{"pFCPST", "N23b", Formato::Aliquota, 0, 0,
             "Percentual do FCP retido por Substituição Tributária"},
    Elemento{"vFCPST", "N23d", Formato::Valor, 0, 0, "Valor do FCP retido por Substituição Tributária"},
    Elemento{"UFST", "N24", Formato::Texto, 2, 2, "UF para qual é devido o ICMS ST"},
    Elemento{"pBCOp", "N25", Formato::Aliquota, 0, 0, "Percentual da BC operação própria"},
    Elemento{"vBCSTRet", "N26", Formato::Valor, 0, 0, "Valor da BC do ICMS ST Retido"},
    Elemento{"pST", "N26a", Formato::Aliquota, 0, 0, "Alíquota suportada pelo Consumidor Final"},
    Elemento{"vICMSSubstituto", "N26b", Formato::Valor, 0, 0, "Valor do ICMS Substituto"},
    Elemento{"vICMSSTRet", "N27", Formato::Valor, 0, 0, "Valor do ICMS Substituição Tributaria Retido"},
    Elemento{"vBCFCPSTRet", "N23a", Formato::Valor, 0, 0,
             "Valor da Base de Cálculo do FCP por Substituição Tributária"},
    Elemento{"pFCPSTRet", "N27b", Formato::Aliquota, 0, 0,
             "Percentual do FCP retido anteriormente por Substituição Tributária"},
    Elemento{"vFCPSTRet", "N27d", Formato::Valor, 0, 0, "Valor do FCP retido por Substituição Tributária"},
    Elemento{"vICMSDeson", "N27a", Formato::Valor, 0, 0, "Valor do ICMS Desoneração"},
    Elemento{"motDesICMS", "N28", Formato::Codigo, 1, 2, "Motivo da desoneração do ICMS"},
    Elemento{"indDeduzDeson", "N28b", Formato::Codigo, 1, 1, ""},
    Elemento{"pCredSN", "N29", Formato::Aliquota, 0, 0,
             "Alíquota aplicável de cálculo do crédito (Simples Nacional)."},
    Elemento{
        "vCredICMSSN", "N30", Formato::Valor, 0, 0,
        "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples Nacional)"},
    Elemento{"vBCSTDest", "N31", Formato::Valor, 0, 0, "BC do ICMS ST da UF de destino"},
    Elemento{"vICMSSTDest", "N32", Formato::Valor, 0, 0,
             "Valor do ICMS Substituição Tributaria da UF de Destino"},
    Elemento{"vICMSSTDeson", "N33a", Formato::Valor, 0, 0, "Valor do ICMS- ST desonerado"},
    Elemento{"motDesICMSST", "N33b", Formato::Codigo, 1, 2, "Motivo da desoneração do ICMS- ST"},
    Elemento{"pRedBCEfet", "N34", Formato::Aliquota, 0, 0,
             "Percentual de redução da base de cálculo efetiva"},
    Elemento{"vBCEfet", "N35", Formato::Valor, 0, 0, "Valor da base de cálculo efetiva"},
    Elemento{"pICMSEfet", "N36", Formato::Aliquota, 0, 0, "Alíquota do ICMS efetiva"},
    Elemento{"vICMSEfet", "N37", Formato::Valor, 0, 0, "Valor do ICMS efetivo"},
    Elemento{"qBCMono", "N15", Formato::Qtde4, 0, 0, "Quantidade tributada"},
    Elemento{"adRemICMS", "N15", Formato::AdRem, 0, 0, "Alíquota ad rem do imposto"},
    Elemento{"vICMSMono", "N17", Formato::Valor, 0, 0, "Valor do ICMS próprio"},
    Elemento{"qBCMonoReten", "N15", Formato::Qtde4, 0, 0, "Quantidade tributada sujeita a retenção"},
    Elemento{"adRemICMSReten", "N15", Formato::AdRem, 0, 0, "Alíquota ad rem do imposto com retenção "},
    Elemento{"vICMSMonoReten", "N17", Formato::Valor, 0, 0, "Valor do ICMS com retenção"},
    Elemento{"pRedAdRem", "N17", Formato::Aliquota2, 0, 0,
             "Percentual de redução do valor da alíquota adrem do ICMS"},
    Elemento{"motRedAdRem", "N33b", Formato::Codigo, 1, 1, "Motivo da redução do adrem"},
    Elemento{"vICMSMonoOp", "N17", Formato::Valor, 0, 0, "Valor do ICMS da operação"},
    Elemento{"vICMSMonoDif", "N17", Formato::Valor, 0, 0, "Valor do ICMS diferido"},
    Elemento{"qBCMonoRet", "N15", Formato::Qtde4, 0, 0, "Quantidade tributada retida anteriormente"},
    Elemento{"adRemICMSRet", "N15", Formato::AdRem, 0, 0, "Alíquota ad rem do imposto retido anteriormente"},
    Elemento{"vICMSMonoRet", "N17", Formato::Valor, 0, 0, "Valor do ICMS retido anteriormente"},
};

const Elemento& elemento(std::string_view tag) {
    const auto it =
        std::find_if(kElementos.begin(), kElementos.end(), [&](const Elemento& e) { return e.tag == tag; });
    return *it;  // every tag used below is in the table
}

// What a variant writes differently from the catalogue.
struct Extra {
    std::string_view id{};
    std::optional<Formato> formato{};
    int max = 0;  // another upper length for a code
    std::string_view descricao{};
};

constexpr int R = 1;
constexpr int O = 0;

bool positivo(Currency v) { return v > Currency(0); }
template <class... T>
bool algumPositivo(T... v) {
    return (positivo(v) || ...);
}

// Writes the elements of one item's ICMS group.
class EscritorICMS {
public:
    EscritorICMS(TGerador& g, const TICMS& icms, TpcnVersaoDF versao, bool r938, bool r906)
        : g_(g), icms_(icms), versao_(versao), r938_(r938), r906_(r906) {}

    void Gerar(TpcnCRT crt);

private:
    void campo(std::string_view tag, const TGeradorValor& valor, int ocorrencias = R, Extra extra = {}) {
        const Elemento& e = elemento(tag);
        const std::string_view id = extra.id.empty() ? e.id : extra.id;
        const std::string_view desc = extra.descricao.empty() ? e.descricao : extra.descricao;
        switch (extra.formato.value_or(e.formato)) {
            case Formato::Codigo:
            case Formato::Texto:
                g_.wCampo(tcStr, id, tag, e.min, extra.max ? extra.max : e.max, ocorrencias, valor, desc);
                break;
            case Formato::Valor:
                g_.wCampo(tcDe2, id, tag, 1, 15, ocorrencias, valor, desc);
                break;
            case Formato::Aliquota:
                g_.wCampo(v310() ? tcDe4 : tcDe2, id, tag, 1, v310() ? 7 : 5, ocorrencias, valor, desc);
                break;
            case Formato::Aliquota2:
                g_.wCampo(tcDe2, id, tag, 1, 5, ocorrencias, valor, desc);
                break;
            case Formato::Qtde4:
                g_.wCampo(tcDe4, id, tag, 1, 15, ocorrencias, valor, desc);
                break;
            case Formato::AdRem:
                g_.wCampo(tcDe4, id, tag, 1, 5, ocorrencias, valor, desc);
                break;
        }
    }

    bool v300() const { return versao_ >= ve300; }
    bool v310() const { return versao_ >= ve310; }
    bool v400() const { return versao_ >= ve400; }

    // Shared blocks.
    void proprio() {
        campo("modBC", DeterminacaoBaseIcmsToCodigo(icms_.modBC));
        campo("vBC", icms_.vBC);
        campo("pICMS", icms_.pICMS);
        campo("vICMS", icms_.vICMS);
    }
    void st(bool pMVASTDuasCasas = false) {
        campo("modBCST", DeterminacaoBaseIcmsSTToCodigo(icms_.modBCST));
        campo("pMVAST", icms_.pMVAST, O,
              {.formato = pMVASTDuasCasas ? Formato::Aliquota2 : Formato::Aliquota});
        campo("pRedBCST", icms_.pRedBCST, O);
        campo("vBCST", icms_.vBCST);
        campo("pICMSST", icms_.pICMSST);
        campo("vICMSST", icms_.vICMSST);
    }
    void fcp(int ocorrencias = R) {
        if (!v400() || !algumPositivo(icms_.vBCFCP, icms_.pFCP, icms_.vFCP)) return;
        campo("vBCFCP", icms_.vBCFCP, ocorrencias);
        campo("pFCP", icms_.pFCP, ocorrencias);
        campo("vFCP", icms_.vFCP, ocorrencias);
    }
    void fcpST(int ocorrencias = R) {
        if (!v400() || !algumPositivo(icms_.vBCFCPST, icms_.pFCPST, icms_.vFCPST)) return;
        campo("vBCFCPST", icms_.vBCFCPST, ocorrencias);
        campo("pFCPST", icms_.pFCPST, ocorrencias);
        campo("vFCPST", icms_.vFCPST, ocorrencias);
    }
    void desoneracao() {
        if (!positivo(icms_.vICMSDeson)) return;
        campo("vICMSDeson", icms_.vICMSDeson);
        campo("motDesICMS", MotivoDesoneracaoICMSToCodigo(icms_.motDesICMS));
        if (v400()) campo("indDeduzDeson", IndicadorExToCodigo(icms_.indDeduzDeson), O);
    }
    void desoneracaoST() {
        if (!v400() || !positivo(icms_.vICMSSTDeson)) return;
        campo("vICMSSTDeson", icms_.vICMSSTDeson);
        campo("motDesICMSST", MotivoDesoneracaoICMSToCodigo(icms_.motDesICMSST));
    }
    void retido(std::string_view idPST = {}) {
        if (!algumPositivo(icms_.vBCSTRet, icms_.pST, icms_.vICMSSubstituto, icms_.vICMSSTRet) && !r938_)
            return;
        campo("vBCSTRet", icms_.vBCSTRet);
        if (v400()) {
            campo("pST", icms_.pST, R, {.id = idPST});
            campo("vICMSSubstituto", icms_.vICMSSubstituto, r938_ ? R : O);
        }
        campo("vICMSSTRet", icms_.vICMSSTRet);
    }
    void fcpSTRet(std::string_view idVBC = {}) {
        if (!v400() || !algumPositivo(icms_.vBCFCPSTRet, icms_.pFCPSTRet, icms_.vFCPSTRet)) return;
        campo("vBCFCPSTRet", icms_.vBCFCPSTRet, R, {.id = idVBC});
        campo("pFCPSTRet", icms_.pFCPSTRet);
        campo("vFCPSTRet", icms_.vFCPSTRet);
    }
    bool condicaoEfetivo() const {
        return algumPositivo(icms_.pRedBCEfet, icms_.vBCEfet, icms_.pICMSEfet, icms_.vICMSEfet) || r906_;
    }
    void efetivoElementos() {
        campo("pRedBCEfet", icms_.pRedBCEfet);
        campo("vBCEfet", icms_.vBCEfet);
        campo("pICMSEfet", icms_.pICMSEfet);
        campo("vICMSEfet", icms_.vICMSEfet);
    }
    void efetivo() {
        if (v400() && condicaoEfetivo()) efetivoElementos();
    }

    // Sequences of the variants.
    void seqB(bool partilha);
    void seqE();
    void seqF();
    void seqH();
    void seqI(bool partilha);
    void seqJ();
    void seqT();
    void partilhaUFST() {
        if (icms_.UFST.empty() && icms_.pBCOp.isZero()) return;
        campo("pBCOp", icms_.pBCOp);
        campo("UFST", icms_.UFST);
    }
    void credito() {
        campo("pCredSN", icms_.pCredSN);
        campo("vCredICMSSN", icms_.vCredICMSSN);
    }

    void familiaCST();
    void familiaCSOSN();
    void alertaGrupoForaDoLeiaute() {
        const Elemento& cst = elemento("CST");
        g_.wAlerta(cst.id, cst.tag, cst.descricao, kMsgConteudoInvalido);
    }

    TGerador& g_;
    const TICMS& icms_;
    TpcnVersaoDF versao_;
    bool r938_;
    bool r906_;
};

void EscritorICMS::Gerar(TpcnCRT crt) {
    g_.wGrupo("ICMS", "N01");
    const TpcnCSTIcms cst = icms_.CST;
    const bool monofasico = cst == cst02 || cst == cst15 || cst == cst53 || cst == cst61;
    if (monofasico || crt == crtSimplesExcessoReceita || crt == crtRegimeNormal)
        familiaCST();
    else
        familiaCSOSN();
    g_.wGrupo("/ICMS");
}

void EscritorICMS::familiaCST() {
    const TpcnCSTIcms cst = icms_.CST;
    std::string sufixo;
    switch (cst) {
        case cst00:
            sufixo = "00";
            break;
        case cst10:
            sufixo = "10";
            break;
        case cst20:
            sufixo = "20";
            break;
        case cst30:
            sufixo = "30";
            break;
        case cst40:
        case cst41:
        case cst50:
            sufixo = "40";
            break;
        case cst51:
            sufixo = "51";
            break;
        case cst60:
            sufixo = "60";
            break;
        case cst70:
            sufixo = "70";
            break;
        case cst80:
            sufixo = "80";
            break;
        case cst81:
            sufixo = "81";
            break;
        case cst90:
            sufixo = "90";
            break;
        case cstPart10:
        case cstPart90:
            sufixo = "Part";
            break;
        case cstRep41:
            sufixo = "ST";
            break;
        case cstRep60:
            sufixo = v400() ? "ST" : "60";
            break;
        case cst02:
            sufixo = "02";
            break;
        case cst15:
            sufixo = "15";
            break;
        case cst53:
            sufixo = "53";
            break;
        case cst61:
            sufixo = "61";
            break;
        default:
            break;
    }
    const std::string grupo = "ICMS" + sufixo;
    g_.wGrupo(grupo, "N" + CSTIcmsToPosicaoGrupo(cst));
    campo("orig", OrigemMercadoriaToCodigo(icms_.orig));
    campo("CST", CSTIcmsToCodigo(cst));
    switch (cst) {
        case cst00:
            proprio();
            if (v400() && algumPositivo(icms_.pFCP, icms_.vFCP)) {
                campo("pFCP", icms_.pFCP);
                campo("vFCP", icms_.vFCP);
            }
            break;
        case cst10:
            seqB(false);
            break;
        case cstPart10:
            seqB(true);
            break;
        case cst20:
            campo("modBC", DeterminacaoBaseIcmsToCodigo(icms_.modBC));
            campo("pRedBC", icms_.pRedBC);
            campo("vBC", icms_.vBC);
            campo("pICMS", icms_.pICMS);
            campo("vICMS", icms_.vICMS);
            fcp();
            if (v310()) desoneracao();
            break;
        case cst30:
            st();
            fcpST();
            if (v310()) desoneracao();
            break;
        case cst40:
        case cst41:
        case cst50:
            seqE();
            break;
        case cst51:
            seqF();
            break;
        case cst60:
            retido();
            fcpSTRet();
            efetivo();
            break;
        case cst70:
            seqH();
            break;
        case cst90:
            seqI(false);
            break;
        case cstPart90:
            seqI(true);
            break;
        case cstRep41:
        case cstRep60:
            seqJ();
            break;
        case cst02:
            campo("qBCMono", icms_.qBCMono, O);
            campo("adRemICMS", icms_.adRemICMS);
            campo("vICMSMono", icms_.vICMSMono);
            break;
        case cst15:
            campo("qBCMono", icms_.qBCMono, O);
            campo("adRemICMS", icms_.adRemICMS);
            campo("vICMSMono", icms_.vICMSMono);
            campo("qBCMonoReten", icms_.qBCMonoReten, O);
            campo("adRemICMSReten", icms_.adRemICMSReten);
            campo("vICMSMonoReten", icms_.vICMSMonoReten);
            if (!icms_.pRedAdRem.isZero()) {
                campo("pRedAdRem", icms_.pRedAdRem);
                campo("motRedAdRem", MotRedAdRemToCodigo(icms_.motRedAdRem));
            }
            break;
        case cst53:
            campo("qBCMono", icms_.qBCMono, O);
            campo("adRemICMS", icms_.adRemICMS, O);
            campo("vICMSMonoOp", icms_.vICMSMonoOp, O);
            campo("pDif", icms_.pDif, O, {.id = "N17", .formato = Formato::Qtde4});
            campo("vICMSMonoDif", icms_.vICMSMonoDif, O);
            campo("vICMSMono", icms_.vICMSMono, O);
            break;
        case cst61:
            campo("qBCMonoRet", icms_.qBCMonoRet, O);
            campo("adRemICMSRet", icms_.adRemICMSRet);
            campo("vICMSMonoRet", icms_.vICMSMonoRet);
            break;
        case cst80:
        case cst81:
        default:
            // No group of the published layout holds these situations: the
            // group is written as it is and the situation is flagged.
            alertaGrupoForaDoLeiaute();
            break;
    }
    g_.wGrupo("/" + grupo);
}

void EscritorICMS::seqB(bool partilha) {
    campo("modBC", DeterminacaoBaseIcmsToCodigo(icms_.modBC));
    campo("vBC", icms_.vBC);
    if (partilha) campo("pRedBC", icms_.pRedBC, O, {.formato = Formato::Aliquota2});
    campo("pICMS", icms_.pICMS);
    campo("vICMS", icms_.vICMS);
    if (!partilha) fcp();
    st();
    fcpST();
    if (partilha)
        partilhaUFST();
    else
        desoneracaoST();
}

void EscritorICMS::seqE() {
    if (!v310()) {
        campo("vICMS", icms_.vICMS, O);
        if (positivo(icms_.vICMS))
            campo("motDesICMS", MotivoDesoneracaoICMSToCodigo(icms_.motDesICMS), O, {.max = 1});
        return;
    }
    if (!positivo(icms_.vICMSDeson)) return;
    campo("vICMSDeson", icms_.vICMSDeson, R, {.id = "N13a"});
    campo("motDesICMS", MotivoDesoneracaoICMSToCodigo(icms_.motDesICMS), R, {.id = "N13b"});
    if (v400()) campo("indDeduzDeson", IndicadorExToCodigo(icms_.indDeduzDeson), O, {.id = "N13c"});
}

void EscritorICMS::seqF() {
    if (icms_.modBC != dbiNenhum) campo("modBC", DeterminacaoBaseIcmsToCodigo(icms_.modBC));
    campo("pRedBC", icms_.pRedBC);
    campo("cBenefRBC", icms_.cBenefRBC, O);
    campo("vBC", icms_.vBC);
    campo("pICMS", icms_.pICMS);
    campo("vICMSOp", icms_.vICMSOp);
    campo("pDif", icms_.pDif);
    campo("vICMSDif", icms_.vICMSDif);
    campo("vICMS", icms_.vICMS);
    fcp();
    if (v400() && algumPositivo(icms_.pFCPDif, icms_.vFCPDif, icms_.vFCPEfet)) {
        campo("pFCPDif", icms_.pFCPDif);
        campo("vFCPDif", icms_.vFCPDif);
        campo("vFCPEfet", icms_.vFCPEfet, O);
    }
}

void EscritorICMS::seqH() {
    campo("modBC", DeterminacaoBaseIcmsToCodigo(icms_.modBC));
    campo("pRedBC", icms_.pRedBC);
    campo("vBC", icms_.vBC);
    campo("pICMS", icms_.pICMS);
    campo("vICMS", icms_.vICMS);
    fcp();
    st();
    fcpST();
    if (v300()) desoneracao();
    desoneracaoST();
}

void EscritorICMS::seqI(bool partilha) {
    if (algumPositivo(icms_.vBC, icms_.vICMS)) {
        campo("modBC", DeterminacaoBaseIcmsToCodigo(icms_.modBC));
        campo("vBC", icms_.vBC);
        campo("pRedBC", icms_.pRedBC, O);
        campo("pICMS", icms_.pICMS);
        campo("vICMS", icms_.vICMS);
    }
    if (!partilha) fcp(O);
    if (algumPositivo(icms_.vBCST, icms_.vICMSST)) st(true);
    fcpST(O);
    if (!partilha && v310()) desoneracao();
    if (partilha) partilhaUFST();
    if (!partilha) desoneracaoST();
}

void EscritorICMS::seqJ() {
    campo("vBCSTRet", icms_.vBCSTRet, R, {.descricao = "BC do ICMS ST retido"});
    if (v400()) {
        campo("pST", icms_.pST, r938_ ? R : O);
        campo("vICMSSubstituto", icms_.vICMSSubstituto, r938_ ? R : O);
    }
    campo("vICMSSTRet", icms_.vICMSSTRet);
    if (algumPositivo(icms_.vBCFCPSTRet, icms_.pFCPSTRet, icms_.vFCPSTRet)) {
        campo("vBCFCPSTRet", icms_.vBCFCPSTRet, O, {.id = "N27a"});
        campo("pFCPSTRet", icms_.pFCPSTRet, O);
        campo("vFCPSTRet", icms_.vFCPSTRet, O, {.id = "N27c"});
    }
    campo("vBCSTDest", icms_.vBCSTDest);
    campo("vICMSSTDest", icms_.vICMSSTDest);
    if (condicaoEfetivo()) efetivoElementos();
}

void EscritorICMS::seqT() {
    if (algumPositivo(icms_.vBC, icms_.vICMS)) {
        campo("modBC", DeterminacaoBaseIcmsToCodigo(icms_.modBC));
        campo("vBC", icms_.vBC);
        campo("pRedBC", icms_.pRedBC, O);
        campo("pICMS", icms_.pICMS);
        campo("vICMS", icms_.vICMS);
    }
    if (algumPositivo(icms_.vBCST, icms_.vICMSST)) st();
    fcpST();
    if (positivo(icms_.pCredSN)) credito();
}

void EscritorICMS::familiaCSOSN() {
    const TpcnCSOSNIcms csosn = icms_.CSOSN;
    const std::string grupo = "ICMSSN" + CSOSNIcmsToSufixoGrupo(csosn);
    g_.wGrupo(grupo, "N" + CSOSNIcmsToPosicaoGrupo(csosn));
    campo("orig", OrigemMercadoriaToCodigo(icms_.orig));
    campo("CSOSN", CSOSNIcmsToCodigo(csosn));
    switch (csosn) {
        case csosn101:
            credito();
            break;
        case csosn201:
            st();
            fcpST();
            credito();
            break;
        case csosn202:
        case csosn203:
            st();
            fcpST();
            break;
        case csosn500:
            retido("N26.1");
            fcpSTRet("N27a");
            efetivo();
            break;
        case csosn900:
            seqT();
            break;
        default:  // 102, 103, 300, 400 and the empty CSOSN: nothing more
            break;
    }
    g_.wGrupo("/" + grupo);
}

bool forcar(TForcarGeracaoTag opcao, TpcnTipoAmbiente tpAmb) {
    switch (opcao) {
        case fgtSempre:
            return true;
        case fgtSomenteProducao:
            return tpAmb == taProducao;
        case fgtSomenteHomologacao:
            return tpAmb == taHomologacao;
        default:
            return false;
    }
}

}  // namespace

void TNFeW::GerarDetImpostoICMS(int i) {
    const TpcnTipoAmbiente amb = NFe.Ide.tpAmb;
    const bool r938 = forcar(Opcoes.ForcarGerarTagRejeicao938, amb);
    const bool r906 = NFe.Ide.indFinal == cfConsumidorFinal && forcar(Opcoes.ForcarGerarTagRejeicao906, amb);
    EscritorICMS(Gerador, NFe.Det[i].Imposto.ICMS, VersaoDF, r938, r906).Gerar(NFe.Emit.CRT);
}

}  // namespace zv
