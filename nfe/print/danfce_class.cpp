/*
 * Supplies the values that receipt renderers print the same way: payment text, QR text, consult
 * address, change, number and tax line. The document to print is settled first, and the other
 * helpers then read it. Where the note lacks a value, they fall back on the linked component or on
 * the renderer's own settings. Without a component the two address texts come back empty, while a
 * missing document raises an exception.
 */
#include "nfe/print/danfce_class.h"

#include "nfe/model/code_tables_payment.h"
#include "nfe/model/nfe_document.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/date_time.h"
#include "platform/core/exceptions.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/core/number_mask.h"
#include "platform/core/text_utils.h"

namespace zv {

std::string DataHoraDANFCe(double ADataHora) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", ADataHora); }

std::string DataAutorizacaoDANFCe(const TNFe& ANFe) {
    return DataHoraDANFCe(FiscalTimeInZoneOf(ANFe.procNFe.dhRecbto, ANFe.Ide.dEmi, ANFe.Ide.cUF));
}

// Eleven digits give true and fourteen give false; an empty number also gives true, so callers
// test for emptiness first.
bool EhCPF(const std::string& ACNPJCPF) { return str::OnlyNumber(ACNPJCPF).size() < 12; }

TZvNFeDANFCEClass::TZvNFeDANFCEClass(TZvComponent* AOwner) : TZvDFeDANFeReport(AOwner) {}

void TZvNFeDANFCEClass::SetImprimeEmUmaLinha(bool AValue) {
    FImprimeEmUmaLinha = AValue;
    // Only switching on touches the other flag, so both can be off but never both on.
    if (AValue) FImprimeEmDuasLinhas = false;
}

void TZvNFeDANFCEClass::SetImprimeEmDuasLinhas(bool AValue) {
    FImprimeEmDuasLinhas = AValue;
    if (AValue) FImprimeEmUmaLinha = false;
}

std::string TZvNFeDANFCEClass::ManterDescricaoPagamentos(const TpagCollectionItem& APagto) {
    const std::string tipo = FormaPagamentoToDescricao(APagto.tPag, APagto.xPag) + " ";
    // A failure while composing falls back to the means of payment alone, even when icaTipo was
    // not asked for. That text is built before the try, so its own failure reaches the caller.
    try {
        std::string r;
        if (DescricaoPagamentos.count(icaTipo)) r = tipo;
        if (DescricaoPagamentos.count(icaBandeira)) r += BandeiraCartaoToDescricao(APagto.tBand) + " ";
        if (DescricaoPagamentos.count(icaAutorizacao) && !APagto.cAut.empty()) r += "- Aut: " + APagto.cAut;
        return r;
    } catch (const std::exception&) {
        return tipo;
    }
}

TNFe& TZvNFeDANFCEClass::DocumentoAImprimir(TNFe* ANFe) {
    if (ANFe) return *ANFe;
    if (!ZvNFe()) throw EZvException("Componente ZvNFe não atribuído");
    // An empty collection has nothing to print: said plainly instead of
    // reaching past its end.
    if (ZvNFe()->NotasFiscais().Count() == 0) throw EZvException("Nenhuma NFC-e carregada para impressão");
    return ZvNFe()->NotasFiscais().GetItem(0).NFe();
}

std::string TZvNFeDANFCEClass::TextoQRCode(const TNFe& ANFe) {
    // Trim only serves the test; the stored text is returned as it stands.
    if (!str::Trim(ANFe.infNFeSupl.qrCode).empty()) return ANFe.infNFeSupl.qrCode;
    if (!ZvNFe()) return {};
    // A foreign identification goes before the CNPJ/CPF and keeps its letters, while the other is
    // cut to digits.
    const std::string destinatario =
        !ANFe.Dest.idEstrangeiro.empty() ? ANFe.Dest.idEstrangeiro : str::OnlyNumber(ANFe.Dest.CNPJCPF);
    return ZvNFe()->GetURLQRCode(ANFe.Ide.cUF, ANFe.Ide.tpAmb, str::OnlyNumber(ANFe.infNFe.ID), destinatario,
                                 ANFe.Ide.dEmi, ANFe.Total.ICMSTot.vNF, ANFe.Total.ICMSTot.vICMS,
                                 ANFe.signature.DigestValue, ANFe.infNFe.Versao);
}

std::string TZvNFeDANFCEClass::URLConsulta(const TNFe& ANFe) {
    if (!str::Trim(ANFe.infNFeSupl.urlChave).empty()) return ANFe.infNFeSupl.urlChave;
    if (!ZvNFe()) return {};
    return ZvNFe()->GetURLConsultaNFCe(ANFe.Ide.cUF, ANFe.Ide.tpAmb, ANFe.infNFe.Versao);
}

Currency TZvNFeDANFCEClass::TrocoAImprimir(const TNFe& ANFe) const {
    return ANFe.pag.vTroco > Currency() ? ANFe.pag.vTroco : vTroco;
}

std::string TZvNFeDANFCEClass::NumeroImpresso(const TNFe& ANFe) const {
    return FormatarNumeroDocumento ? str::ZeroPad(ANFe.Ide.nNF, 9) : std::to_string(ANFe.Ide.nNF);
}

std::string TZvNFeDANFCEClass::LinhaTributos(const TNFe& ANFe) const {
    const Currency soma = vTribFed + vTribEst + vTribMun;
    auto f = [](Currency v) { return FormatFloatMask(",0.00", v.toDouble()); };
    // With separate printing asked but all three shares at zero, control falls to the next test,
    // which prints the document's own total if that is positive.
    if (ImprimeTributos == trbSeparadamente && soma > Currency())
        return "Tributos Incidentes Lei Federal 12.741/12 - Total R$ " + f(soma) + " Federal R$ " +
               f(vTribFed) + " Estadual R$ " + f(vTribEst) + " Municipal R$ " + f(vTribMun);
    if (ImprimeTributos != trbNenhum && ANFe.Total.ICMSTot.vTotTrib > Currency())
        return "Tributos Totais Incidentes(Lei Federal 12.741/12): R$ " + f(ANFe.Total.ICMSTot.vTotTrib);
    return {};
}

}  // namespace zv
