/*
 * Gives fiscal report renderers their common ground: where the PDF goes, how numbers are written,
 * which component is printed for, and the texts and values a DANFE shows. The folder and the file
 * name are two fields fed by two setters, and either setter may split a full path into both.
 * PathPDF reads the folder and, when asked, passes it through the virtual AjustarPathPDF, which
 * the DANFE class answers from the linked component's first note. The print operations here raise
 * an error until a renderer overrides them, except the cancelled print, which sets a flag and
 * forwards.
 */
#include "nfe/transport/danfe_report.h"

#include <algorithm>
#include <cmath>

#include "nfe/model/nfe_document.h"
#include "nfe/transport/nfe_exception.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/br_format.h"
#include "platform/core/number_mask.h"
#include "platform/core/station_folder.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

bool ehSeparador(char c) { return c == '/' || c == '\\'; }

// Position just after the last folder separator (0 when there is none).
std::size_t inicioDoNome(const std::string& caminho) {
    // Scans from the end, taking both slash kinds: "pdf/nota.pdf" gives 4, so substr(0, 4) is
    // "pdf/" and substr(4) is "nota.pdf".
    for (std::size_t i = caminho.size(); i > 0; --i)
        if (ehSeparador(caminho[i - 1])) return i;
    return 0;
}

std::string comSeparadorFinal(const std::string& pasta) {
    // An empty folder stays empty; adding the separator would turn "not set" into the root folder.
    if (pasta.empty() || ehSeparador(pasta.back())) return pasta;
    return pasta + "/";
}

// Expects a name without its folder, or a dot in a folder name would count. A final dot is no
// extension: "nota." gives false.
bool temExtensao(const std::string& nome) {
    const std::size_t ponto = nome.rfind('.');
    return ponto != std::string::npos && ponto + 1 < nome.size();
}

bool itemValido(const TNFe& nfe, int i) { return i >= 0 && i < nfe.Det.Count(); }

double dbl(Currency c) { return c.toDouble(); }

// Two decimals whatever CasasDecimais says; used for money totals, not for quantities or unit
// values.
std::string fmt2(double v) { return FormatFloatMask(",0.00", v); }

}  // namespace

// ---- TCasasDecimais ----------------------------------------------------------------

void TCasasDecimais::SetqCom(int AValue) { FqCom = std::clamp(AValue, 0, 4); }
void TCasasDecimais::SetvUnCom(int AValue) { FvUnCom = std::clamp(AValue, 0, 10); }
void TCasasDecimais::SetAliquota(int AValue) { FAliquota = std::clamp(AValue, 0, 4); }

// ---- TZvDFeReport -------------------------------------------------------------------

TZvDFeReport::TZvDFeReport(TZvComponent* AOwner) : TZvComponent(AOwner) {}

TZvDFeReport::~TZvDFeReport() = default;

void TZvDFeReport::SetNumCopias(int AValue) {
    if (AValue >= 0) FNumCopias = AValue;
}

void TZvDFeReport::SetNomeDocumento(const std::string& AValue) {
    if (AValue == FNomeDocumento) return;
    std::string nome = str::Trim(AValue);
    const std::size_t i = inicioDoNome(nome);
    if (i > 0) {
        // Written straight to the field: the part cut off already ends with its separator, as
        // PathPDF expects.
        FPathPDF = nome.substr(0, i);
        nome = nome.substr(i);
    }
    // A text that is only a folder, such as "pdf/", has set the folder by now and leaves the
    // former file name in place.
    if (nome.empty()) return;
    if (!temExtensao(nome)) nome += ".pdf";
    FNomeDocumento = nome;
}

void TZvDFeReport::SetPathPDF(const std::string& AValue) {
    if (AValue == FPathPDF) return;
    std::string caminho = str::Trim(AValue);
    if (caminho.empty()) return;
    std::string nome;
    const std::size_t i = inicioDoNome(caminho);
    // A last part with an extension is taken as a file: "docs/nota.pdf" gives "docs/" and
    // "nota.pdf". A folder with a dot in its name needs the final separator, as in "docs/v1.2/",
    // to be kept whole.
    if (temExtensao(caminho.substr(i))) {
        nome = caminho.substr(i);
        caminho = caminho.substr(0, i);
    }
    // Empty here means that a bare file name was given; the folder already set is then kept.
    if (!caminho.empty()) FPathPDF = comSeparadorFinal(caminho);
    // The name holds no separator any more, so this call cannot change the folder just stored.
    if (!nome.empty()) SetNomeDocumento(nome);
}

