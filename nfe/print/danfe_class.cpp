/*
 * Composes the texts a DANFE prints beside its fixed fields: the details under an item and the
 * additional information of the note. Each Manter method that builds text covers one subject and
 * returns an empty string when it does not apply, so the two collecting methods, ManterinfAdProd
 * and ManterInformacoesDadosAdicionais, can simply join the results. Item details are parted by
 * SeparadorDetalhamentos, and the Det sets choose most of their lines. The remaining methods work
 * out discount and tax percentages from the settings kept here.
 */
#include "nfe/print/danfe_class.h"

#include "nfe/model/access_key.h"
#include "nfe/model/code_tables_payment.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/model/nfe_document.h"
#include "platform/core/br_format.h"
#include "platform/core/date_time.h"
#include "platform/core/number_mask.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

// Guards the item methods against an index outside the note's items; they answer such an index
// with an empty text instead of reading past the list.
bool itemValido(const TNFe& nfe, int i) { return i >= 0 && i < nfe.Det.Count(); }

std::string fmtClasse(double v, const char* mascara) { return FormatFloatMask(mascara, v); }
std::string fmtClasse(Currency v, const char* mascara) { return fmtClasse(v.toDouble(), mascara); }

std::string dataClasse(TDateTime d) { return FormatDateTime("dd/mm/yyyy", d); }

// Repeated entries of one kind share one label: the label goes in only
// where the text does not hold it yet.
void juntar(std::string& texto, const std::string& rotulo, const std::string& valor) {
    // The first entry always brings its label. Two CT-e references A and B give "CTe Ref.:(A),
    // (B)".
    if (texto.empty())
        texto = rotulo;
    else {
        texto += ", ";
        if (texto.find(rotulo) == std::string::npos) texto += rotulo;
    }
    texto += valor;
}

std::string documento(const std::string& cnpjcpf) { return FormatarCNPJouCPF(cnpjcpf); }

}  // namespace

TZvNFeDANFEClass::TZvNFeDANFEClass(TZvComponent* AOwner) : TZvDFeDANFeReport(AOwner) {}

// Leaving the custom mode wipes the custom percentage, so a later return to it starts from zero
// until the percentage is set again.
void TZvNFeDANFEClass::SetTributosPercentual(TpcnPercentualTributos AValue) {
    FTributosPercentual = AValue;
    if (AValue != ptPersonalizado) FTributosPercentualPersonalizado = 0;
}

// Accepted only while the mode is ptPersonalizado; otherwise zero is stored. The mode therefore
// has to be set before the percentage.
void TZvNFeDANFEClass::SetTributosPercentualPersonalizado(double AValue) {
    FTributosPercentualPersonalizado = FTributosPercentual == ptPersonalizado ? AValue : 0;
}

// The order of the calls is the printed order: the item's own text, the approximate taxes, then
// vehicle, medicine, batch, weapon and fuel. An ordinary item adds nothing in the specific part,
// since each of those methods checks for its own data.
std::string TZvNFeDANFEClass::ManterinfAdProd(const TNFe& ANFe, int inItem) {
    std::string r = TZvDFeDANFeReport::ManterinfAdProd(ANFe, inItem) + ManterValAprox(ANFe, inItem);
    if (ImprimeDetalhamentoEspecifico)
        r += ManterVeiculos(ANFe, inItem) + ManterMedicamentos(ANFe, inItem) + ManterRastro(ANFe, inItem) +
             ManterArma(ANFe, inItem) + ManterCombustivel(ANFe, inItem);
    return r;
}

std::string TZvNFeDANFEClass::ManterValAprox(const TNFe& ANFe, int inItem) {
    if (!ExibeTotalTributosItem || !itemValido(ANFe, inItem)) return {};
    const TDetCollectionItem& det = ANFe.Det[inItem];
    const double tributos = det.Imposto.vTotTrib.toDouble();
    // An item with no tax total gets no line at all, rather than one showing zero.
    if (tributos == 0) return {};
    const TProd& p = det.Prod;
    double base = p.vProd.toDouble();
    // The base follows the chosen mode. With tax 22, product 100 and freight 10, the product base
    // gives 22%, while ptValorNF gives 22 * 100 / 110 = 20%. The sum is made in Currency and
    // converted once at the end.
    if (FTributosPercentual == ptValorNF)
        base = (p.vProd + p.vFrete + p.vOutro + p.vSeg + det.Imposto.IPI.vIPI + det.Imposto.ICMS.vICMSST)
                   .toDouble();
    std::string r = SeparadorDetalhamentos() + "Val Aprox Tributos: " + fmtClasse(tributos, ",0.00");
    // A zero base leaves out the percentage and avoids a division by zero; the amount is still
    // printed.
    if (base != 0) r += " (" + fmtClasse(tributos * 100 / base, ",0.00") + "%)";
    return r;
}

