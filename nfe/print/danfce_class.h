// The receipt branch of the DANFE renderers: settings of the DANFCe (roll
// width, item lines, QR code and logo beside the texts, the parts of a
// payment line, the change) shared by the report-form and the
// receipt-printer renderers, and the texts both print the same way.
#pragma once

#include <set>
#include <string>

#include "nfe/transport/danfe_report.h"
#include "platform/core/currency.h"

namespace zv {

struct TpagCollectionItem;
class TNFe;

enum TDescricaoPagamento { icaTipo, icaBandeira, icaAutorizacao };
using TDescricaoPagamentos = std::set<TDescricaoPagamento>;

class TZvNFeDANFCEClass : public TZvDFeDANFeReport {
public:
    explicit TZvNFeDANFCEClass(TZvComponent* AOwner = nullptr);

    std::string ClassName() const override { return "TZvNFeDANFCEClass"; }

    // Printable width of the roll, in report units (96 per inch).
    int LarguraBobina = 302;
    bool ImprimeDescAcrescItem = true;
    bool ImprimeItens = true;
    bool ImprimeQRCodeLateral = false;
    bool ImprimeLogoLateral = false;
    // Blank space after the receipt, in report units.
    int EspacoFinal = 38;
    TDescricaoPagamentos DescricaoPagamentos{icaTipo, icaBandeira};
    // Number printed as nine digits instead of the plain number.
    bool FormatarNumeroDocumento = true;
    using TZvDFeReport::FormularioContinuo;
    // Change printed when the document carries none.
    Currency vTroco;
    // The copy being printed is the consumer's.
    bool ViaConsumidor = false;

    // One line each; setting one on turns the other off.
    bool ImprimeEmUmaLinha() const { return FImprimeEmUmaLinha; }
    void SetImprimeEmUmaLinha(bool AValue);
    bool ImprimeEmDuasLinhas() const { return FImprimeEmDuasLinhas; }
    void SetImprimeEmDuasLinhas(bool AValue);

    // The payment line's text: the means of payment, the card brand and the
    // authorisation code, as DescricaoPagamentos asks, each followed by a
    // blank ("Cartão de Crédito MasterCard - Aut: A1B2C3").
    virtual std::string ManterDescricaoPagamentos(const TpagCollectionItem& APagto);

protected:
    // ---- what both receipt renderers take from the document ----------------
    // The document to print: the one given, else the first note of the linked
    // component; "Componente ZvNFe não atribuído" with neither.
    TNFe& DocumentoAImprimir(TNFe* ANFe);
    // The QR code's text: infNFeSupl.qrCode, or the component's QR address
    // for the document when it is blank.
    std::string TextoQRCode(const TNFe& ANFe);
    // The consult address: infNFeSupl.urlChave, or the component's one.
    std::string URLConsulta(const TNFe& ANFe);
    // The change: the document's, or vTroco when it has none.
    Currency TrocoAImprimir(const TNFe& ANFe) const;
    // The number as printed: nine digits with FormatarNumeroDocumento.
    std::string NumeroImpresso(const TNFe& ANFe) const;
    // The approximate-tax line ("Tributos ... R$ ..."), empty when none is printed.
    std::string LinhaTributos(const TNFe& ANFe) const;

private:
    bool FImprimeEmUmaLinha = false;
    bool FImprimeEmDuasLinhas = false;
};

// A recipient's number is a CPF when it has fewer than 12 digits (counted
// without the punctuation it may be stored with).
bool EhCPF(const std::string& ACNPJCPF);

// Date and time as receipts print them: "17/05/2024 12:30:15".
std::string DataHoraDANFCe(double ADataHora);

// The note's authorisation time as receipts print it: the authority's
// dhRecbto on the shop's clock, i.e. in the zone of the note's own dhEmi,
// whatever zone the authority answered in and the machine runs in.
std::string DataAutorizacaoDANFCe(const TNFe& ANFe);

}  // namespace zv