std::string TZvDFeReport::PathPDF() {
    std::string pasta = str::Trim(FPathPDF);
    // The default is worked out at each read and not stored, so FPathPDF stays empty until a
    // setter fills it.
    if (pasta.empty()) pasta = comSeparadorFinal(stationFolder()) + "pdf/";
    // The separator is put back after the hook, since an override may return a folder without one.
    if (UsaSeparadorPathPDF) pasta = comSeparadorFinal(AjustarPathPDF(pasta));
    return pasta;
}

std::string TZvDFeReport::AjustarPathPDF(const std::string& APath) { return APath; }

std::string TZvDFeReport::FormatarQuantidade(double dValor, bool dForcarDecimais) {
    if (!(dValor - std::trunc(dValor) > 0) && !dForcarDecimais) return FloatToStrBR(dValor);
    const std::string mascara = FCasasDecimais.Formato == tdetMascara
                                    ? FCasasDecimais.MaskqCom
                                    : MaskWithDecimals(FCasasDecimais.qCom());
    // An emptied mask falls back to two decimals. The unit value and rate formatters below follow
    // the same pattern, each with its own mask and decimal count.
    return FormatFloatMask(mascara.empty() ? ",0.00" : mascara, dValor);
}

std::string TZvDFeReport::FormatarValorUnitario(double dValor) {
    const std::string mascara = FCasasDecimais.Formato == tdetMascara
                                    ? FCasasDecimais.MaskvUnCom
                                    : MaskWithDecimals(FCasasDecimais.vUnCom());
    return FormatFloatMask(mascara.empty() ? ",0.00" : mascara, dValor);
}

std::string TZvDFeReport::FormatarAliquota(double dValor) {
    const std::string mascara = FCasasDecimais.Formato == tdetMascara
                                    ? FCasasDecimais.MaskAliquota
                                    : MaskWithDecimals(FCasasDecimais.Aliquota());
    return FormatFloatMask(mascara.empty() ? ",0.00" : mascara, dValor);
}

// ---- TZvDFeDANFeReport: link and print operations ----------------------------------

TZvDFeDANFeReport::TZvDFeDANFeReport(TZvComponent* AOwner) : TZvDFeReport(AOwner) {}

// Unlinks while the object is still whole, so that the component does not keep a pointer to a
// destroyed renderer.
TZvDFeDANFeReport::~TZvDFeDANFeReport() { SetZvNFe(nullptr); }

void TZvDFeDANFeReport::SetZvNFe(TZvComponent* AValue) {
    TZvNFe* novo = nullptr;
    if (AValue) {
        novo = dynamic_cast<TZvNFe*>(AValue);
        if (!novo) throw EZvNFeException("ZvDANFE.NFE deve ser do tipo TZvNFe");
    }
    // Ends the exchange between the two sides: a call that comes back with the link already in
    // place stops here.
    if (novo == FZvNFe) return;
    TZvNFe* antigo = FZvNFe;
    // The new link is stored before the component is called, so that a call back into this method
    // finds it and returns at the test above.
    FZvNFe = novo;
    if (antigo) {
        antigo->RemoveFreeNotification(this);
        // Cleared only while the component still points here; it may already have been given
        // another renderer, which must stay.
        if (antigo->DANFE() == this) antigo->SetDANFE(nullptr);
    }
    if (novo) {
        novo->FreeNotification(this);
        if (novo->DANFE() != this) novo->SetDANFE(this);
    }
}

// Just forgets the pointer. The component is being destroyed, so SetZvNFe, which would call into
// it, is not used here.
void TZvDFeDANFeReport::Notification(TZvComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && FZvNFe && AComponent == static_cast<TZvComponent*>(FZvNFe))
        FZvNFe = nullptr;
}

void TZvDFeDANFeReport::SetTipoDANFE(TpcnTipoImpressao AValue) { FTipoDANFE = AValue; }

void TZvDFeDANFeReport::NaoImplementado(const std::string& AOperacao) const {
    throw EZvNFeException(AOperacao + " não implementado em: " + ClassName());
}