std::string TZvNFeDANFEClass::ManterVeiculos(const TNFe& ANFe, int inItem) {
    if (!itemValido(ANFe, inItem)) return {};
    const TveicProd& v = ANFe.Det[inItem].Prod.veicProd;
    // The chassis number marks an item as a vehicle; without it the other vehicle fields are
    // ignored.
    if (v.chassi.empty()) return {};
    const std::string sep = SeparadorDetalhamentos();
    std::string r = sep;
    // Adds a line only when its member is in DetVeiculos. The value is an argument, so the
    // descriptions below are worked out even for lines that are left out. With no member chosen,
    // the result is the leading separator alone.
    auto linha = [&](TDetVeiculo membro, const char* rotulo, const std::string& valor) {
        if (DetVeiculos.count(membro)) r += rotulo + valor + sep;
    };
    linha(dv_tpOp, "TIPO DA OPERAÇÃO: ", TipoOperacaoToDescricao(v.tpOP));
    linha(dv_chassi, "CHASSI: ", v.chassi);
    linha(dv_cCor, "CÓDIGO DA COR: ", v.cCor);
    linha(dv_xCor, "NOME DA COR: ", v.xCor);
    linha(dv_pot, "POTÊNCIA DO MOTOR: ", v.pot);
    linha(dv_cilin, "CILINDRADAS: ", v.Cilin);
    linha(dv_pesoL, "PESO LÍQUIDO: ", v.pesoL);
    linha(dv_pesoB, "PESO BRUTO: ", v.pesoB);
    linha(dv_nSerie, "NÚMERO DE SÉRIE: ", v.nSerie);
    linha(dv_tpComb, "COMBUSTÍVEL: ", CombustivelVeiculoToDescricao(v.tpComb));
    linha(dv_nMotor, "NÚMERO DO MOTOR: ", v.nMotor);
    linha(dv_CMT, "CAP. MÁX. TRAÇÃO: ", v.CMT);
    linha(dv_dist, "DISTÂNCIA ENTRE EIXOS: ", v.dist);
    linha(dv_anoMod, "ANO DO MODELO: ", std::to_string(v.anoMod));
    linha(dv_anoFab, "ANO DE FABRICAÇÃO: ", std::to_string(v.anoFab));
    linha(dv_tpPint, "TIPO DE PINTURA: ", v.tpPint);
    linha(dv_tpVeic, "TIPO DE VEÍCULO: ", TipoVeiculoToDescricao(v.tpVeic));
    linha(dv_espVeic, "ESPÉCIE DO VEÍCULO: ", EspecieVeiculoToDescricao(v.espVeic));
    linha(dv_VIN, "VIN (CHASSI): ", VINToDescricao(v.VIN));
    linha(dv_condVeic, "CONDIÇÃO DO VEÍCULO: ", CondicaoVeiculoToDescricao(v.condVeic));
    linha(dv_cMod, "CÓDIGO MARCA MODELO: ", v.cMod);
    linha(dv_cCorDENATRAN, "CÓDIGO COR DENATRAN: ", CorDENATRANToDescricao(v.cCorDENATRAN));
    linha(dv_lota, "CAPACIDADE MÁXIMA DE LOTAÇÃO: ", std::to_string(v.lota));
    linha(dv_tpRest, "RESTRIÇÃO: ", RestricaoVeiculoToDescricao(v.tpRest));
    return r;
}

std::string TZvNFeDANFEClass::ManterMedicamentos(const TNFe& ANFe, int inItem) {
    if (!itemValido(ANFe, inItem)) return {};
    const TmedCollection& lista = ANFe.Det[inItem].Prod.med;
    if (lista.Count() == 0) return {};
    const std::string sep = SeparadorDetalhamentos();
    std::string r = sep;
    for (int i = 0; i < lista.Count(); ++i) {
        const TmedCollectionItem& m = lista[i];
        // From layout 4.0 on, batch data has its own group, printed by ManterRastro, so a medicine
        // shows its ANVISA code instead. That code does not depend on DetMedicamentos; the older
        // batch lines do.
        if (ANFe.infNFe.Versao >= 4.0) {
            r += "C.P. ANVISA " + m.cProdANVISA + sep;
        } else {
            if (DetMedicamentos.count(dm_nLote)) r += "LOTE: " + m.nLote + sep;
            if (DetMedicamentos.count(dm_qLote)) r += "QTD: " + fmtClasse(m.qLote, ",0.000") + sep;
            if (DetMedicamentos.count(dm_dFab)) r += "FAB: " + dataClasse(m.dFab) + sep;
            if (DetMedicamentos.count(dm_dVal)) r += "VAL: " + dataClasse(m.dVal) + sep;
        }
        // The maximum consumer price belongs to both layouts, but is printed only when selected
        // and above zero.
        if (DetMedicamentos.count(dm_vPMC) && m.vPMC > Currency())
            r += "PMC: R$" + fmtClasse(m.vPMC, ",0.00") + sep;
    }
    return r;
}

