// The writer's groups after the items: total, transp, cobr, pag,
// infIntermed, infAdic, exporta, compra, cana and infRespTec.
#include "nfe/model/access_key.h"
#include "nfe/model/field_checks.h"
#include "nfe/model/nfe_writer.h"
#include "platform/core/text_utils.h"

namespace zv {

namespace {

// Shared by vServ in ISSQNtot and vServ in retTransp.
constexpr const char* kDescVServ =
    "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço";

// Zero and negative totals both count as not filled, so a group whose amounts are all zero or
// below is left out by the guards that use this.
bool totalPositivo(Currency v) { return v > Currency(0); }
// Blanks count as empty, so a field holding just spaces does not cause a group to be opened.
bool vazio(const std::string& s) { return str::Trim(s).empty(); }

}  // namespace

// ---- total -----------------------------------------------------------------------

void TNFeW::GerarTotal() {
    // ICMSTot has no guard and is written each time, so total cannot end up empty. The ISSQN and
    // retention totals decide for themselves whether they appear. The amounts are taken from
    // NFe.Total as they stand; nothing is summed from the items here.
    Gerador.wGrupo("total", "W01");
    GerarICMSTot();
    GerarISSQNtot();
    GerarRetTrib();
    Gerador.wGrupo("/total");
}

// The version-dependent fields stand between the common ones because the layout fixes the sequence
// of elements. A new field has to go in at its place in that sequence, not at the end of a version
// block.
void TNFeW::GerarICMSTot() {
    TGerador& g = Gerador;
    const TICMSTot& t = NFe.Total.ICMSTot;
    // The first flag covers 3.10 and later, the second 4.00 alone; a 4.00 document therefore gets
    // the fields of both blocks.
    const bool v310 = VersaoDF >= ve310;
    const bool v400 = VersaoDF == ve400;
    // Fixes what all totals share: two decimals and up to 15 characters. The number after the
    // amount sets how zero is handled: with 1 the element goes out as a zero, with 0 it is left
    // out.
    auto valor = [&](const char* id, const char* tag, Currency v, int ocorrencias, const char* desc) {
        g.wCampo(tcDe2, id, tag, 1, 15, ocorrencias, v, desc);
    };
    g.wGrupo("ICMSTot", "W02");
    valor("W03", "vBC", t.vBC, 1, "Valor da BC do ICMS");
    valor("W04", "vICMS", t.vICMS, 1, "Valor do ICMS");
    if (v310) {
        valor("W04a", "vICMSDeson", t.vICMSDeson, 1, "Valor do ICMS Desoneração");
        // The three interstate totals are optional, unlike vICMSDeson just above, so a document
        // without such operations does not show them.
        valor("W04c", "vFCPUFDest", t.vFCPUFDest, 0, "Valor do ICMS");
        valor("W04e", "vICMSUFDest", t.vICMSUFDest, 0, "Valor do ICMS");
        valor("W04g", "vICMSUFRemet", t.vICMSUFRemet, 0, "Valor do ICMS");
    }
    if (v400) valor("W04h", "vFCP", t.vFCP, 1, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    valor("W05", "vBCST", t.vBCST, 1, "Valor da BC do ICMS ST");
    valor("W06", "vST", t.vST, 1, "Valor TOTAL Icms substituição Tributária");
    if (v400) {
        valor("W06a", "vFCPST", t.vFCPST, 1, "Valor do FCP retido por Substituição Tributária");
        valor("W06b", "vFCPSTRet", t.vFCPSTRet, 1, "Valor do FCP retido por Substituição Tributária");
        // Quantities and values of the single-phase ICMS are optional and vanish when zero,
        // whereas the FCP totals before them are mandatory in 4.00.
        valor("W06b1", "qBCMono", t.qBCMono, 0, "Quantidade tributada");
        valor("W06c", "vICMSMono", t.vICMSMono, 0, "Valor do ICMS próprio");
        valor("W06c1", "qBCMonoReten", t.qBCMonoReten, 0, "Quantidade tributada sujeita a retenção");
        valor("W06d", "vICMSMonoReten", t.vICMSMonoReten, 0, "Valor do ICMS com retenção");
        valor("W06d1", "qBCMonoRet", t.qBCMonoRet, 0, "Quantidade tributada retida anteriormente");
        valor("W06e", "vICMSMonoRet", t.vICMSMonoRet, 0, "Valor do ICMS retido anteriormente");
    }
    valor("W07", "vProd", t.vProd, 1, "Valor Total Bruto dos Produtos ou Serviços");
    valor("W08", "vFrete", t.vFrete, 1, "Valor Total do Frete");
    valor("W09", "vSeg", t.vSeg, 1, "Valor Total do Seguro");
    valor("W10", "vDesc", t.vDesc, 1, "Valor do desconto");
    valor("W11", "vII", t.vII, 1, "Valor do Imposto de Importação");
    valor("W12", "vIPI", t.vIPI, 1, "Valor do Imposto sobre Produtos Industrializados");
    if (v400) valor("W12a", "vIPIDevol", t.vIPIDevol, 1, "Valor do IPI Devolvido");
    valor("W13", "vPIS", t.vPIS, 1, "Valor do PIS");
    valor("W14", "vCOFINS", t.vCOFINS, 1, "Valor do COFINS");
    valor("W15", "vOutro", t.vOutro, 1, "Outras Despesas Acessórias");
    valor("W16", "vNF", t.vNF, 1, "Valor Total do DF-e");
    valor("W16a", "vTotTrib", t.vTotTrib, 0, "Valor Aproximado Total de Tributos");
    g.wGrupo("/ICMSTot");
}

void TNFeW::GerarISSQNtot() {
    TGerador& g = Gerador;
    const TISSQNtot& t = NFe.Total.ISSQNtot;
    if (!totalPositivo(t.vServ) && !totalPositivo(t.vBC) && !totalPositivo(t.vISS) && !totalPositivo(t.vPIS) &&
        !totalPositivo(t.vCOFINS))
        return;
    g.wGrupo("ISSQNtot", "W17");
    g.wCampo(tcDe2, "W18", "vServ", 1, 15, 0, t.vServ, kDescVServ);
    g.wCampo(tcDe2, "W19", "vBC", 1, 15, 0, t.vBC, "Valor da BC do ICMS");
    g.wCampo(tcDe2, "W20", "vISS", 1, 15, 0, t.vISS, "Valor do Imposto sobre Serviço");
    g.wCampo(tcDe2, "W21", "vPIS", 1, 15, 0, t.vPIS, "Valor do PIS");
    g.wCampo(tcDe2, "W22", "vCOFINS", 1, 15, 0, t.vCOFINS, "Valor do COFINS");
    if (VersaoDF >= ve310) {
        // The one mandatory field of the group, so from 3.10 a document with service totals needs
        // this date set.
        g.wCampo(tcDat, "W22a", "dCompet", 10, 10, 1, t.dCompet, "Data da Prestação do Serviço");
        g.wCampo(tcDe2, "W22b", "vDeducao", 1, 15, 0, t.vDeducao, "Valor da Dedução");
        g.wCampo(tcDe2, "W22c", "vOutro", 1, 15, 0, t.vOutro, "Valor Outras Deduções");
        g.wCampo(tcDe2, "W22d", "vDescIncond", 1, 15, 0, t.vDescIncond, "Valor Desconto Incondicionado");
        g.wCampo(tcDe2, "W22e", "vDescCond", 1, 15, 0, t.vDescCond, "Valor Desconto Condicionado");
        g.wCampo(tcDe2, "W22f", "vISSRet", 1, 15, 0, t.vISSRet, "Valor Retenção ISS");
        // The value for no special regime has no code to write, so it is kept away from the
        // conversion and the element is omitted.
        if (t.cRegTrib != RTISSNenhum)
            g.wCampo(tcStr, "W22g", "cRegTrib", 1, 1, 0, RegTribISSQNToCodigo(t.cRegTrib),
                     "Código do Regime Especial de Tributação");
    }
    g.wGrupo("/ISSQNtot");
}

// The guard lists all the fields the group can hold, and each is optional. That way an opened
// group has at least one element: a withheld PIS of 6.50 alone gives retTrib with just vRetPIS. A
// field added below must be added to the guard as well.
void TNFeW::GerarRetTrib() {
    TGerador& g = Gerador;
    const TretTrib& r = NFe.Total.retTrib;
    if (!totalPositivo(r.vRetPIS) && !totalPositivo(r.vRetCOFINS) && !totalPositivo(r.vRetCSLL) && !totalPositivo(r.vBCIRRF) &&
        !totalPositivo(r.vIRRF) && !totalPositivo(r.vBCRetPrev) && !totalPositivo(r.vRetPrev))
        return;
    g.wGrupo("retTrib", "W23");
    g.wCampo(tcDe2, "W24", "vRetPIS", 1, 15, 0, r.vRetPIS, "Valor Retido do PIS");
    g.wCampo(tcDe2, "W25", "vRetCOFINS", 1, 15, 0, r.vRetCOFINS, "Valor Retido do COFINS");
    g.wCampo(tcDe2, "W26", "vRetCSLL", 1, 15, 0, r.vRetCSLL,
             "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO");
    g.wCampo(tcDe2, "W27", "vBCIRRF", 1, 15, 0, r.vBCIRRF, "Base de Cálculo do IRRF");
    g.wCampo(tcDe2, "W28", "vIRRF", 1, 15, 0, r.vIRRF, "Valor do Imposto de Renda Retido na Fonte");
    g.wCampo(tcDe2, "W29", "vBCRetPrev", 1, 15, 0, r.vBCRetPrev,
             "Base de Cálculo da Retenção da Previdência Social");
    g.wCampo(tcDe2, "W30", "vRetPrev", 1, 15, 0, r.vRetPrev, "Valor da Retenção da Previdência Social");
    g.wGrupo("/retTrib");
}

// ---- transp ----------------------------------------------------------------------

void TNFeW::GerarTransp() {
    TGerador& g = Gerador;
    const TTransp& t = NFe.Transp;
    // The group and modFrete are written for each document, even one without freight. The calls
    // that follow skip what is empty, and their order is the order of elements in the layout,
    // which is why vagao and balsa stand between trailers and volumes.
    g.wGrupo("transp", "X01");
    g.wCampo(tcStr, "X02", "modFrete", 1, 1, 1, ModalidadeFreteToCodigo(t.modFrete), "Modalidade do Frete");
    GerarTranspTransporta();
    GerarTranspRetTransp();
    GerarTranspVeicTransp();
    GerarTranspReboque();
    g.wCampo(tcStr, "X25a", "vagao", 1, 20, 0, t.vagao, "Identificação do vagão");
    g.wCampo(tcStr, "X25b", "balsa", 1, 20, 0, t.balsa, "Identificação da balsa");
    GerarTranspVol();
    g.wGrupo("/transp");
}

// Any one of the six texts opens the group; blanks do not count. The fields inside are optional,
// so a carrier known by name alone gives just xNome.
void TNFeW::GerarTranspTransporta() {
    TGerador& g = Gerador;
    const TTransporta& t = NFe.Transp.Transporta;
    if (vazio(t.CNPJCPF) && vazio(t.xNome) && vazio(t.IE) && vazio(t.xEnder) && vazio(t.xMun) && vazio(t.UF))
        return;
    g.wGrupo("transporta", "X03");
    // The two IDs stand for the two documents one field can hold, CNPJ or CPF. The test keeps a
    // carrier without either from reaching this call.
    if (!vazio(t.CNPJCPF)) g.wCampoCNPJCPF("X04", "X05", t.CNPJCPF, true, true);
    g.wCampo(tcStr, "X06", "xNome", 1, 60, 0, t.xNome, "Razão social ou Nome");
    // Punctuation is removed from the registration, so "123.456.789" becomes "123456789". The word
    // ISENTO has to be let through first, because keeping digits alone would empty it. The
    // comparison is exact, in capitals, after trimming.
    g.wCampo(tcStr, "X07", "IE", 2, 14, 0,
             str::Trim(t.IE) == "ISENTO" ? str::Trim(t.IE) : str::OnlyNumber(t.IE), "Inscrição Estadual");
    g.wCampo(tcStr, "X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço Completo");
    g.wCampo(tcStr, "X09", "xMun", 1, 60, 0, t.xMun, "Nome do município");
    // The state is checked just when present: the field is optional, and an empty one would fail
    // the validity test and raise a needless alert.
    if (!vazio(t.UF)) {
        g.wCampo(tcStr, "X10", "UF", 1, 2, 0, t.UF, "Sigla da UF");
        if (!SiglaUFValida(t.UF)) g.wAlerta("X10", "UF", "Sigla da UF", kMsgConteudoInvalido);
    }
    g.wGrupo("/transporta");
}

// Once a single field is filled the whole group is written, and all six fields are mandatory, so
// missing amounts appear as zeros.
void TNFeW::GerarTranspRetTransp() {
    TGerador& g = Gerador;
    const TretTransp& r = NFe.Transp.retTransp;
    if (!totalPositivo(r.vServ) && !totalPositivo(r.vBCRet) && !totalPositivo(r.pICMSRet) && !totalPositivo(r.vICMSRet) &&
        vazio(r.CFOP) && r.cMunFG <= 0)
        return;
    g.wGrupo("retTransp", "X11");
    g.wCampo(tcDe2, "X12", "vServ", 1, 15, 1, r.vServ, kDescVServ);
    g.wCampo(tcDe2, "X13", "vBCRet", 1, 15, 1, r.vBCRet, "BC da Retenção do ICMS");
    g.wCampo(tcDe2, "X14", "pICMSRet", 1, 5, 1, r.pICMSRet, "Alíquota da Retenção");
    g.wCampo(tcDe2, "X15", "vICMSRet", 1, 15, 1, r.vICMSRet, "Valor do ICMS Retido");
    // Reduced to digits before writing, so "5.353" goes out as "5353" and meets the exact length
    // of four.
    g.wCampo(tcEsp, "X16", "CFOP", 4, 4, 1, str::OnlyNumber(r.CFOP), "CFOP");
    // The number is turned into text so that the limits of seven characters apply to its digits.
    // An unset code of 0 becomes "0", and the check below adds its own alert.
    g.wCampo(tcStr, "X17", "cMunFG", 7, 7, 1, std::to_string(r.cMunFG), "Código do Município FG");
    if (!CodigoMunicipioValido(r.cMunFG))
        g.wAlerta("X17", "cMunFG", "Código do Município FG", kMsgConteudoInvalido);
    g.wGrupo("/retTransp");
}

// placa, UF and RNTC of the vehicle or of a trailer.
void TNFeW::GerarVeiculo(const TVeiculoTransporte& v, std::string_view grupo, std::string_view idGrupo,
                         int primeiroID) {
    TGerador& g = Gerador;
    // The three fields have consecutive IDs in both groups, so a starting number is enough: 19
    // gives X19, X20 and X21 for the vehicle, 23 gives X23, X24 and X25 for a trailer.
    auto id = [&](int deslocamento) {
        return std::string("X").append(std::to_string(primeiroID + deslocamento));
    };
    g.wGrupo(grupo, idGrupo);
    g.wCampo(tcStr, id(0), "placa", 6, 7, 1, v.placa, "Placa do Veículo");
    g.wCampo(tcStr, id(1), "UF", 2, 2, 0, v.UF, "Sigla da UF");
    // The state is optional here too, so the validity test is made just for a filled one.
    if (!v.UF.empty() && !SiglaUFValida(v.UF)) g.wAlerta(id(1), "UF", "Sigla da UF", kMsgConteudoInvalido);
    g.wCampo(tcStr, id(2), "RNTC", 1, 20, 0, v.RNTC, "Registro Nacional de Transportador de Carga (ANTT)");
    g.wGrupo("/" + std::string(grupo));
}

// The vehicle is a single object that exists even when unused, hence the emptiness test;
// GerarVeiculo itself writes whatever it is given.
void TNFeW::GerarTranspVeicTransp() {
    const TveicTransp& v = NFe.Transp.veicTransp;
    if (vazio(v.placa) && vazio(v.UF) && vazio(v.RNTC)) return;
    GerarVeiculo(v, "veicTransp", "X18", 19);
}

// Trailers come from a list, so an entry is taken as meant and written without a test for empty
// fields. A sixth trailer raises the alert, but the list is not cut: all entries go into the XML.
void TNFeW::GerarTranspReboque() {
    const TreboqueCollection& lista = NFe.Transp.Reboque;
    if (lista.Count() > 5) AlertaOcorrencias("X22", "reboque", 5, "Reboque");
    for (int i = 0; i < lista.Count(); ++i) GerarVeiculo(lista[i], "reboque", "X22", 23);
}

// An empty list writes nothing. Each entry gives one vol element even if blank, since qVol is
// mandatory; the descriptions and weights drop out when empty or zero.
void TNFeW::GerarTranspVol() {
    TGerador& g = Gerador;
    const TVolCollection& lista = NFe.Transp.Vol;
    for (int i = 0; i < lista.Count(); ++i) {
        const TVolCollectionItem& v = lista[i];
        g.wGrupo("vol", "X26");
        g.wCampo(tcInt, "X27", "qVol", 1, 15, 1, v.qVol, "Quantidade de volumes transportados");
        g.wCampo(tcStr, "X28", "esp", 1, 60, 0, v.esp, "Espécie dos volumes transportados");
        g.wCampo(tcStr, "X29", "marca", 1, 60, 0, v.marca, "Marca dos volumes transportados");
        g.wCampo(tcStr, "X30", "nVol", 1, 60, 0, v.nVol, "Numeração dos volumes transportados");
        // Weights are in kilograms with three decimals, unlike the two-decimal amounts elsewhere.
        g.wCampo(tcDe3, "X31", "pesoL", 1, 15, 0, v.pesoL, "Peso Líquido (em kg)");
        g.wCampo(tcDe3, "X32", "pesoB", 1, 15, 0, v.pesoB, "Peso Bruto (em kg)");
        // Each seal has a lacres element of its own rather than sharing one, and they come after
        // the weights, before vol is closed.
        for (int j = 0; j < v.Lacres.Count(); ++j) {
            g.wGrupo("lacres", "X33");
            g.wCampo(tcStr, "X34", "nLacre", 1, 60, 1, v.Lacres[j].nLacre, "Número dos Lacres");
            g.wGrupo("/lacres");
        }
        g.wGrupo("/vol");
    }
}

// ---- cobr ------------------------------------------------------------------------

void TNFeW::GerarCobr() {
    TGerador& g = Gerador;
    const TCobr& c = NFe.Cobr;
    // The invoice counts as present when its number or one of its amounts is filled. It is kept as
    // a flag because instalments may exist without an invoice: cobr then holds dup elements alone.
    const bool temFat =
        !vazio(c.Fat.nFat) || totalPositivo(c.Fat.vOrig) || totalPositivo(c.Fat.vDesc) || totalPositivo(c.Fat.vLiq);
    // Without this an empty cobr element would be written.
    if (!temFat && c.Dup.Count() == 0) return;
    const bool v400 = VersaoDF == ve400;
    g.wGrupo("cobr", "Y01");
    if (temFat) {
        // A group read from a document is written with the elements it had:
        // the option would add an empty nFat (invalid) and a zero vDesc it
        // never had.
        const int ocorrencias = Opcoes.CamposFatObrigatorios && v400 ? 1 : 0;
        // Tells which elements the fat group had when the document was read. It tests as false for
        // a document that did not come from reading, and then the option decides.
        const auto& lidos = c.Fat.lidos;
        // Turns that record into the occurrence argument: 1 for an element that was there, -1 for
        // one that was not, so that it stays out whatever its value. A fat read with nFat and vLiq
        // gives 1, -1, -1, 1.
        auto ocorre = [&](bool lido) { return !lidos ? ocorrencias : lido ? 1 : -1; };
        g.wGrupo("fat", "Y02");
        // The test of lidos before the arrow is needed in each call: the argument is evaluated
        // before ocorre runs, so ocorre cannot protect the access.
        g.wCampo(tcStr, "Y03", "nFat", 1, 60, ocorre(lidos && lidos->nFat), c.Fat.nFat, "Número da fatura");
        g.wCampo(tcDe2, "Y04", "vOrig", 1, 15, ocorre(lidos && lidos->vOrig), c.Fat.vOrig,
                 "Valor Original da Fatura");
        g.wCampo(tcDe2, "Y05", "vDesc", 1, 15, ocorre(lidos && lidos->vDesc), c.Fat.vDesc,
                 "Valor do desconto");
        g.wCampo(tcDe2, "Y06", "vLiq", 1, 15, ocorre(lidos && lidos->vLiq), c.Fat.vLiq,
                 "Valor Líquido da Fatura");
        g.wGrupo("/fat");
    }
    for (int i = 0; i < c.Dup.Count(); ++i) {
        const TDupCollectionItem& d = c.Dup[i];
        g.wGrupo("dup", "Y07");
        // Number and due date become mandatory in 4.00; in earlier layouts they are left out when
        // empty. The amount is mandatory in all of them.
        g.wCampo(tcStr, "Y08", "nDup", 1, 60, v400 ? 1 : 0, d.nDup, "Número da duplicata");
        g.wCampo(tcDat, "Y09", "dVenc", 10, 10, v400 ? 1 : 0, d.dVenc, "Data de vencimento");
        g.wCampo(tcDe2, "Y10", "vDup", 1, 15, 1, d.vDup, "Valor da duplicata");
        g.wGrupo("/dup");
    }
    // Reports the excess after the loop; instalments beyond 120 have been written like the others.
    if (c.Dup.Count() > 120) AlertaOcorrencias("Y07", "dup", 120, "Numero do item");
    g.wGrupo("/cobr");
}

// ---- pag -------------------------------------------------------------------------

void TNFeW::GerarPagCartao(const TpagCollectionItem& p) {
    TGerador& g = Gerador;
    // The integration type decides alone: if it is not informed, no card element is written, even
    // when the brand or authorization is filled.
    if (p.tpIntegra == tiNaoInformado) return;
    g.wGrupo("card", "YA04");
    g.wCampo(tcStr, "YA04a", "tpIntegra", 1, 1, 1, TpIntegraToCodigo(p.tpIntegra),
             "Tipo de Integração para pagamento");
    g.wCampo(tcStr, "YA05", "CNPJ", 14, 14, 0, p.CNPJ, "CNPJ(MF)");
    g.wCampo(tcStr, "YA06", "tBand", 2, 2, 0, BandeiraCartaoToCodigo(p.tBand),
             "Bandeira da Operadora de Cartão");
    g.wCampo(tcStr, "YA07", "cAut", 1, 128, 0, p.cAut, "Número da Autorização");
    g.wCampo(tcStr, "YA07a", "CNPJReceb", 14, 14, 0, p.CNPJReceb, "CNPJ do beneficiário do pagamento");
    // The minimum length is 0, unlike its neighbours, so the terminal has no lower limit on
    // length.
    g.wCampo(tcStr, "YA07b", "idTermPag", 0, 40, 0, p.idTermPag, "Identificador do terminal de pagamento");
    g.wGrupo("/card");
}

// Layout 4.00 has one pag element with a detPag per payment, followed by the change; earlier
// layouts repeat pag itself, once per payment. The fields of a payment are the same apart from
// indPag, so one lambda writes them for both.
void TNFeW::GerarPag() {
    TGerador& g = Gerador;
    const TpagCollection& lista = NFe.pag;
    const bool v400 = VersaoDF == ve400;
    // Writes the content of a payment without the element around it; the caller opens and closes
    // detPag or pag.
    auto linha = [&](const TpagCollectionItem& p) {
        if (v400)
            g.wCampo(tcStr, "YA01b", "indPag", 1, 1, 0, IndicadorPagamentoToCodigo(p.indPag),
                     "Indicador da forma de pagamento");
        g.wCampo(tcStr, "YA02", "tPag", 2, 2, 1, FormaPagamentoToCodigo(p.tPag), "Forma de Pagamento");
        g.wCampo(tcStr, "YA02a", "xPag", 2, 60, 0, p.xPag, "Descrição da forma de Pagamento");
        g.wCampo(tcDe2, "YA03", "vPag", 1, 15, 1, p.vPag, "Valor do Pagamento");
        g.wCampo(tcDat, "YA03a", "dPag", 10, 10, 0, p.dPag, "Data de pagamento do Documento de Arrecadação");
        // The two belong together: if either is filled both are written as mandatory, so a CNPJ
        // without its state goes out with an empty UFPag instead of silently losing the gap.
        if (!p.CNPJPag.empty() || !p.UFPag.empty()) {
            g.wCampo(tcStr, "YA03c", "CNPJPag", 14, 14, 1, p.CNPJPag, "CNPJ Transacional do Pagamento");
            g.wCampo(tcStr, "YA03d", "UFPag", 2, 2, 1, p.UFPag,
                     "UF do CNPJ do estabelecimento onde o pagamento foi processado/transacionado/recebido");
        }
        // The card data closes the payment, so it must be written before the surrounding element
        // is closed.
        GerarPagCartao(p);
    };
    if (v400) {
        g.wGrupo("pag", "YA01");
        for (int i = 0; i < lista.Count(); ++i) {
            g.wGrupo("detPag", "YA01a");
            linha(lista[i]);
            g.wGrupo("/detPag");
        }
        // The published layout asks for at least one detPag; the group is
        // written as it stands and the gap is flagged.
        if (lista.Count() == 0)
            g.wAlerta("YA01a", "detPag", "Grupo de detalhamento da forma de pagamento",
                      kMsgNenhumValorInformado);
        if (lista.vTroco != Currency()) g.gtNivel("YA09");  // the change has a TXT record of its own
        // The change belongs to the payment list as a whole, not to one payment, which is why it
        // stands after the last detPag. It is optional and drops out when zero.
        g.wCampo(tcDe2, "YA09", "vTroco", 1, 15, 0, lista.vTroco, "Valor do Pagamento");
        g.wGrupo("/pag");
    } else {
        // No payments means no pag element at all in these layouts, and the change is not written.
        for (int i = 0; i < lista.Count(); ++i) {
            g.wGrupo("pag", "YA01");
            linha(lista[i]);
            g.wGrupo("/pag");
        }
    }
    // The limit applies to both layouts and is checked once everything has been written.
    if (lista.Count() > 100) AlertaOcorrencias("YA01", "pag", 100, "");
}

// ---- infIntermed, infAdic, exporta, compra, cana, infRespTec -------------------------

void TNFeW::GerarInfIntermed() {
    TGerador& g = Gerador;
    const TinfIntermed& i = NFe.infIntermed;
    // Joining the texts tests both at once. One filled field opens the group, and both are then
    // written as mandatory.
    if (vazio(i.CNPJ + i.idCadIntTran)) return;
    g.wGrupo("infIntermed", "YB01");
    g.wCampo(tcStr, "YB02", "CNPJ", 14, 14, 1, i.CNPJ, "CNPJ do Intermediador da Transação");
    g.wCampo(tcStr, "YB03", "idCadIntTran", 2, 60, 1, i.idCadIntTran,
             "Nome do usuário ou identificação do perfil do vendedor no site do intermediador");
    g.wGrupo("/infIntermed");
}

// Serves both lists of observations; the flag picks tags, IDs and descriptions, and
// GerarObsAtributo writes each entry as it does for an item's obsItem. More than 10 entries raise
// an alert, but the surplus is still written.
void TNFeW::GerarInfAdicObs(const TobsContCollection& lista, bool fisco) {
    const char* grupo = fisco ? "obsFisco" : "obsCont";
    const char* idGrupo = fisco ? "Z07" : "Z04";
    if (lista.Count() > 10)
        AlertaOcorrencias(
            idGrupo, grupo, 10,
            fisco ? "Observações de interesse do Fisco" : "Observações de interesse do Contribuite");
    for (int i = 0; i < lista.Count(); ++i)
        GerarObsAtributo(lista[i], grupo, idGrupo, fisco ? "ZO8" : "ZO5", fisco ? "Z09" : "Z06");
}

void TNFeW::GerarInfAdicProcRef() {
    TGerador& g = Gerador;
    const TprocRefCollection& lista = NFe.InfAdic.procRef;
    for (int i = 0; i < lista.Count(); ++i) {
        const TprocRefCollectionItem& p = lista[i];
        g.wGrupo("procRef", "Z10");
        g.wCampo(tcStr, "Z11", "nProc", 1, 60, 1, p.nProc, "Identificador do processo ou ato concessório");
        g.wCampo(tcStr, "Z12", "indProc", 1, 1, 1, IndicadorProcessoToCodigo(p.indProc),
                 "Indicador da origem do processo");
        // The type of act applies just to processes of this origin; for the others the element is
        // left out whatever tpAto holds.
        if (p.indProc == ipSEFAZ)
            g.wCampo(tcStr, "Z13", "tpAto", 2, 2, 0, TipoAtoToCodigo(p.tpAto), "Tipo do Ato Concessório");
        g.wGrupo("/procRef");
    }
    if (lista.Count() > 100) AlertaOcorrencias("Z10", "procRef", 100, "");
}

// The lists are tested by count and the two texts by content, so an observation with blank fields
// still opens the group. The helpers write nothing for an empty list, and their order is the order
// of the elements: taxpayer notes, tax office notes, then processes.
void TNFeW::GerarInfAdic() {
    TGerador& g = Gerador;
    const TInfAdic& a = NFe.InfAdic;
    if (vazio(a.infAdFisco) && vazio(a.infCpl) && a.obsCont.Count() == 0 && a.obsFisco.Count() == 0 &&
        a.procRef.Count() == 0)
        return;
    g.wGrupo("infAdic", "Z01");
    g.wCampo(tcStr, "Z02", "infAdFisco", 1, 2000, 0, a.infAdFisco,
             "Informações adicionais de interesse do Fisco");
    g.wCampo(tcStr, "Z03", "infCpl", 1, 5000, 0, a.infCpl,
             "Informações complementares de interesse do Contribuinte");
    GerarInfAdicObs(a.obsCont, false);
    GerarInfAdicObs(a.obsFisco, true);
    GerarInfAdicProcRef();
    g.wGrupo("/infAdic");
}

// The two layouts keep their data in different members, and each branch looks at its own. A
// document with just UFembarq and xLocEmbarq filled, written as 3.10 or later, gets no exporta
// element: nothing is carried over from one pair to the other.
void TNFeW::GerarExporta() {
    TGerador& g = Gerador;
    const TExporta& e = NFe.exporta;
    const char* descUF = "Sigla da UF onde ocorrerá o embarque dos produtos";
    const char* descLocal = "Local onde ocorrerá o embarque dos produtos";
    if (VersaoDF < ve310) {
        if (vazio(e.UFembarq + e.xLocEmbarq)) return;
        g.wGrupo("exporta", "ZA01");
        g.wCampo(tcStr, "ZA02", "UFEmbarq", 2, 2, 1, e.UFembarq, descUF);
        if (!SiglaUFValida(e.UFembarq)) g.wAlerta("ZA02", "UFEmbarq", descUF, kMsgConteudoInvalido);
        g.wCampo(tcStr, "ZA03", "xLocEmbarq", 1, 60, 1, e.xLocEmbarq, descLocal);
    } else {
        // The dispatch place is optional and does not open the group by itself; the state or the
        // place of exit has to be filled.
        if (vazio(e.UFSaidaPais + e.xLocExporta)) return;
        g.wGrupo("exporta", "ZA");
        g.wCampo(tcStr, "ZA02", "UFSaidaPais", 2, 2, 1, e.UFSaidaPais, descUF);
        if (!SiglaUFValida(e.UFSaidaPais)) g.wAlerta("ZA02", "UFSaidaPais", descUF, kMsgConteudoInvalido);
        g.wCampo(tcStr, "ZA03", "xLocExporta", 1, 60, 1, e.xLocExporta, descLocal);
        g.wCampo(tcStr, "ZA04", "xLocDespacho", 1, 60, 0, e.xLocDespacho, "Local de Despacho");
    }
    // Closes the group for both branches. The early returns come before the opening call, so the
    // tags stay balanced.
    g.wGrupo("/exporta");
}

void TNFeW::GerarCompra() {
    TGerador& g = Gerador;
    const TCompra& c = NFe.compra;
    // The three references are optional inside, so joining them ensures that at least one has
    // content once the group is opened.
    if (vazio(c.xNEmp + c.xPed + c.xCont)) return;
    g.wGrupo("compra", "ZB01");
    g.wCampo(tcStr, "ZB02", "xNEmp", 1, 22, 0, c.xNEmp, "Nota de Empenho");
    g.wCampo(tcStr, "ZB03", "xPed", 1, 60, 0, c.xPed, "Pedido");
    g.wCampo(tcStr, "ZB04", "xCont", 1, 60, 0, c.xCont, "Contrato");
    g.wGrupo("/compra");
}

// The season, the reference month, a daily supply or a deduction is enough to open the group; the
// totals are not looked at. They are written as stored, without being recalculated from the lists.
void TNFeW::GerarCana() {
    TGerador& g = Gerador;
    const TCana& c = NFe.cana;
    if (vazio(c.safra) && vazio(c.ref) && c.fordia.Count() == 0 && c.deduc.Count() == 0) return;
    g.wGrupo("cana", "ZC01");
    g.wCampo(tcStr, "ZC02", "safra", 4, 9, 0, c.safra, "Identificação da safra");
    g.wCampo(tcStr, "ZC03", "ref", 4, 9, 0, c.ref, "Mês e ano de referência");
    // Equal to more than 31, one entry per day of the month: 31 entries pass and the 32nd raises
    // the alert.
    if (c.fordia.Count() >= 32)
        AlertaOcorrencias("ZC04", "forDia", 31, "Grupo de Fornecimento diário de cana");
    for (int i = 0; i < c.fordia.Count(); ++i) {
        // The day goes into the tag as an attribute, as with xCampo. Being a number it needs no
        // escaping. The closing call uses the bare name.
        g.wGrupo("forDia dia=\"" + std::to_string(c.fordia[i].dia) + "\"", "ZC04");
        g.wCampo(tcDe10, "ZC06", "qtde", 11, 21, 1, c.fordia[i].qtde, "Quantidade");
        g.wGrupo("/forDia");
    }
    // The totals must stand between the daily supplies and the deductions, and they go out even
    // when zero.
    g.wCampo(tcDe10, "ZC07", "qTotMes", 1, 21, 1, c.qTotMes, "Quantidade Total do Mês");
    g.wCampo(tcDe10, "ZC08", "qTotAnt", 1, 21, 1, c.qTotAnt, "Quantidade Total Anterior");
    g.wCampo(tcDe10, "ZC09", "qTotGer", 1, 21, 1, c.qTotGer, "Quantidade Total Geral");
    if (c.deduc.Count() > 10)
        AlertaOcorrencias("ZC10", "deduc", 10, "Grupo de Deduções – Taxas e Contribuições");
    for (int i = 0; i < c.deduc.Count(); ++i) {
        g.wGrupo("deduc", "ZC10");
        g.wCampo(tcStr, "ZC11", "xDed", 1, 60, 1, c.deduc[i].xDed, "Descrição da Dedução");
        g.wCampo(tcDe2, "ZC12", "vDed", 1, 15, 1, c.deduc[i].vDed, "Valor da Dedução");
        g.wGrupo("/deduc");
    }
    // The three closing amounts are mandatory and follow the deductions, also when there are none.
    g.wCampo(tcDe2, "ZC13", "vFor", 1, 15, 1, c.vFor, "Valor dos Fornecimentos");
    g.wCampo(tcDe2, "ZC14", "vTotDed", 1, 15, 1, c.vTotDed, "Valor Total da Dedução");
    g.wCampo(tcDe2, "ZC15", "vLiqFor", 1, 15, 1, c.vLiqFor, "Valor Líquido dos Fornecimentos");
    g.wGrupo("/cana");
}

void TNFeW::GerarInfRespTec() {
    TGerador& g = Gerador;
    const TinfRespTec& r = NFe.infRespTec;
    // The CNPJ decides for the whole group: contact, e-mail and phone without it are not written.
    if (r.CNPJ.empty()) return;
    g.wGrupo("infRespTec", "ZD01");
    g.wCampoCNPJ("#82", r.CNPJ, 1058, true);
    g.wCampo(tcStr, "#083", "xContato", 2, 60, 1, r.xContato, "Nome da pessoa a ser contatada");
    g.wCampo(tcStr, "#084", "email", 6, 60, 1, r.email, "Endereço de E-mail");
    g.wCampo(tcStr, "#085", "fone", 7, 12, 1, r.fone, "Telefone");
    // Identifier and code must both be set, since the hash needs the code and the reader needs the
    // identifier to know which code it was; with one missing, neither element is written.
    if (IdCSRT != 0 && !CSRT.empty()) {
        g.wCampo(tcInt, "#086", "idCSRT", 2, 2, 1, IdCSRT,
                 "Identificador do código de segurança do responsável técnico");
        // The hash is made from the code and this document's access key, so FChaveNFe must hold
        // the final key before this method runs. The code itself does not go into the XML, just
        // its hash.
        g.wCampo(tcStr, "#087", "hashCSRT", 28, 28, 1, HashCSRTdaChave(CSRT, FChaveNFe),
                 "Hash do token do código de segurança do responsável técnico");
    }
    g.wGrupo("/infRespTec");
}

}  // namespace zv