void TZvDFeDANFeReport::ImprimirDANFE(TNFe*) { NaoImplementado("ImprimirDANFE"); }

void TZvDFeDANFeReport::ImprimirDANFECancelado(TNFe* NFe) {
    Cancelada = true;
    // The destructor clears the flag on every way out, also when ImprimirDANFE throws. Otherwise
    // the next ordinary print would still count as cancelled. It sets false rather than the
    // earlier value.
    struct Restaura {
        bool& c;
        ~Restaura() { c = false; }
    } restaura{Cancelada};
    ImprimirDANFE(NFe);
}

void TZvDFeDANFeReport::ImprimirDANFEResumido(TNFe*) { NaoImplementado("ImprimirDANFEResumido"); }
void TZvDFeDANFeReport::ImprimirDANFEPDF(TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TZvDFeDANFeReport::ImprimirDANFEPDF(std::ostream&, TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TZvDFeDANFeReport::ImprimirDANFEResumidoPDF(TNFe*) { NaoImplementado("ImprimirDANFEResumidoPDF"); }
void TZvDFeDANFeReport::ImprimirDANFEResumidoPDF(std::ostream&, TNFe*) {
    NaoImplementado("ImprimirDANFEResumidoPDF");
}
void TZvDFeDANFeReport::ImprimirEVENTO(TNFe*) { NaoImplementado("ImprimirEVENTO"); }
void TZvDFeDANFeReport::ImprimirEVENTOPDF(TNFe*) { NaoImplementado("ImprimirEVENTOPDF"); }
void TZvDFeDANFeReport::ImprimirEVENTOPDF(std::ostream&, TNFe*) { NaoImplementado("ImprimirEVENTOPDF"); }
void TZvDFeDANFeReport::ImprimirINUTILIZACAO(TNFe*) { NaoImplementado("ImprimirINUTILIZACAO"); }
void TZvDFeDANFeReport::ImprimirINUTILIZACAOPDF(TNFe*) { NaoImplementado("ImprimirINUTILIZACAOPDF"); }
void TZvDFeDANFeReport::ImprimirINUTILIZACAOPDF(std::ostream&, TNFe*) {
    NaoImplementado("ImprimirINUTILIZACAOPDF");
}

std::string TZvDFeDANFeReport::AjustarPathPDF(const std::string& APath) {
    // With no component or no notes there is no issuer, model or date to build folders from.
    if (!FZvNFe || FZvNFe->NotasFiscais().Count() == 0) return APath;
    const TNFe& nfe = FZvNFe->NotasFiscais().GetItem(0).NFe();
    TArquivosConfNFe& arquivos = FZvNFe->Configuracoes().Arquivos();
    // With EmissaoPathNFe the note is filed under its emission date, else under the day of
    // printing.
    const TDateTime data = arquivos.EmissaoPathNFe ? nfe.Ide.dEmi.value : Now();
    std::string modelo;
    if (nfe.Ide.modelo == 55)
        modelo = "NFe";
    else if (nfe.Ide.modelo == 65)
        modelo = "NFCe";
    else if (nfe.Ide.modelo == 0)
        modelo = FZvNFe->GetNomeModeloDFe();
    const std::string literal = arquivos.AdicionarLiteral ? modelo : std::string();
    // GetPath creates the folder and raises an error when it cannot, so merely reading PathPDF
    // with UsaSeparadorPathPDF on can touch the disk or throw.
    return arquivos.GetPath(APath, literal, nfe.Emit.CNPJCPF, nfe.Emit.IE, data, modelo);
}

// ---- Texts ---------------------------------------------------------------------------

std::string TZvDFeDANFeReport::SeparadorDetalhamentos() {
    return QuebraLinhaEmDetalhamentos ? "\r\n" : " - ";
}

std::string TZvDFeDANFeReport::ManterCodigo(const std::string& scEAN, const std::string& scProd) {
    const std::string ean = str::Trim(scEAN);
    if (ImprimeCodigoEan && !ean.empty() && ean != "SEM GTIN") return ean;
    return str::Trim(scProd);
}

std::string TZvDFeDANFeReport::ManterNomeImpresso(const std::string& sXNome, const std::string& sXFant) {
    return ImprimeNomeFantasia && !sXFant.empty() ? sXFant : sXNome;
}

// Stacks the trade unit over the tax unit, "UN" and "KG" giving "UN\r\nKG". The break is fixed,
// apart from QuebraLinhaEmDetalhamentos, and the two methods below stack their values in the same
// order.
std::string TZvDFeDANFeReport::ManterUnidades(const std::string& sUCom, const std::string& sUTrib) {
    std::string r = str::Trim(sUCom);
    const std::string trib = str::Trim(sUTrib);
    if (!trib.empty()) r += "\r\n" + trib;
    return r;
}

std::string TZvDFeDANFeReport::ManterQuantidades(double dQCom, double dQTrib) {
    std::string r = FormatarQuantidade(dQCom, true);
    // A zero tax quantity adds no second line.
    if (dQTrib > 0) r += "\r\n" + FormatarQuantidade(dQTrib, true);
    return r;
}

std::string TZvDFeDANFeReport::ManterValoresUnitarios(double dVUnCom, double dVUnTrib) {
    std::string r = FormatarValorUnitario(dVUnCom);
    if (dVUnTrib > 0) r += "\r\n" + FormatarValorUnitario(dVUnTrib);
    return r;
}

std::string TZvDFeDANFeReport::ManterInfAdFisco(const TNFe& ANFe) {
    std::string r = ANFe.InfAdic.infAdFisco;
    if (r.empty()) return r;
    // The separator is added only when complementary text exists to follow, and not doubled after
    // a final ";".
    if (!ANFe.InfAdic.infCpl.empty() && r.back() != ';') r += "; ";
    return r;
}

std::string TZvDFeDANFeReport::TrataDocumento(const std::string& sCNPJCPF) {
    if (sCNPJCPF.empty()) return {};
    // The kind by the digits: a number held with its punctuation is still a CPF or a CNPJ.
    const bool cnpj = str::OnlyNumber(sCNPJCPF).size() == 14;
    return (cnpj ? " CNPJ: " : " CPF: ") + FormatarCNPJouCPF(sCNPJCPF);
}

std::string TZvDFeDANFeReport::ManterinfAdProd(const TNFe& ANFe, int inItem) {
    if (ExibeInforAdicProduto != infDescricao || !itemValido(ANFe, inItem)) return {};
    const std::string sep = SeparadorDetalhamentos();
    // Each ";" in the text marks a break. With " - " as separator, "Lote 5;Val 12" becomes " -
    // Lote 5 - Val 12" once the leading one is added, ready to follow the description in
    // ManterXProd.
    std::string r = str::StringReplace(str::Trim(ANFe.Det[inItem].infAdProd), ";", sep);
    if (!r.empty()) r = sep + r;
    return r;
}

std::string TZvDFeDANFeReport::ManterXPedNItemPed(const TNFe& ANFe, int inItem) {
    if (!ImprimeXPedNItemPed || !itemValido(ANFe, inItem)) return {};
    const TProd& p = ANFe.Det[inItem].Prod;
    if (p.xPed.empty() && p.nItemPed.empty()) return {};
    // The leading ";" is turned into the separator by the same replacement, so this part also
    // brings its own break. One of the two fields is enough to print both labels.
    return str::StringReplace(";N.Pedido = " + p.xPed + "  N.Item = " + p.nItemPed, ";",
                              SeparadorDetalhamentos());
}

std::string TZvDFeDANFeReport::ManterXProd(const TNFe& ANFe, int inItem) {
    if (!itemValido(ANFe, inItem)) return {};
    return ANFe.Det[inItem].Prod.xProd + ManterinfAdProd(ANFe, inItem) + ManterXPedNItemPed(ANFe, inItem);
}

std::string TZvDFeDANFeReport::ManterInfCompl(const TNFe& ANFe) { return ANFe.InfAdic.infCpl; }

namespace {

// Two entries give "A: x;B: y; ". The closing "; " lets another text follow directly, and an empty
// list gives an empty text with no stray separator.
std::string observacoes(const TobsContCollection& lista) {
    std::string r;
    for (int i = 0; i < lista.Count(); ++i) {
        if (i) r += ";";
        r += lista[i].xCampo + ": " + lista[i].xTexto;
    }
    return r.empty() ? r : r + "; ";
}

}  // namespace

std::string TZvDFeDANFeReport::ManterInfContr(const TNFe& ANFe) {
    if (!ImprimeInfContr) return {};
    return observacoes(ANFe.InfAdic.obsCont);
}

std::string TZvDFeDANFeReport::ManterObsFisco(const TNFe& ANFe) { return observacoes(ANFe.InfAdic.obsFisco); }

std::string TZvDFeDANFeReport::ManterProcreferenciado(const TNFe& ANFe) {
    const TprocRefCollection& lista = ANFe.InfAdic.procRef;
    std::string r;
    for (int i = 0; i < lista.Count(); ++i) {
        if (i) r += ";";
        r += "PROCESSO OU ATO CONCESSÓRIO Nº: " + lista[i].nProc +
             " - ORIGEM: " + IndicadorProcessoToDescricao(lista[i].indProc);
    }
    return r.empty() ? r : r + "; ";
}

std::string TZvDFeDANFeReport::ManterVprod(double dvProd, double dvDesc) {
    // With ImprimeTotalLiquido, 100 less a discount of 10 prints as 90,00; without it the gross
    // 100,00 stays.
    return fmt2(ImprimeTotalLiquido ? dvProd - dvDesc : dvProd);
}

std::string TZvDFeDANFeReport::ManterCst(TpcnCRT dCRT, TpcnCSOSNIcms dCSOSN, TpcnCSTIcms dCST) {
    // An issuer under crtSimplesNacional prints its CSOSN, except for these four CST codes, which
    // are printed as CST under every regime.
    if (dCRT != crtSimplesNacional || dCST == cst02 || dCST == cst15 || dCST == cst53 || dCST == cst61)
        return CSTIcmsToCodigo(dCST);
    return CSOSNIcmsToCodigo(dCSOSN);
}

std::string TZvDFeDANFeReport::ManterdvTotTrib(double dvTotTrib) {
    // Switched off, the text is a zero amount and not empty.
    return ExibeTotalTributosItem ? fmt2(dvTotTrib) : "0,00";
}

// ---- Values --------------------------------------------------------------------------

double TZvDFeDANFeReport::CalcularValorDescontoItem(const TNFe& ANFe, int inItem) {
    if (!itemValido(ANFe, inItem)) return 0;
    const TDetCollectionItem& det = ANFe.Det[inItem];
    Currency v = det.Prod.vDesc;
    // CalcularValorLiquidoItem subtracts these same two amounts under the same setting; change
    // both together or the printed discount and net value disagree.
    if (ExibeICMSDesoneradoComoDesconto) v += det.Imposto.ICMS.vICMSDeson;
    return dbl(v);
}

double TZvDFeDANFeReport::CalcularValorDescontoTotal(const TNFe& ANFe) {
    // Taken from the document's own totals, not summed over the items.
    Currency v = ANFe.Total.ICMSTot.vDesc;
    if (ExibeICMSDesoneradoComoDesconto) v += ANFe.Total.ICMSTot.vICMSDeson;
    return dbl(v);
}

double TZvDFeDANFeReport::CalcularValorLiquidoItem(const TNFe& ANFe, int inItem,
                                                   const TValoresLiquido& AValores) {
    if (!itemValido(ANFe, inItem)) return 0;
    const TDetCollectionItem& det = ANFe.Det[inItem];
    const TProd& p = det.Prod;
    // Summed in Currency and turned into a double only on return, so binary rounding does not
    // build up. With all members, 100 less discount 10, plus other costs 2, freight 5 and
    // insurance 1, gives 98. The exempted ICMS is subtracted only along with TVLDesconto.
    Currency v = p.vProd;
    if (AValores.count(TVLDesconto)) {
        v -= p.vDesc;
        if (ExibeICMSDesoneradoComoDesconto) v -= det.Imposto.ICMS.vICMSDeson;
    }
    if (AValores.count(TVLOutros)) v += p.vOutro;
    // Either member brings freight and insurance together.
    if (AValores.count(TVLFrete) || AValores.count(TVLSeguros)) v += p.vFrete + p.vSeg;
    return dbl(v);
}

double TZvDFeDANFeReport::CalcularValorLiquidoItem(const TNFe& ANFe, int inItem) {
    return CalcularValorLiquidoItem(ANFe, inItem, {TVLFrete, TVLDesconto, TVLOutros, TVLSeguros});
}

}  // namespace zv