// An item may hold several weapons. Their lines follow one another in list order, with the same
// separator between weapons as between the lines of one weapon.
std::string TZvNFeDANFEClass::ManterArma(const TNFe& ANFe, int inItem) {
    if (!itemValido(ANFe, inItem)) return {};
    const TarmaCollection& lista = ANFe.Det[inItem].Prod.arma;
    if (lista.Count() == 0) return {};
    const std::string sep = SeparadorDetalhamentos();
    std::string r = sep;
    for (int i = 0; i < lista.Count(); ++i) {
        const TarmaCollectionItem& a = lista[i];
        if (DetArmamentos.count(da_tpArma)) r += "TIPO DE ARMA: " + TipoArmaToDescricao(a.tpArma) + sep;
        if (DetArmamentos.count(da_nSerie)) r += "No. SÉRIE ARMA: " + a.nSerie + sep;
        if (DetArmamentos.count(da_nCano)) r += "No. SÉRIE CANO: " + a.nCano + sep;
        if (DetArmamentos.count(da_descr)) r += "DESCRIÇÃO ARMA: " + a.descr + sep;
    }
    return r;
}

std::string TZvNFeDANFEClass::ManterCombustivel(const TNFe& ANFe, int inItem) {
    if (!itemValido(ANFe, inItem)) return {};
    const TComb& c = ANFe.Det[inItem].Prod.comb;
    // A positive ANP product code marks the item as fuel. Without it neither the CIDE nor the pump
    // readings are looked at.
    if (c.cProdANP <= 0) return {};
    const std::string sep = SeparadorDetalhamentos();
    std::string r = sep;
    if (DetCombustiveis.count(dc_cProdANP)) r += "CÓD. PRODUTO ANP: " + std::to_string(c.cProdANP) + sep;
    if (DetCombustiveis.count(dc_CODIF) && !c.CODIF.empty()) r += "AUTORIZAÇÃO/CODIF: " + c.CODIF + sep;
    if (DetCombustiveis.count(dc_qTemp) && c.qTemp > Currency())
        r += "QTD. FATURADA TEMP. AMBIENTE: " + fmtClasse(c.qTemp, ",0.0000") + sep;
    if (DetCombustiveis.count(dc_UFCons)) r += "UF DE CONSUMO: " + c.UFcons + sep;
    // The CIDE lines stand or fall together on a positive base quantity; within them,
    // DetCombustiveis still picks each line.
    if (c.CIDE.qBCProd > Currency()) {
        if (DetCombustiveis.count(dc_qBCProd))
            r += "BASE DE CÁLCULO CIDE: " + fmtClasse(c.CIDE.qBCProd, ",0.0000") + sep;
        if (DetCombustiveis.count(dc_vAliqProd))
            r += "ALÍQUOTA CIDE: " + fmtClasse(c.CIDE.vAliqProd, ",0.0000") + sep;
        if (DetCombustiveis.count(dc_vCIDE)) r += "VALOR CIDE: " + fmtClasse(c.CIDE.vCIDE, ",0.00") + sep;
    }
    const Tencerrante& e = c.encerrante;
    // A nozzle number above zero means there are pump readings. These lines do not depend on
    // DetCombustiveis, and the pump number alone is optional.
    if (e.nBico > 0) {
        r += "ENCERRANTE" + sep;
        r += "BICO: " + std::to_string(e.nBico) + sep;
        if (e.nBomba > 0) r += "BOMBA: " + std::to_string(e.nBomba) + sep;
        r += "TANQUE: " + std::to_string(e.nTanque) + sep;
        r += "NO INÍCIO: " + fmtClasse(e.vEncIni, ",0.000") + sep;
        r += "NO FINAL: " + fmtClasse(e.vEncFin, ",0.000") + sep;
    }
    return r;
}

