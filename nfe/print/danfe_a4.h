// The A4 DANFE: NF-e documents printed on report forms in portrait,
// landscape or simplified layout, or written as PDF; the event report of
// the NF-e component's events goes the same ways.
//
//   zv::TZvNFeDANFeRL danfe;
//   danfe.SetZvNFe(&nfeComponent);
//   danfe.SetTipoDANFE(zv::tiPaisagem);
//   danfe.MostraPreview = false;
//   danfe.ImprimirDANFEPDF();          // one file per note; ArquivoPDF lists them
//
// Lengths of the layouts are report pixels (96 per inch) of the designed
// forms, spread over the width between the component's margins.
#pragma once

#include <QString>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "nfe/print/danfe_class.h"
#include "nfe/transport/inutilizacao_nfe.h"
#include "platform/core/date_time.h"
#include "platform/report_form.h"

namespace zv {

class TNFe;
struct TInfEventoCollectionItem;

enum TNomeFonte { nfTimesNewRoman, nfCourierNew, nfArial };

// Font choices of the A4 layouts.
class TFonte {
public:
    const std::string Name = "Fonte";

    TNomeFonte Nome = nfTimesNewRoman;
    bool Negrito = false;  // field values in bold
    int TamanhoFonteRazaoSocial = 8;
    int TamanhoFonteEndereco = 0;  // 0 or less: 7
    int TamanhoFonteInformacoesComplementares = 8;
    int TamanhoFonteDemaisCampos = 8;

    // The report family of the choice: the twins of "Times New Roman",
    // "Courier New" and "Arial" (kReportSerif, kReportMono, kReportSans).
    QString Familia() const;
    // Courier New prints one point smaller than the size asked.
    double Tamanho(double pontos) const { return Nome == nfCourierNew ? pontos - 1 : pontos; }
};

class TZvNFeDANFeRL : public TZvNFeDANFEClass {
public:
    explicit TZvNFeDANFeRL(TZvComponent* AOwner = nullptr);

    std::string ClassName() const override { return "TZvNFeDANFeRL"; }

    // Stores the type; the portrait layout never shows the EAN column.
    void SetTipoDANFE(TpcnTipoImpressao AValue) override;
    bool ExibeEAN() const { return FExibeEAN; }
    // Kept False while TipoDANFE is tiRetrato.
    void SetExibeEAN(bool AValue);

    // Picture file drawn behind the items (ignored when missing).
    std::string MarcadAgua;
    int LarguraCodProd = 54;
    TFonte& Fonte() { return FFonte; }
    const TFonte& Fonte() const { return FFonte; }
    int AltLinhaComun = 30;
    int EspacoEntreProdutos = 7;
    bool AlternaCoresProdutos = false;
    // Kept as a setting; the layouts shade alternate rows in a fixed light grey.
    std::uint32_t CorDestaqueProdutos = 0xFFFFFF;
    int TamanhoLogoHeight = 0;
    int TamanhoLogoWidth = 0;
    int RecuoEndereco = 0;
    int RecuoEmpresa = 0;
    int RecuoLogo = 0;
    bool LogoemCima = false;
    bool ImprimeContinuacaoDadosAdicionaisPrimeiraPagina = false;

    // Without a note: every note of the linked component, as one job.
    void ImprimirDANFE(TNFe* NFe = nullptr) override;
    // Without a note: each note of the component to its own file.
    void ImprimirDANFEPDF(TNFe* NFe = nullptr) override;
    void ImprimirDANFEPDF(std::ostream& AStream, TNFe* NFe = nullptr) override;
    void ImprimirEVENTO(TNFe* NFe = nullptr) override;
    void ImprimirEVENTOPDF(TNFe* NFe = nullptr) override;
    void ImprimirEVENTOPDF(std::ostream& AStream, TNFe* NFe = nullptr) override;
    // The voiding in Inutilizacao, with the note's emitter when a note is given.
    void ImprimirINUTILIZACAO(TNFe* NFe = nullptr) override;
    // File named from the digits of Inutilizacao.ID and "-procInutNFe.pdf".
    void ImprimirINUTILIZACAOPDF(TNFe* NFe = nullptr) override;
    void ImprimirINUTILIZACAOPDF(std::ostream& AStream, TNFe* NFe = nullptr) override;

    // The voiding the voiding report prints when no NF-e component is
    // linked; with one, the report prints the component's voiding
    // (InutNFe().RetInutNFe).
    TInutNFeDados Inutilizacao;
    const TInutNFeDados& InutilizacaoAImprimir() const;

    // The report form of one note in the layout TipoDANFE chooses; APDF
    // narrows the left-aligned values as a PDF needs.
    ReportForm MontarDANFE(const TNFe& ANFe, bool APDF = false);
    // The report form of one event, with the note it belongs to or none.
    ReportForm MontarEvento(const TInfEventoCollectionItem& AEvento, const TNFe* ANFe);
    ReportForm MontarInutilizacao(const TInutNFeDados& AInut, const TNFe* ANFe);

    // The PDF title of a note: "DANFE - Nota fiscal nº " and the number.
    std::string TituloPDF(const TNFe& ANFe, const std::string& APrefixo = "DANFE") const;
    // The PDF keywords of a note: "Número:", the number, "; Data de
    // emissão: ", "; Destinatário: ", "; CNPJ: " and "; Valor total: " with
    // their values.
    std::string PalavrasChavePDF(const TNFe& ANFe) const;
    // The note's form as its PDF is written: with its title and keywords.
    ReportForm MontarPDF(const TNFe& ANFe);
    // The note number, nine digits grouped in threes with
    // FormatarNumeroDocumento, plain otherwise.
    std::string NumeroDocumento(const TNFe& ANFe) const;

private:
    // A file of the PDF folder: NomeDocumento when set, else ANomePadrao.
    std::string ArquivoDoPDF(const std::string& ANomePadrao);
    std::vector<TNFe*> NotasAImprimir(TNFe* ANFe);
    // The events to print, each with its note (or none).
    std::vector<std::pair<const TInfEventoCollectionItem*, const TNFe*>> EventosAImprimir(TNFe* ANFe,
                                                                                          bool AStream);
    void Enviar(ReportForm& AForm);
    // Writes the form to its file and adds the name to AArquivos (CR LF apart).
    void GravarPDF(const ReportForm& AForm, const std::string& ANomePadrao, std::string& AArquivos);

    TFonte FFonte;
    bool FExibeEAN = false;
};

// The layouts, each building the whole form of one note.
ReportForm MontarDANFERetrato(TZvNFeDANFeRL& ADANFe, const TNFe& ANFe, bool APDF);
ReportForm MontarDANFEPaisagem(TZvNFeDANFeRL& ADANFe, const TNFe& ANFe, bool APDF);
ReportForm MontarDANFESimplificado(TZvNFeDANFeRL& ADANFe, const TNFe& ANFe);
ReportForm MontarInutilizacaoRetrato(TZvNFeDANFeRL& ADANFe, const TInutNFeDados& AInut, const TNFe* ANFe);
ReportForm MontarEventoRetrato(TZvNFeDANFeRL& ADANFe, const TInfEventoCollectionItem& AEvento,
                               const TNFe* ANFe);

}  // namespace zv
