/*
 * Turns NF-e notes, their events and number voidings into report forms, then prints them, saves
 * them as PDF files or writes them to a stream. The print methods share one path: pick the data
 * (the note passed in, or what the linked component holds), build the form through a Montar
 * method, and send, save or stream it. The layout builders receive this object itself, so its
 * settings must be in place before a print call. The methods that write PDF files leave the file
 * names in ArquivoPDF.
 */
#include "nfe/print/danfe_a4.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <ostream>
#include <sstream>

#include "nfe/model/access_key.h"
#include "nfe/model/nfe_document.h"
#include "nfe/print/danfe_a4_util.h"
#include "nfe/print/report_fortes.h"
#include "nfe/transport/evento_nfe.h"
#include "nfe/transport/nfe_exception.h"
#include "nfe/transport/notas_fiscais.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/text_utils.h"

namespace zv {

// A value other than the two named cases falls to the serif family, so the switch gives a result
// for whatever Nome holds.
QString TFonte::Familia() const {
    switch (Nome) {
        case nfCourierNew:
            return kReportMono;
        case nfArial:
            return kReportSans;
        default:
            return kReportSerif;
    }
}

TZvNFeDANFeRL::TZvNFeDANFeRL(TZvComponent* AOwner) : TZvNFeDANFEClass(AOwner) {}

// Choosing portrait also clears the stored EAN flag. Going back to another layout does not restore
// it, so the caller has to set ExibeEAN again after the change.
void TZvNFeDANFeRL::SetTipoDANFE(TpcnTipoImpressao AValue) {
    TZvNFeDANFEClass::SetTipoDANFE(AValue);
    if (AValue == tiRetrato) FExibeEAN = false;
}

// Judged by the type in force at the time of the call: a true given in portrait is dropped, not
// remembered. Set TipoDANFE first, then this.
void TZvNFeDANFeRL::SetExibeEAN(bool AValue) { FExibeEAN = TipoDANFE() == tiRetrato ? false : AValue; }

std::string TZvNFeDANFeRL::NumeroDocumento(const TNFe& ANFe) const {
    return FormatarNumeroDocumento ? FormatarNumeroNota(std::to_string(ANFe.Ide.nNF))
                                   : std::to_string(ANFe.Ide.nNF);
}

std::string TZvNFeDANFeRL::TituloPDF(const TNFe& ANFe, const std::string& APrefixo) const {
    return APrefixo + " - Nota fiscal nº " + NumeroDocumento(ANFe);
}

// A type other than landscape and simplified gets the portrait form. The simplified builder takes
// no APDF, so the flag makes no difference there.
ReportForm TZvNFeDANFeRL::MontarDANFE(const TNFe& ANFe, bool APDF) {
    switch (TipoDANFE()) {
        case tiPaisagem:
            return MontarDANFEPaisagem(*this, ANFe, APDF);
        case tiSimplificado:
            return MontarDANFESimplificado(*this, ANFe);
        default:
            return MontarDANFERetrato(*this, ANFe, APDF);
    }
}

ReportForm TZvNFeDANFeRL::MontarEvento(const TInfEventoCollectionItem& AEvento, const TNFe* ANFe) {
    ReportForm form = MontarEventoRetrato(*this, AEvento, ANFe);
    // The keywords are read from the note, so an event printed without one carries no PDF
    // information.
    if (ANFe)
        form.setPdfInfo(QString::fromStdString(PalavrasChavePDF(*ANFe)), QStringLiteral("Zovar - DANFE"));
    return form;
}

// Never returns an empty list: it throws when there is no component or no note loaded, which is
// why callers take front() without a check. A note passed in needs no linked component. The
// pointers lead into the component's own notes, so that list must stay unchanged while they are in
// use.
std::vector<TNFe*> TZvNFeDANFeRL::NotasAImprimir(TNFe* ANFe) {
    if (ANFe) return {ANFe};
    if (!ZvNFe()) throw EZvNFeException("Componente ZvNFe não atribuído");
    std::vector<TNFe*> notas;
    for (int i = 0; i < ZvNFe()->NotasFiscais().Count(); ++i)
        notas.push_back(&ZvNFe()->NotasFiscais()[i].NFe());
    if (notas.empty()) throw EZvNFeException("Nenhuma NF-e carregada para impressão");
    return notas;
}

std::string TZvNFeDANFeRL::ArquivoDoPDF(const std::string& ANomePadrao) {
    std::string pasta = PathPDF();
    std::string nome = NomeDocumento().empty() ? ANomePadrao : NomeDocumento();
    // An extension is added only where the name has none: "recibo" becomes "recibo.pdf".
    if (QFileInfo(QString::fromStdString(nome)).suffix().isEmpty()) nome += ".pdf";
    // Either kind of slash counts as an ending. An empty folder stays empty, because a lone "/"
    // would send the file to the root directory.
    if (!pasta.empty() && pasta.back() != '/' && pasta.back() != '\\') pasta += "/";
    // The PDF folder is made when it is missing.
    return TDFeReportFortes::AjustarFiltroPDF(pasta + nome).toStdString();
}

// The name joins the list only after the export has returned, so an export that throws is not
// listed. Two files read "a.pdf", CR LF, "b.pdf".
void TZvNFeDANFeRL::GravarPDF(const ReportForm& AForm, const std::string& ANomePadrao,
                              std::string& AArquivos) {
    const std::string arquivo = ArquivoDoPDF(ANomePadrao);
    AForm.exportPdf(QString::fromStdString(arquivo));
    if (!AArquivos.empty()) AArquivos += "\r\n";
    AArquivos += arquivo;
}

void TZvNFeDANFeRL::Enviar(ReportForm& AForm) { TDFeReportFortes::Imprimir(AForm, *this); }

std::string TZvNFeDANFeRL::PalavrasChavePDF(const TNFe& ANFe) const {
    return "Número:" + NumeroDocumento(ANFe) + "; Data de emissão: " + danfe::data(ANFe.Ide.dEmi) +
           "; Destinatário: " + ANFe.Dest.xNome + "; CNPJ: " + ANFe.Dest.CNPJCPF +
           "; Valor total: " + danfe::valor(ANFe.Total.ICMSTot.vNF);
}

ReportForm TZvNFeDANFeRL::MontarPDF(const TNFe& ANFe) {
    ReportForm form = MontarDANFE(ANFe, true);
    form.setPdfInfo(QString::fromStdString(PalavrasChavePDF(ANFe)), QStringLiteral("Zovar - DANFE"));
    return form;
}

void TZvNFeDANFeRL::ImprimirDANFE(TNFe* NFe) {
    const std::vector<TNFe*> notas = NotasAImprimir(NFe);
    // One job: each further note is chained behind the first, numbered from 1.
    ReportForm job = MontarDANFE(*notas.front());
    for (std::size_t i = 1; i < notas.size(); ++i) job.chain(MontarDANFE(*notas[i]));
    Enviar(job);
}

// Names are gathered in a local string and stored at the end. If a note fails halfway, ArquivoPDF
// stays empty even though earlier files may already be on disk.
void TZvNFeDANFeRL::ImprimirDANFEPDF(TNFe* NFe) {
    ArquivoPDF.clear();
    std::string arquivos;
    for (TNFe* nota : NotasAImprimir(NFe))
        GravarPDF(MontarPDF(*nota), str::OnlyNumber(nota->infNFe.ID) + "-nfe.pdf", arquivos);
    ArquivoPDF = arquivos;
}

void TZvNFeDANFeRL::ImprimirDANFEPDF(std::ostream& AStream, TNFe* NFe) {
    // Tests the stream's state, so a stream that has already failed is refused before a form is
    // built.
    if (!AStream) throw EZvNFeException("AStream precisa estar definido");
    // Every note in one document: the first, and each further one chained
    // behind it.
    const std::vector<TNFe*> notas = NotasAImprimir(NFe);
    // Only the first note goes through MontarPDF, so the document's keywords describe that note;
    // the chained ones are plain forms built with the PDF flag.
    ReportForm job = MontarPDF(*notas.front());
    for (std::size_t i = 1; i < notas.size(); ++i) job.chain(MontarDANFE(*notas[i], true));
    const QByteArray pdf = job.pdfBytes();
    AStream.write(pdf.constData(), pdf.size());
}

// Pairs events with notes by access key. The pointers refer to items held by the component, so
// they last only while its events and notes are left alone.
std::vector<std::pair<const TInfEventoCollectionItem*, const TNFe*>> TZvNFeDANFeRL::EventosAImprimir(
    TNFe* ANFe, bool AStream) {
    if (!ZvNFe()) throw EZvNFeException("Componente ZvNFe não atribuído");
    TInfEventoCollection& eventos = ZvNFe()->EventoNFe().Evento;
    TNotasFiscais& notas = ZvNFe()->NotasFiscais();
    // Keys are compared by their digits because a note's ID carries the "NFe" prefix while the
    // event's chNFe is the bare key. Without a match the event is still kept, with a null note.
    auto notaDaChave = [&](const std::string& chave) -> const TNFe* {
        for (int i = 0; i < notas.Count(); ++i)
            if (str::OnlyNumber(notas[i].NFe().infNFe.ID) == str::OnlyNumber(chave)) return &notas[i].NFe();
        return nullptr;
    };
    std::vector<std::pair<const TInfEventoCollectionItem*, const TNFe*>> r;
    if (!ANFe && notas.Count() > 0) {
        for (int i = 0; i < eventos.Count(); ++i)
            r.emplace_back(&eventos[i], notaDaChave(eventos[i].InfEvento.chNFe));
        return r;
    }
    if (!AStream) {
        for (int i = 0; i < eventos.Count(); ++i) r.emplace_back(&eventos[i], ANFe);
        return r;
    }
    // Into a stream only one event goes: the note's own, else the first.
    if (ANFe)
        for (int i = 0; i < eventos.Count(); ++i)
            if (str::OnlyNumber(eventos[i].InfEvento.chNFe) == str::OnlyNumber(ANFe->infNFe.ID))
                return {{&eventos[i], ANFe}};
    // Reached when no note was given or no event carries its key. The note is left null so that
    // the event is not printed with the data of a note it does not belong to.
    if (eventos.Count() > 0) r.emplace_back(&eventos[0], nullptr);
    return r;
}

void TZvNFeDANFeRL::ImprimirEVENTO(TNFe* NFe) {
    for (const auto& [evento, nota] : EventosAImprimir(NFe, false)) {
        ReportForm form = MontarEvento(*evento, nota);
        Enviar(form);
    }
}

void TZvNFeDANFeRL::ImprimirEVENTOPDF(TNFe* NFe) {
    ArquivoPDF.clear();
    std::string arquivos;
    for (const auto& [evento, nota] : EventosAImprimir(NFe, false))
        GravarPDF(MontarEvento(*evento, nota), str::OnlyNumber(evento->InfEvento.id) + "-procEventoNFe.pdf",
                  arquivos);
    ArquivoPDF = arquivos;
}

void TZvNFeDANFeRL::ImprimirEVENTOPDF(std::ostream& AStream, TNFe* NFe) {
    if (!AStream) throw EZvNFeException("AStream precisa estar definido");
    for (const auto& [evento, nota] : EventosAImprimir(NFe, true)) {
        const QByteArray pdf = MontarEvento(*evento, nota).pdfBytes();
        AStream.write(pdf.constData(), pdf.size());
    }
}

ReportForm TZvNFeDANFeRL::MontarInutilizacao(const TInutNFeDados& AInut, const TNFe* ANFe) {
    return MontarInutilizacaoRetrato(*this, AInut, ANFe);
}

// A linked component wins even when its own voiding is blank; Inutilizacao is then ignored. The
// result is a reference to live data, not a copy.
const TInutNFeDados& TZvNFeDANFeRL::InutilizacaoAImprimir() const {
    return ZvNFe() ? ZvNFe()->InutNFe().RetInutNFe : Inutilizacao;
}

void TZvNFeDANFeRL::ImprimirINUTILIZACAO(TNFe* NFe) {
    ReportForm form = MontarInutilizacao(InutilizacaoAImprimir(), NFe);
    Enviar(form);
}

void TZvNFeDANFeRL::ImprimirINUTILIZACAOPDF(TNFe* NFe) {
    const TInutNFeDados& inut = InutilizacaoAImprimir();
    const std::string arquivo = ArquivoDoPDF(str::OnlyNumber(inut.ID) + "-procInutNFe.pdf");
    ArquivoPDF = arquivo;
    MontarInutilizacao(inut, NFe).exportPdf(QString::fromStdString(arquivo));
}

void TZvNFeDANFeRL::ImprimirINUTILIZACAOPDF(std::ostream& AStream, TNFe* NFe) {
    if (!AStream) throw EZvNFeException("AStream precisa estar definido");
    const QByteArray pdf = MontarInutilizacao(InutilizacaoAImprimir(), NFe).pdfBytes();
    AStream.write(pdf.constData(), pdf.size());
}

}  // namespace zv