std::string TZvNFeDANFEClass::ManterRastro(const TNFe& ANFe, int inItem) {
    // The empty set is tested first so that nothing is returned when no batch line is wanted, not
    // even the leading separator.
    if (DetRastros.empty() || !itemValido(ANFe, inItem)) return {};
    const TRastroCollection& lista = ANFe.Det[inItem].Prod.rastro;
    if (lista.Count() == 0) return {};
    const std::string sep = SeparadorDetalhamentos();
    std::string r = sep;
    for (int i = 0; i < lista.Count(); ++i) {
        const TRastroCollectionItem& x = lista[i];
        if (DetRastros.count(dr_nLote)) r += "LOTE: " + x.nLote + sep;
        if (DetRastros.count(dr_qLote)) r += "QTD: " + fmtClasse(x.qLote, ",0.00") + sep;
        if (DetRastros.count(dr_dFab)) r += "FAB: " + dataClasse(x.dFab) + sep;
        if (DetRastros.count(dr_dVal)) r += "VAL: " + dataClasse(x.dVal) + sep;
        // The aggregation code is optional, so its label is dropped when the code is blank.
        if (DetRastros.count(dr_cAgreg) && !x.cAgreg.empty()) r += "C.AGREGAÇÃO: " + x.cAgreg + sep;
    }
    return r;
}

// Returns the amount itself, or its share of the gross value when percentages are asked for: a
// discount of 5 on 4 units at 10 gives 5 * 100 / 40 = 12.5. If any of the three numbers is zero or
// negative the percentage is 0, which also avoids dividing by zero.
double TZvNFeDANFEClass::ManterVDesc(double dvDesc, double dVUnCom, double dQCom) {
    if (!ImprimeDescPorPercentual) return dvDesc;
    if (dvDesc > 0 && dVUnCom > 0 && dQCom > 0) return dvDesc * 100 / (dVUnCom * dQCom);
    return 0;
}

// AValue matters only for idaiComValor, where zero or a negative value hides the column. A setting
// other than the two named shows it.
bool TZvNFeDANFEClass::ManterColunaDesconto(double AValue) const {
    switch (ImprimeDescAcrescItem) {
        case idaiNunca:
            return false;
        case idaiComValor:
            return AValue > 0;
        default:
            return true;
    }
}

// The mode picks the divisor: tax 30 with products 150 and note total 200 gives 20 or 15. A
// divisor of zero or less gives 0. Other modes ignore all three arguments and return the stored
// custom percentage.
double TZvNFeDANFEClass::ManterVTribPerc(double dVTotTrib, double dVProd, double dVNF) {
    switch (FTributosPercentual) {
        case ptValorProdutos:
            return dVProd > 0 ? dVTotTrib * 100 / dVProd : 0;
        case ptValorNF:
            return dVNF > 0 ? dVTotTrib * 100 / dVNF : 0;
        default:
            return FTributosPercentualPersonalizado;
    }
}

std::string TZvNFeDANFEClass::ManterProtocolo(const TNFe& ANFe) {
    // Status 100 is the tax authority's code for an authorised note. Both conditions must hold, so
    // a contingency note still waiting for its authorisation gets no protocol text.
    if ((ANFe.Ide.tpEmis == teContingencia || ANFe.Ide.tpEmis == teFSDA) && ANFe.procNFe.cStat == 100)
        return "PROTOCOLO DE AUTORIZAÇÃO DE USO: " + ANFe.procNFe.nProt + " " +
               FormatDateTime("dd/mm/yyyy hh:nn:ss", ANFe.procNFe.dhRecbto) + ";";
    return {};
}

std::string TZvNFeDANFEClass::ManterSuframa(const TNFe& ANFe) {
    if (ANFe.Dest.ISUF.empty() || !ExibeDadosInscricaoSuframa) return {};
    return "INSCRIÇÃO SUFRAMA: " + ANFe.Dest.ISUF + ";";
}

// Normal emission adds nothing and DPEC has its own wording with start and reason. Each other
// emission type shares the general text. The semicolons inside become line breaks in
// ManterInformacoesDadosAdicionais.
std::string TZvNFeDANFEClass::ManterContingencia(const TNFe& ANFe) {
    switch (ANFe.Ide.tpEmis) {
        case teNormal:
            return {};
        case teDPEC:
            return "DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO "
                   "BRASIL;"
                   "DATA/HORA INÍCIO: " +
                   (ANFe.Ide.dhCont == 0 ? std::string(" ")
                                         : FormatDateTime("dd/mm/yyyy hh:nn:ss", ANFe.Ide.dhCont)) +
                   ";MOTIVO CONTINGÊNCIA: " + (ANFe.Ide.xJust.empty() ? std::string(" ") : ANFe.Ide.xJust) +
                   ";";
        default:
            return "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS;";
    }
}

