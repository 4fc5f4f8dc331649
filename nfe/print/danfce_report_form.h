// The DANFCe drawn as a report form on a paper roll: printed on a printer,
// shown in a preview, or written as PDF (a file or a stream). Besides the
// sale receipt it draws the cancelled receipt, which also serves for an
// event.
//
//   zv::TZvNFeDANFCeFortes danfce;
//   danfce.MostraPreview = false;
//   danfce.SetPathPDF("/var/zovar/pdf/");
//   danfce.ImprimirDANFEPDF(&nota);        // ArquivoPDF: .../<key>-nfe.pdf
#pragma once

#include <QString>

#include <iosfwd>
#include <string>

#include "nfe/print/danfce_class.h"
#include "platform/report_form.h"

namespace zv {

class TZvNFeDANFCeFortes : public TZvNFeDANFCEClass {
public:
    explicit TZvNFeDANFCeFortes(TZvComponent* AOwner = nullptr);

    std::string ClassName() const override { return "TZvNFeDANFCeFortes"; }

    // Logo size in report units (96 per inch); 0 lets the picture size itself.
    int TamanhoLogoHeight = 50;
    int TamanhoLogoWidth = 77;
    // Font of the item lines and of their discount and surcharge lines.
    ReportFont FonteLinhaItem{7, false, false, QStringLiteral("Lucida Console")};

    void ImprimirDANFE(TNFe* NFe = nullptr) override;
    void ImprimirDANFEResumido(TNFe* NFe = nullptr) override;
    void ImprimirDANFEPDF(TNFe* NFe = nullptr) override;
    void ImprimirDANFEPDF(std::ostream& AStream, TNFe* NFe = nullptr) override;
    void ImprimirDANFEResumidoPDF(TNFe* NFe = nullptr) override;
    void ImprimirDANFEResumidoPDF(std::ostream& AStream, TNFe* NFe = nullptr) override;
    // The cancelled receipt (Cancelada is left as the caller set it).
    void ImprimirDANFECancelado(TNFe* NFe = nullptr) override;
    void ImprimirEVENTO(TNFe* NFe = nullptr) override;
    void ImprimirEVENTOPDF(TNFe* NFe = nullptr) override;
    void ImprimirEVENTOPDF(std::ostream& AStream, TNFe* NFe = nullptr) override;

    // The receipt's report form for a document: the sale receipt (without
    // items when summarised or ImprimeItens is off) or the cancelled one.
    ReportForm MontarRelatorio(const TNFe& ANFe, bool ACancelamento, bool AResumido);
    // The job title: NomeDocumento, or the key's digits, "-cancelado" for the
    // cancelled receipt, and "-nfe.xml".
    std::string TituloDoTrabalho(const TNFe& ANFe, bool ACancelamento) const;

private:
    enum class Saida { Impressora, PDF, Stream };
    void Executar(TNFe* ANFe, bool ACancelamento, bool AResumido, Saida ASaida,
                  std::ostream* AStream = nullptr);

    void Venda(ReportForm& form, const TNFe& ANFe, bool AResumido);
    void Cancelamento(ReportForm& form, const TNFe& ANFe);
    void Emitente(ReportBand& band, const TNFe& ANFe, double larguraMm);
    void Item(ReportForm& form, const TNFe& ANFe, int AIndice);
    void ConsumidorEQRCode(ReportBand& band, const TNFe& ANFe);
    void Rodape(ReportBand& band, const TNFe& ANFe);
};

// The issuer's address as the report receipts print it: street, number,
// complement, district, " - " city, " - " state, postal code, " Fone: " and
// " I.E.: ", each part only when present.
std::string EnderecoEmitenteDANFCe(const TNFe& ANFe);

}  // namespace zv