std::string TZvNFeDANFEClass::ManterDocreferenciados(const TNFe& ANFe) {
    if (!ExibeDadosDocReferenciados || ANFe.Ide.NFref.Count() == 0) return {};
    std::string r;
    auto p = [](const std::string& v) { return "(" + v + ")"; };
    for (int i = 0; i < ANFe.Ide.NFref.Count(); ++i) {
        const TNFrefCollectionItem& ref = ANFe.Ide.NFref[i];
        if (!ref.refNFe.empty()) {
            const std::string chave = str::OnlyNumber(ref.refNFe);
            // In an access key the state (2 digits), year and month (4) and CNPJ (14) come first,
            // so the model sits at offset 20: "65" is an NFC-e, "59" a CF-e SAT. A key under 22
            // digits has no model to read and takes the NFe label, as does any other model.
            const std::string modelo = chave.size() >= 22 ? chave.substr(20, 2) : "";
            const char* rotulo = modelo == "59"   ? "CFe-SAT Ref.:"
                                 : modelo == "65" ? "NFCe Ref.:"
                                                  : "NFe Ref.:";
            juntar(r, rotulo, p(FormatarChaveAcesso(ref.refNFe)));
        }
        // These tests are independent, not alternatives: each kind of reference filled in an entry
        // adds its own text. Each has its own sign of being filled: a key, an ECF model, a CNPJ or
        // a number above zero.
        if (!ref.refCTe.empty()) juntar(r, "CTe Ref.:", p(FormatarChaveAcesso(ref.refCTe)));
        if (ref.RefECF.modelo != ECFModRefVazio)
            juntar(r, "ECF Ref.:",
                   p("modelo: " + ECFModRefToCodigo(ref.RefECF.modelo) + " ECF: " + ref.RefECF.nECF +
                     " COO: " + ref.RefECF.nCOO));
        if (!ref.RefNF.CNPJ.empty())
            juntar(
                r, "NF Ref.:",
                p("série: " + std::to_string(ref.RefNF.serie) + " número: " + std::to_string(ref.RefNF.nNF) +
                  " emit: " + documento(ref.RefNF.CNPJ) + " modelo: " + std::to_string(ref.RefNF.modelo)));
        if (ref.RefNFP.nNF > 0)
            juntar(r, "NFP Ref.:",
                   p("série: " + std::to_string(ref.RefNFP.serie) +
                     " número: " + std::to_string(ref.RefNFP.nNF) + " modelo: " + ref.RefNFP.modelo +
                     " emit: " + documento(ref.RefNFP.CNPJCPF) + " IE: " + ref.RefNFP.IE +
                     " UF: " + CodigoUFToSiglaUF(ref.RefNFP.cUF)));
    }
    // Entries may all be blank, so the separator is added only when some text was produced.
    if (!r.empty()) r += SeparadorDetalhamentos();
    return r;
}

std::string TZvNFeDANFEClass::ManterPagamentos(const TNFe& ANFe) {
    // Payments come here only when the setting places them in the additional information;
    // otherwise this text stays empty.
    if (ExibeCampoDePagamento != eipAdicionais || ANFe.pag.Count() == 0) return {};
    std::string r;
    // The label carries the opening parenthesis and juntar writes it once, so the closing one is
    // added after the loop. Payments A and B read as "Pagamento(s): (A R$..., B R$...)".
    for (int i = 0; i < ANFe.pag.Count(); ++i)
        juntar(r, "Pagamento(s): (",
               FormaPagamentoToDescricao(ANFe.pag[i].tPag, ANFe.pag[i].xPag) + " R$" +
                   fmtClasse(ANFe.pag[i].vPag, ",0.00"));
    if (!r.empty()) r += ")" + SeparadorDetalhamentos();
    return r;
}

// Joins the note's texts in printed order, with the contingency notice last. The pieces are put
// together without separators of their own, so each has to bring its ending.
std::string TZvNFeDANFEClass::ManterInformacoesDadosAdicionais(const TNFe& ANFe) {
    const std::string r = ManterProtocolo(ANFe) + ManterSuframa(ANFe) + ManterPagamentos(ANFe) +
                          ManterDocreferenciados(ANFe) + ManterInfAdFisco(ANFe) + ManterObsFisco(ANFe) +
                          ManterProcreferenciado(ANFe) + ManterInfContr(ANFe) + ManterInfCompl(ANFe) +
                          ManterContingencia(ANFe);
    // Done once over the joined text, so a semicolon typed in the taxpayer's own information
    // breaks the line just like those the methods above append.
    return str::StringReplace(r, ";", "\r\n");
}

}  // namespace zv
