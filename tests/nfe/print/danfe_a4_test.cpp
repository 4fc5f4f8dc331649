// The A4 DANFE component: the portrait, landscape and simplified layouts of
// the model's sample NF-e, their PDF files read back with the poppler tools,
// the bar code of the key decoded from the rendered page, page counts of a
// long note, and the event report.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

#include "nfe/model/nfe_document.h"
#include "nfe/print/danfe_a4.h"
#include "nfe/print/report_fortes.h"
#include "nfe/transport/danfe_report.h"
#include "nfe/transport/evento_nfe.h"
#include "nfe/transport/nfe_exception.h"
#include "nfe/transport/notas_fiscais.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/barcode_painter.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/station.h"
#include "support/dialog_script.h"
#include "support/pdf_text.h"
#include "support/with_tz.h"
#include "tests/nfe/model/nfe_fixtures.h"

using namespace zv;

namespace {

int a4Pages(const QString& path) { return test::pdfPageCount(path); }
QString pdfTitle(const QString& path) { return test::pdfInfoField(path, QStringLiteral("Title")); }

QString textOf(const ReportForm& form) { return form.textLines().join(QLatin1Char('\n')); }

// The note with `extra` more items copied from its first.
void addItems(TNFe& nfe, int extra) {
    // The new items are numbered from 0, so the last of 60 is number 59. The note's totals are
    // left as they were.
    for (int i = 0; i < extra; ++i) {
        TDetCollectionItem& det = nfe.Det.New();
        det.Prod.cProd = "X-" + std::to_string(i);
        det.Prod.xProd = "PRODUTO DE TESTE NUMERO " + std::to_string(i);
        det.Prod.NCM = "19059090";
        det.Prod.CFOP = "5102";
        det.Prod.uCom = "UN";
        det.Prod.qCom = Currency(1);
        det.Prod.vUnCom = 1;
        det.Prod.vProd = Currency(1);
    }
}

// Counts jobs and previews and keeps the page and chained-form counts of the last job. The texts
// pile up over jobs, cell by cell, so a single cell such as a page number can be counted.
class A4Printer : public ReportPrinter {
public:
    QStringList printerNames() override { return {QStringLiteral("A4")}; }
    QString defaultPrinter() override { return QStringLiteral("A4"); }
    void print(const ReportForm& form, const QString&) override {
        ++jobs;
        pages = form.pageCount();
        chained = static_cast<int>(form.chained().size());
        for (const ReportForm::Page& page : form.layout())
            for (const ReportForm::Placed& p : page) lines << p.cell.text;
    }
    void preview(const ReportForm&) override { ++previews; }
    int jobs = 0, previews = 0, pages = 0, chained = 0;
    QStringList lines;
};

struct A4PrinterScope {
    A4Printer printer;
    ReportPrinter* previous = setReportPrinter(&printer);
    ~A4PrinterScope() { setReportPrinter(previous); }
};

}  // namespace

// Goes through the PDF file as a reader would: its name, its title and the words on its page.
TEST(DANFeA4, PortraitPdfOfTheAuthorisedNoteReadsBack) {
    TNFe nfe;
    writeFixture(nfeFixture("nfe-autorizada"), nfe);
    QTemporaryDir dir;
    TZvNFeDANFeRL danfe;
    danfe.MostraPreview = false;
    danfe.SetPathPDF(dir.path().toStdString());
    danfe.ImprimirDANFEPDF(&nfe);
    const std::string chave = nfe.infNFe.ID.substr(3);
    EXPECT_EQ(danfe.ArquivoPDF, dir.path().toStdString() + "/" + chave + "-nfe.pdf");
    const QString path = QString::fromStdString(danfe.ArquivoPDF);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(a4Pages(path), 1);
    // The number is padded to nine digits and grouped by threes, so 2002 becomes 000.002.002.
    EXPECT_EQ(pdfTitle(path), QStringLiteral("DANFE - Nota fiscal nº 000.002.002"));
    const QString text = test::pdfToText(path);
    for (const char* expected :
         {"DANFE", "IDENTIFICAÇÃO DO EMITENTE", "DESTINATÁRIO / REMETENTE", "CÁLCULO DO IMPOSTO",
          "TRANSPORTADOR / VOLUMES TRANSPORTADOS", "DADOS DO PRODUTO / SERVIÇOS", "DADOS ADICIONAIS",
          "PAO DE FORMA INTEGRAL 500G", "BISCOITO RECHEADO 140G", "PROTOCOLO DE AUTORIZAÇÃO DE USO",
          "135240000002002", "Nº 000.002.002", "SÉRIE 001", "fl. 1/1", "CHAVE DE ACESSO", "MERCADO CENTRAL",
          "RECEBEMOS DE"})
        EXPECT_TRUE(text.contains(test::nfkc(QString::fromUtf8(expected)))) << expected << "\n"
                                                                            << text.toStdString();
    // The key in groups of four.
    EXPECT_TRUE(text.contains(QString::fromStdString(chave.substr(0, 4) + " " + chave.substr(4, 4))));
    EXPECT_FALSE(text.contains(QStringLiteral("NF-E NÃO ENVIADA"))) << "an authorised note";
}

// Renders the first page of each layout as a picture and has zbarimg read it, so the bars are
// checked as drawn and not as encoded. The tool has to be installed: without it the output is
// empty and the check fails.
TEST(DANFeA4, TheKeyBarCodeDecodesFromThePage) {
    TNFe nfe;
    writeFixture(nfeFixture("nfe-autorizada"), nfe);
    const std::string chave = nfe.infNFe.ID.substr(3);
    QTemporaryDir dir;
    TZvNFeDANFeRL danfe;
    for (TpcnTipoImpressao tipo : {tiRetrato, tiPaisagem, tiSimplificado}) {
        danfe.SetTipoDANFE(tipo);
        const QString png = dir.filePath(QStringLiteral("p%1.png").arg(static_cast<int>(tipo)));
        ASSERT_TRUE(danfe.MontarDANFE(nfe).pageImage(0, 300, false).save(png));
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), png});
        zbar.waitForFinished(30000);
        const QString lido = QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
        // zbarimg writes one line for each code it finds, and --raw leaves out the name of the
        // code type. The key has to be one of those lines, whole.
        EXPECT_TRUE(lido.split(QLatin1Char('\n')).contains(QString::fromStdString(chave)))
            << "layout " << static_cast<int>(tipo) << ": " << lido.toStdString();
    }
}

// The length shows which subset was used. 44 digits in pairs take 22 symbols, 25 with start, check
// and stop, or 277 modules. One digit per symbol would take 47 symbols and 519 modules.
TEST(DANFeA4, Code128OfDigitsIsCompact) {
    // Subset C: two digits per symbol, so the 44 digits of a key take
    // 22 data symbols + start, check and stop: 25 x 11 modules + 2.
    EXPECT_EQ(EncodeCode128(std::string(44, '7')).size(), 25u * 11 + 2);
    EXPECT_THROW(EncodeCode128(""), EZvException);
}

TEST(DANFeA4, ManyItemsTakeMorePagesInLandscape) {
    TNFe nfe;
    writeFixture(nfeFixture("nfe-autorizada"), nfe);
    // Together with the 4 items of the sample the note has 154.
    addItems(nfe, 150);
    TZvNFeDANFeRL danfe;
    const int retrato = danfe.MontarDANFE(nfe).pageCount();
    // The same component is switched to the other layout, and the next MontarDANFE lays the note
    // out afresh.
    danfe.SetTipoDANFE(tiPaisagem);
    const int paisagem = danfe.MontarDANFE(nfe).pageCount();
    // The report fonts are pinned: the layout alone decides the pages.
    EXPECT_EQ(retrato, 3);
    EXPECT_EQ(paisagem, 5);

    QTemporaryDir dir;
    danfe.SetTipoDANFE(tiRetrato);
    danfe.SetPathPDF(dir.path().toStdString());
    danfe.ImprimirDANFEPDF(&nfe);
    const QString path = QString::fromStdString(danfe.ArquivoPDF);
    // The file has to have as many pages as the form counted, because the "fl. 2/3" looked for
    // below is printed from that count.
    ASSERT_EQ(a4Pages(path), retrato);
    // pdftotext counts pages from 1, while the form's own pages are counted from 0.
    const QString page1 = test::pdfToText(path, 1), page2 = test::pdfToText(path, 2);
    EXPECT_TRUE(page1.contains(QStringLiteral("RECEBEMOS DE"))) << "the receipt is on page 1";
    EXPECT_FALSE(page2.contains(QStringLiteral("RECEBEMOS DE"))) << "and on page 1 only";
    EXPECT_TRUE(page2.contains(QStringLiteral("CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS")));
    EXPECT_TRUE(page2.contains(QStringLiteral("fl. 2/%1").arg(retrato))) << page2.toStdString();
    EXPECT_TRUE(page2.contains(QStringLiteral("CHAVE DE ACESSO"))) << "the emitter heads every page";
    EXPECT_FALSE(page2.contains(QStringLiteral("DADOS ADICIONAIS"))) << "page 1 only";
}

// Each row gives a protocol status, the environment and the component's cancelled flag, with the
// texts that have to be there and those that must not.
TEST(DANFeA4, StatusTextsByProtocolStatus) {
    struct Case {
        int cStat;
        TpcnTipoAmbiente ambiente;
        bool cancelado;
        std::vector<const char*> presentes, ausentes;
    };
    // The flag outweighs the protocol: status 100 with Cancelada set still prints as cancelled.
    // Status 0 stands for a note without an answer, which gets both notices.
    const std::vector<Case> cases = {
        {100, taProducao, false, {"PROTOCOLO DE AUTORIZAÇÃO DE USO"}, {"NF-e CANCELADA", "NF-e DENEGADA"}},
        {101, taProducao, false, {"NF-e CANCELADA"}, {}},
        {302, taProducao, false, {"NF-e DENEGADA"}, {}},
        {100, taProducao, true, {"NF-e CANCELADA"}, {}},
        {0,
         taProducao,
         false,
         {"NF-E NÃO ENVIADA PARA SEFAZ", "NF-e NÃO PROTOCOLADA NA SEFAZ - SEM VALOR FISCAL"},
         {"PROTOCOLO DE AUTORIZAÇÃO DE USO"}},
        {100, taHomologacao, false, {"AMBIENTE DE HOMOLOGAÇÃO - NF-E SEM VALOR FISCAL"}, {}},
    };
    for (const Case& c : cases) {
        // A fresh note and component for each row, so that nothing set for one status carries over
        // to the next.
        TNFe nfe;
        writeFixture(nfeFixture("nfe-autorizada"), nfe);
        nfe.procNFe.cStat = c.cStat;
        nfe.Ide.tpAmb = c.ambiente;
        TZvNFeDANFeRL danfe;
        danfe.Cancelada = c.cancelado;
        const QString text = textOf(danfe.MontarDANFE(nfe));
        for (const char* p : c.presentes)
            EXPECT_TRUE(text.contains(QString::fromUtf8(p))) << c.cStat << ": " << p << "\n"
                                                             << text.toStdString();
        for (const char* a : c.ausentes)
            EXPECT_FALSE(text.contains(QString::fromUtf8(a))) << c.cStat << ": " << a;
    }
}

TEST(DANFeA4, LandscapeCancelledByProtocolHasNoBanner) {
    TNFe nfe;
    writeFixture(nfeFixture("nfe-autorizada"), nfe);
    // A status of 135 on the note prints as cancelled once. The banner is tied to the component's
    // flag and not to the protocol, so the text comes twice only when Cancelada is set as well.
    nfe.procNFe.cStat = 135;
    TZvNFeDANFeRL danfe;
    danfe.SetTipoDANFE(tiPaisagem);
    EXPECT_EQ(textOf(danfe.MontarDANFE(nfe)).count(QStringLiteral("NF-e CANCELADA")), 1) << "status only";
    danfe.Cancelada = true;
    EXPECT_EQ(textOf(danfe.MontarDANFE(nfe)).count(QStringLiteral("NF-e CANCELADA")), 2)
        << "status and banner";
}

// The order of the calls matters: SetExibeEAN has no effect while the layout is portrait, so the
// landscape type has to be set first, and going back to portrait turns the column off.
TEST(DANFeA4, EanColumnOnlyInLandscape) {
    TZvNFeDANFeRL danfe;
    danfe.SetTipoDANFE(tiRetrato);
    danfe.SetExibeEAN(true);
    EXPECT_FALSE(danfe.ExibeEAN());
    danfe.SetTipoDANFE(tiPaisagem);
    danfe.SetExibeEAN(true);
    EXPECT_TRUE(danfe.ExibeEAN());
    TNFe nfe;
    writeFixture(nfeFixture("nfe-autorizada"), nfe);
    // The blanks around the heading keep it from matching inside a longer word.
    EXPECT_TRUE(textOf(danfe.MontarDANFE(nfe)).contains(QStringLiteral(" EAN ")));
    danfe.SetTipoDANFE(tiRetrato);
    EXPECT_FALSE(danfe.ExibeEAN()) << "switching to portrait clears it";
}

TEST(DANFeA4, DuplicateSlotsPerLayout) {
    TNFe nfe;
    writeFixture(nfeFixture("nfe-autorizada"), nfe);
    nfe.Cobr.Dup.Clear();
    // One more than the 60 places of the portrait layout, numbered DP1001 to DP1061, so the count
    // shows where each layout stops.
    for (int i = 1; i <= 61; ++i) {
        TDupCollectionItem& d = nfe.Cobr.Dup.New();
        d.nDup = "DP" + std::to_string(1000 + i);
        d.vDup = Currency(10);
    }
    TZvNFeDANFeRL danfe;
    // Four digits beginning with 1 match the numbers made above, each of which counts once.
    const QRegularExpression dup(QStringLiteral("DP1\\d\\d\\d"));
    // The duplicate that finds no place is left out of the report, without an error or a further
    // page.
    EXPECT_EQ(textOf(danfe.MontarDANFE(nfe)).count(dup), 60);
    danfe.SetTipoDANFE(tiPaisagem);
    EXPECT_EQ(textOf(danfe.MontarDANFE(nfe)).count(dup), 15);
    danfe.SetTipoDANFE(tiSimplificado);
    EXPECT_EQ(textOf(danfe.MontarDANFE(nfe)).count(dup), 15);
}

TEST(DANFeA4, LongAdditionalInformationContinuesOnPageTwo) {
    TNFe nfe;
    writeFixture(nfeFixture("nfe-autorizada"), nfe);
    std::string longo;
    for (int i = 0; i < 120; ++i) longo += "Observacao numero " + std::to_string(i) + " da nota. ";
    // The marker at the very end shows on which page the text finishes.
    nfe.InfAdic.infCpl = longo + "FIM-DO-TEXTO";
    TZvNFeDANFeRL danfe;
    ReportForm form = danfe.MontarDANFE(nfe);
    // Has to stop the test here: the checks below read pages[1], which would not exist on a form
    // of one page.
    ASSERT_EQ(form.pageCount(), 2);
    const std::vector<ReportForm::Page> pages = form.layout();
    // Looks for the text cell by cell, so it has to lie within a single cell of the page.
    auto temTexto = [](const ReportForm::Page& p, const QString& t) {
        for (const ReportForm::Placed& c : p)
            if (c.cell.text.contains(t)) return true;
        return false;
    };
    EXPECT_TRUE(temTexto(pages[1], QStringLiteral("CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES")));
    EXPECT_TRUE(temTexto(pages[1], QStringLiteral("FIM-DO-TEXTO")));
    EXPECT_FALSE(temTexto(pages[0], QStringLiteral("FIM-DO-TEXTO")));
    EXPECT_TRUE(temTexto(pages[0], QStringLiteral("Observacao numero 0 ")));
}

TEST(DANFeA4, TheCollectionPrintsAsOneJobAndSavesOneFileEach) {
    TZvNFe component;
    // The notes are filled inside the component's collection, and the printing calls below get no
    // note, so they take the whole collection.
    writeFixture(nfeFixture("nfe-autorizada"), component.NotasFiscais().Add().NFe());
    writeFixture(nfeFixture("nfe-icms-ipi-transporte"), component.NotasFiscais().Add().NFe());
    TZvNFeDANFeRL danfe;
    danfe.SetZvNFe(&component);
    danfe.MostraPreview = false;
    {
        A4PrinterScope scope;
        danfe.ImprimirDANFE();
        EXPECT_EQ(scope.printer.jobs, 1);
        // The second note's form hangs on the first as a chained form, which makes them one job:
        // pageCount of the first then counts the pages of both.
        EXPECT_EQ(scope.printer.chained, 1);
        EXPECT_EQ(scope.printer.pages, 2);
        EXPECT_EQ(scope.printer.lines.filter(QStringLiteral("fl. 1/1")).size(), 2) << "numbered per note";
    }
    QTemporaryDir dir;
    danfe.SetPathPDF(dir.path().toStdString());
    danfe.ImprimirDANFEPDF();
    // After saving a collection ArquivoPDF holds the paths of all its files, joined by "\r\n".
    const QStringList files = QString::fromStdString(danfe.ArquivoPDF).split(QStringLiteral("\r\n"));
    ASSERT_EQ(files.size(), 2);
    for (const QString& f : files) EXPECT_TRUE(QFile::exists(f)) << f.toStdString();

    std::ostringstream stream;
    danfe.ImprimirDANFEPDF(stream);
    EXPECT_TRUE(stream.str().starts_with("%PDF"));
    // The search starts after the first header. A second one would mean two documents written one
    // after the other, which a reader would not take as one file.
    EXPECT_EQ(stream.str().find("%PDF", 1), std::string::npos) << "both notes in one document";

    TZvNFeDANFeRL sozinho;
    EXPECT_THROW(sozinho.ImprimirDANFE(), EZvNFeException) << "no component, no note";
    EXPECT_THROW(sozinho.ImprimirDANFEResumido(), EZvNFeException);
}

TEST(DANFeA4, SimplifiedAndLabel) {
    TNFe nfe;
    writeFixture(nfeFixture("nfe-autorizada"), nfe);
    // Small numbers show the padding: 123 prints as 000.000.123 and series 1 as 001.
    nfe.Ide.nNF = 123;
    nfe.Ide.serie = 1;
    TZvNFeDANFeRL danfe;
    danfe.SetTipoDANFE(tiSimplificado);
    ReportForm form = danfe.MontarDANFE(nfe);
    EXPECT_EQ(form.name(), QStringLiteral("NF-e: 000.000.123"));
    QString text = textOf(form);
    for (const char* expected :
         {"DANFE Simplificado da NF-e", "Número: 000.000.123 - Série: 001", "Protocolo de Autorização",
          "Qtde Total de Itens 4", "001 P-100", "Informações Adicionais:", "(Fonte: IBPT)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    // The tax share is a percentage of the note's total, so a zero total must not be divided by:
    // it prints 0,00%.
    nfe.Total.ICMSTot.vNF = Currency();
    EXPECT_TRUE(textOf(danfe.MontarDANFE(nfe)).contains(QStringLiteral("(0,00%)(Fonte: IBPT)")));

    // With this status the protocol's reason is printed. The line breaks on both sides of the
    // expected text show that it has a line to itself.
    nfe.procNFe.cStat = 135;
    nfe.procNFe.xMotivo = "Evento registrado";
    EXPECT_TRUE(textOf(danfe.MontarDANFE(nfe)).contains(QStringLiteral("\nEvento registrado\n")));

    // The label is a variant of the simplified layout, which is still set from above. It keeps the
    // note's total and drops the items, their count and the tax text.
    danfe.Etiqueta = true;
    text = textOf(danfe.MontarDANFE(nfe));
    EXPECT_TRUE(text.contains(QStringLiteral("DANFE Simplificado - Etiqueta")));
    EXPECT_TRUE(text.contains(QStringLiteral("VALOR TOTAL DA NOTA FISCAL:")));
    EXPECT_FALSE(text.contains(QStringLiteral("Qtde Total de Itens")));
    EXPECT_FALSE(text.contains(QStringLiteral("PAO DE FORMA"))) << "a label has no items";
    EXPECT_FALSE(text.contains(QStringLiteral("Fonte: IBPT")));
}

TEST(DANFeA4, EventReports) {
    TZvNFe component;
    // The note lives in the component, so the event's PDF at the end can find it by its key.
    TNFe& nota = component.NotasFiscais().Add().NFe();
    writeFixture(nfeFixture("nfe-autorizada"), nota);
    const std::string chave = nota.infNFe.ID.substr(3);
    TZvNFeDANFeRL danfe;
    danfe.SetZvNFe(&component);

    TInfEventoCollectionItem& cce = component.EventoNFe().Evento.New();
    // The id is "ID", the event type 110110, the key and a sequence of two digits. The file name
    // expected at the end is this id without its "ID".
    cce.InfEvento.id = "ID110110" + chave + "01";
    cce.InfEvento.chNFe = chave;
    cce.InfEvento.tpEvento = teCCe;
    cce.InfEvento.tpAmb = taHomologacao;
    // The condition text is broken into lines after the colon and at the semicolon. The blank that
    // followed the semicolon stays, which is why the second item is expected as "\n II".
    cce.InfEvento.detEvento.SetxCondUso("Uso permitido: I - correcao; II - outro");
    // Each semicolon of the correction becomes a line break on the report.
    cce.InfEvento.detEvento.xCorrecao = "Linha um;Linha dois";
    QString text = textOf(danfe.MontarEvento(cce, &nota));
    for (const char* expected :
         {"CARTA DE CORREÇÃO ELETRÔNICA", "HOMOLOGAÇÃO - SEM VALOR FISCAL", "CONDIÇÕES DE USO",
          "Uso permitido:\nI - correcao\n II - outro", "Linha um\nLinha dois", "EMITENTE", "CORREÇÃO"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("JUSTIFICATIVA")));

    // Stands outside the component's list of events, so it is not part of the PDF saved at the
    // end.
    TInfEventoCollectionItem cancelamento;
    // No note is passed with this event, so the report reads its data out of the key: after state
    // 35 come 2405 for 05/24, the CNPJ, model 55, series 001 and number 000002002.
    cancelamento.InfEvento.chNFe = "35240511222333000181550010000020021607080901";
    cancelamento.InfEvento.tpEvento = teCancelamento;
    cancelamento.InfEvento.detEvento.xJust = "Erro na digitacao do pedido";
    cancelamento.RetInfEvento.dhRegEvento = TFiscalDateTime(EncodeDateTime(2024, 5, 1, 11, 0, 5), -180);
    {
        // The authority's registration time in the shop's zone: the machine's.
        const TTimeZoneConf fixture = FiscalTimeZone();
        // With the machine on UTC and no zone configured, 11:00:05 at -180 minutes has to print as
        // 14:00:05.
        test::WithTZ utc("UTC0");
        SetFiscalTimeZone({});
        const QString registro = textOf(danfe.MontarEvento(cancelamento, nullptr));
        // Put back before the check, so the shared setting is right again whatever the check says.
        SetFiscalTimeZone(fixture);
        EXPECT_TRUE(registro.contains(QStringLiteral("01/05/2024 14:00:05"))) << registro.toStdString();
    }
    text = textOf(danfe.MontarEvento(cancelamento, nullptr));
    for (const char* expected : {"CANCELAMENTO DE NF-E", "JUSTIFICATIVA", "Erro na digitacao do pedido",
                                 "\n55\n", "000.002.002", "05/24", "PRODUÇÃO"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("EMITENTE"))) << "no note, no emitter";

    TInfEventoCollectionItem epec;
    epec.InfEvento.tpEvento = teEPECNFe;
    // Only the total is filled in, so the other amounts of the box have to print as 0,00 and not
    // be left blank.
    epec.InfEvento.detEvento.vNF = Currency::fromDouble(1234.5);
    text = textOf(danfe.MontarEvento(epec, nullptr));
    EXPECT_TRUE(text.contains(QStringLiteral("Valor da Nota   : 1.234,50"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Valor do ICMS ST: 0,00")));
    EXPECT_FALSE(text.contains(QStringLiteral("CORREÇÃO")));

    // The event PDF is named after the event's id and carries the note.
    QTemporaryDir dir;
    danfe.SetPathPDF(dir.path().toStdString());
    // Takes the events from the component, which holds the correction letter alone.
    danfe.ImprimirEVENTOPDF();
    EXPECT_EQ(danfe.ArquivoPDF, dir.path().toStdString() + "/110110" + chave + "01-procEventoNFe.pdf");
    const QString pdf = test::pdfToText(QString::fromStdString(danfe.ArquivoPDF));
    EXPECT_TRUE(pdf.contains(QStringLiteral("CARTA DE CORREÇÃO ELETRÔNICA")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("MERCADO CENTRAL"))) << "paired with its note by the key";
}

TEST(DANFeA4, VoidingReport) {
    TZvNFeDANFeRL danfe;
    // Refers to the component's own voiding data. MontarInutilizacao gets it as an argument, while
    // the PDF call at the end takes it from the component.
    TInutNFeDados& inut = danfe.Inutilizacao;
    // The PDF's name is this id without its "ID", followed by "-procInutNFe.pdf".
    inut.ID = "ID35241122233300018155001000000010000000015";
    inut.cUF = 35;
    inut.tpAmb = taHomologacao;
    inut.ano = 24;
    inut.Modelo = 55;
    inut.Serie = 1;
    inut.nNFIni = 10;
    inut.nNFFin = 15;
    inut.cStat = 102;
    inut.xMotivo = "Inutilizacao de numero homologado";
    inut.nProt = "135240000009999";
    inut.xJust = "Falha no sistema ao emitir a sequencia";
    QString text = textOf(danfe.MontarInutilizacao(inut, nullptr));
    for (const char* expected :
         {"INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", "10 a 15", "102 - Inutilizacao de numero homologado",
          "HOMOLOGAÇÃO - SEM VALOR FISCAL", "Falha no sistema ao emitir a sequencia", "Zovar PDV"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    // Credit: Sistema, then Usuario after it, or Usuario alone, or the fixed text.
    danfe.Sistema.clear();
    danfe.Usuario = "MARIA";
    text = textOf(danfe.MontarInutilizacao(inut, nullptr));
    EXPECT_TRUE(text.contains(QStringLiteral(" MARIA"))) << text.toStdString();
    // The " - " belongs between the two names, so it has to go when Sistema is empty.
    EXPECT_FALSE(text.contains(QStringLiteral(" - MARIA")));

    // The PDF title carries the grouped number of the note whatever the setting.
    TNFe nfe;
    writeFixture(nfeFixture("nfe-autorizada"), nfe);
    // The setting has no effect on this title, unlike the keywords of a DANFE's PDF, where the
    // number then loses its grouping.
    danfe.FormatarNumeroDocumento = false;
    QTemporaryDir dir;
    danfe.SetPathPDF(dir.path().toStdString());
    danfe.ImprimirINUTILIZACAOPDF(&nfe);
    EXPECT_EQ(danfe.ArquivoPDF,
              dir.path().toStdString() + "/35241122233300018155001000000010000000015-procInutNFe.pdf");
    EXPECT_EQ(pdfTitle(QString::fromStdString(danfe.ArquivoPDF)),
              QStringLiteral("Inutilização - Nota fiscal nº 000.002.002"));
}

TEST(DANFeA4, WatermarkLiesBehindEveryPageWhenTheFileExists) {
    TNFe nfe;
    writeFixture(nfeFixture("nfe-autorizada"), nfe);
    // Enough items for several pages, since the picture lies at another height after the first.
    addItems(nfe, 150);
    QTemporaryDir dir;
    QImage marca(40, 30, QImage::Format_RGB32);
    marca.fill(Qt::lightGray);
    const QString arquivo = dir.filePath(QStringLiteral("marca.png"));
    ASSERT_TRUE(marca.save(arquivo));
    TZvNFeDANFeRL danfe;
    danfe.MarcadAgua = (dir.path() + QStringLiteral("/nao-existe.png")).toStdString();
    for (const ReportForm::Page& page : danfe.MontarDANFE(nfe).layout())
        EXPECT_TRUE(page.front().cell.image.isNull()) << "a missing file draws nothing";
    danfe.MarcadAgua = arquivo.toStdString();
    // A page's cells are in drawing order, so the picture has to be the first of each page: placed
    // later, it would cover the texts.
    const std::vector<ReportForm::Page> pages = danfe.MontarDANFE(nfe).layout();
    ASSERT_GE(pages.size(), 2u);
    for (const ReportForm::Page& page : pages) {
        ASSERT_FALSE(page.front().cell.image.isNull()) << "drawn first, behind the rest";
        // Half of A4's 210 mm is 105, so the middle of the picture has to fall there.
        EXPECT_NEAR(page.front().x + page.front().w / 2, 105, 0.01) << "centred across the paper";
    }
    EXPECT_GT(pages[0].front().y, pages[1].front().y) << "page 1 mid-page, later pages higher";
}

namespace {

// The words of a PDF page with their boxes (pdftotext -bbox).
struct Palavra {
    // Width and height are differences of the box's corners. The tests compare one with the other,
    // so the unit does not matter.
    QString texto;
    double largura, altura;
};

std::vector<Palavra> palavras(const QString& pdf, int pagina) {
    QProcess p;
    // The same page is given as the first and the last, so the words of that page alone are
    // returned. A dash as the output file sends the text to standard output, where it is read
    // below.
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(pagina), QStringLiteral("-l"),
             QString::number(pagina), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Captures the left, top, right and bottom of the box and then the word. The raw string has
    // the delimiter "re" because the pattern itself contains )" and would otherwise end there.
    const QRegularExpression re(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<Palavra> r;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The width is the third capture less the first, and the height is the fourth less the
        // second.
        r.push_back({test::nfkc(m.captured(5)), m.captured(3).toDouble() - m.captured(1).toDouble(),
                     m.captured(4).toDouble() - m.captured(2).toDouble()});
    }
    return r;
}

// Whether a word of the page is printed turned (taller than wide).
bool virada(const std::vector<Palavra>& ps, const QString& texto) {
    // One turned occurrence is enough, as a title's word may also stand upright elsewhere. A box
    // 10 wide and 60 high counts as turned, since 60 > 15, and one 40 wide and 10 high does not.
    for (const Palavra& p : ps)
        if (p.texto == test::nfkc(texto) && p.altura > 1.5 * p.largura) return true;
    return false;
}

}  // namespace

// The landscape DANFE of a 4-item and of a 60-item note, written as PDF,
// turned into PNG pages in the test output and read back.
TEST(DANFeA4, LandscapeNotesReadBackFromTheirPages) {
    const QString saida = QStringLiteral(ZV_TEST_OUTPUT_DIR "/danfe-paisagem");
    // Pages left by an earlier run would be listed and counted with the new ones, so the folder is
    // emptied first.
    QDir(saida).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(saida));
    for (const int itens : {4, 60}) {
        TNFe nfe;
        writeFixture(nfeFixture("nfe-autorizada"), nfe);
        // The sample's own items are removed, so the note has exactly the 4 or 60 added ones,
        // numbered from 0.
        nfe.Det.Clear();
        addItems(nfe, itens);
        TZvNFeDANFeRL danfe;
        danfe.SetTipoDANFE(tiPaisagem);
        danfe.SetPathPDF(saida.toStdString());
        // A file name for each pass keeps the second note from writing over the first, and both
        // stay in the folder to be looked at.
        danfe.SetNomeDocumento("danfe-" + std::to_string(itens) + "-itens.pdf");
        danfe.ImprimirDANFEPDF(&nfe);
        const QString pdf = QString::fromStdString(danfe.ArquivoPDF);
        const int paginas = a4Pages(pdf);
        EXPECT_EQ(paginas, itens == 4 ? 1 : 3) << itens << " items";

        // The pages as pictures, read back: landscape, one per page.
        const QString prefixo = saida + QStringLiteral("/danfe-%1-itens").arg(itens);
        QProcess ppm;
        // pdftoppm writes one file per page, named by the prefix, a dash and the page number. The
        // low resolution is enough, since just the shape of the page is checked.
        ppm.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, prefixo});
        // The pages have to be written to the end before the folder is listed.
        ASSERT_TRUE(ppm.waitForFinished(60000));
        // The pattern carries the item count, so the pages of the other note in the same folder
        // are left out.
        const QStringList pngs = QDir(saida).entryList({QStringLiteral("danfe-%1-itens-*.png").arg(itens)},
                                                       QDir::Files, QDir::Name);
        ASSERT_EQ(pngs.size(), paginas);
        for (const QString& png : pngs) {
            const QImage imagem(saida + QLatin1Char('/') + png);
            ASSERT_FALSE(imagem.isNull()) << png.toStdString();
            EXPECT_GT(imagem.width(), imagem.height()) << png.toStdString();
        }

        // Page 1: the receipt strip and every block, its titles turned; with
        // 4 items the carrier's box and the items share the page.
        const QString pagina1 = test::pdfToText(pdf, 1);
        for (const char* esperado :
             {"RECEBEMOS DE", "DATA DE RECEBIMENTO", "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", "NF-e",
              "DESTINATÁRIO", "TRANSPORTADOR", "DADOS DO PRODUTO / SERVIÇOS", "PRODUTO DE TESTE NUMERO 0",
              "FL. 1/"})
            EXPECT_TRUE(pagina1.contains(test::nfkc(QString::fromUtf8(esperado))))
                << itens << ": " << esperado;
        if (itens == 4) {
            EXPECT_TRUE(pagina1.contains(QStringLiteral("PRODUTO DE TESTE NUMERO 3")))
                << pagina1.toStdString();
        }
        // The text of a page does not tell how its words are turned, so the boxes are read as
        // well.
        const std::vector<Palavra> ps = palavras(pdf, 1);
        for (const char* titulo : {"DESTINATÁRIO", "REMETENTE", "CÁLCULO", "IMPOSTO", "TRANSPORTADOR",
                                   "DADOS", "ADICIONAIS", "RECEBEMOS", "RECEBIMENTO"})
            EXPECT_TRUE(virada(ps, QString::fromUtf8(titulo))) << itens << ": " << titulo << " turned";
        EXPECT_FALSE(virada(ps, QStringLiteral("PRODUTO"))) << "item texts read across";
        // The 4-item note ends on page 1. What follows is about continuation pages.
        if (paginas < 2) continue;

        // The later pages: no receipt, the items go on under the emitter's
        // heading, to the last one.
        for (int p = 2; p <= paginas; ++p) {
            const QString texto = test::pdfToText(pdf, p);
            EXPECT_FALSE(texto.contains(QStringLiteral("RECEBEMOS DE"))) << p;
            EXPECT_TRUE(texto.contains(QStringLiteral("CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS"))) << p;
            // The landscape layout writes the page number with capitals, "FL. 2/3", where the
            // portrait one has "fl. 2/3".
            EXPECT_TRUE(texto.contains(QStringLiteral("FL. %1/%2").arg(p).arg(paginas))) << p;
            EXPECT_FALSE(virada(palavras(pdf, p), QStringLiteral("RECEBEMOS"))) << p;
        }
        // Items are numbered from 0, so 59 is the last of 60: reaching it on the last page shows
        // that none was cut off at the end.
        EXPECT_TRUE(test::pdfToText(pdf, paginas).contains(QStringLiteral("PRODUTO DE TESTE NUMERO 59")));
    }
}

TEST(DANFeA4, ThePdfCarriesTheNotesKeywords) {
    TNFe nfe;
    writeFixture(nfeFixture("nfe-autorizada"), nfe);
    QTemporaryDir dir;
    TZvNFeDANFeRL danfe;
    danfe.SetPathPDF(dir.path().toStdString());
    danfe.ImprimirDANFEPDF(&nfe);
    const QString palavras =
        test::pdfInfoField(QString::fromStdString(danfe.ArquivoPDF), QStringLiteral("Keywords"));
    // Anchored at both ends, so the keywords have to consist of exactly these fields in this
    // order, with the amount in Brazilian form such as 1.234,50.
    const QRegularExpression forma(QStringLiteral(
        R"(^Número:000\.002\.002; Data de emissão: \d\d/\d\d/\d{4}; Destinatário: .+; CNPJ: \d+; Valor total: [\d.]+,\d\d$)"));
    EXPECT_TRUE(forma.match(palavras).hasMatch()) << palavras.toStdString();
    danfe.FormatarNumeroDocumento = false;
    danfe.ImprimirDANFEPDF(&nfe);
    // The second save writes the same file again, now with the plain number 2002 in place of
    // 000.002.002.
    EXPECT_TRUE(test::pdfInfoField(QString::fromStdString(danfe.ArquivoPDF), QStringLiteral("Keywords"))
                    .startsWith(QStringLiteral("Número:2002;")));
}

namespace {

// A printer stand-in that keeps what each job asked for.
class JobPrinter : public ReportPrinter {
public:
    QStringList printerNames() override { return {QStringLiteral("A4"), QStringLiteral("Escritorio")}; }
    QString defaultPrinter() override { return QStringLiteral("A4"); }
    // Adds one entry to each of the three lists, so the same index in all of them belongs to the
    // same job.
    void print(const ReportForm& form, const QString& name) override {
        printers << name;
        copies << form.copies();
        simplex << form.simplex();
    }
    void preview(const ReportForm&) override { ++previews; }
    QStringList printers;
    QList<int> copies;
    QList<bool> simplex;
    int previews = 0;
};

}  // namespace

// Follows the component's settings into the job: first without a number of copies, then with
// three, and then with the print dialog in between.
TEST(DANFeA4, TheComponentsPrinterDialogAndCopiesGoToTheJob) {
    TNFe nfe;
    writeFixture(nfeFixture("nfe-autorizada"), nfe);
    JobPrinter printer;
    ReportPrinter* previous = setReportPrinter(&printer);
    TZvNFeDANFeRL danfe;
    danfe.MostraPreview = false;
    danfe.Impressora = "Escritorio";
    // NumCopias 0 leaves printer, sides and copies as they are.
    danfe.SetNumCopias(0);
    danfe.ImprimirDANFE(&nfe);
    danfe.SetNumCopias(3);
    danfe.ImprimirDANFE(&nfe);
    // The first job has an empty printer name although Impressora was set, because with 0 copies
    // the form is left as it was: one copy, and not simplex. With 3 copies the name, the count and
    // simplex are all passed on.
    EXPECT_EQ(printer.printers, (QStringList{QString(), QStringLiteral("Escritorio")}));
    EXPECT_EQ(printer.copies, (QList<int>{1, 3}));
    EXPECT_EQ(printer.simplex, (QList<bool>{false, true}));
    {
        // With MostraSetup the print dialog chooses the printer, or gives up.
        test::ScriptedDialogs dialogs;
        // The answers are used in the order they are queued: the first dialog chooses A4, and the
        // second is cancelled.
        dialogs.answerText(QStringLiteral("A4"), DialogButton::Ok, QStringLiteral("Impressora"));
        dialogs.cancel(QStringLiteral("Impressora"));
        danfe.MostraSetup = true;
        danfe.ImprimirDANFE(&nfe);
        danfe.ImprimirDANFE(&nfe);
        ASSERT_EQ(dialogs.shown().size(), 2);
        // The dialog starts from the component's printer, and the answer A4 then replaces it for
        // that job.
        EXPECT_EQ(dialogs.shown()[0].request.defaultText, QStringLiteral("Escritorio"));
        EXPECT_EQ(printer.printers.size(), 3) << "the cancelled dialog printed nothing";
        EXPECT_EQ(printer.printers.last(), QStringLiteral("A4"));
        // With the preview there is no print dialog.
        danfe.MostraPreview = true;
        danfe.ImprimirDANFE(&nfe);
        EXPECT_EQ(printer.previews, 1);
    }
    setReportPrinter(previous);
}

// AjustarFiltroPDF turns a given name into the path to write: it trims the blanks, puts a bare
// name in the station's folder and creates the folders that are lacking. A blank name and a folder
// that cannot be made each throw with a message of their own.
TEST(DANFeA4, ThePdfFileOfAJob) {
    QTemporaryDir dir;
    const std::string pasta = dir.filePath(QStringLiteral("nova/sub")).toStdString();
    EXPECT_EQ(TDFeReportFortes::AjustarFiltroPDF("  " + pasta + "/nota.pdf "),
              QString::fromStdString(pasta + "/nota.pdf"));
    EXPECT_TRUE(QDir(QString::fromStdString(pasta)).exists()) << "the folder is made with its parents";
    EXPECT_EQ(TDFeReportFortes::AjustarFiltroPDF("nota.pdf"),
              QDir(stationDir()).filePath(QStringLiteral("nota.pdf")))
        << "a name alone goes to the station folder";
    try {
        TDFeReportFortes::AjustarFiltroPDF("   ");
        ADD_FAILURE() << "no name";
    } catch (const ReportError& e) {
        EXPECT_EQ(e.Message(), "Erro ao gerar PDF. Arquivo não informado");
    }
    // A folder under a file cannot be made.
    QFile arquivo(dir.filePath(QStringLiteral("arquivo")));
    // Creates a real file under this name, so that a folder below it cannot be made on disk.
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    const std::string impossivel = dir.filePath(QStringLiteral("arquivo/pasta")).toStdString();
    try {
        TDFeReportFortes::AjustarFiltroPDF(impossivel + "/nota.pdf");
        ADD_FAILURE() << "a folder that cannot be made";
    } catch (const ReportError& e) {
        EXPECT_EQ(e.Message(), "Erro ao gerar PDF. Diretório: " + impossivel + " não pode ser criado");
    }
}

TEST(DANFeA4, AnExpandedLogoIsPlacedByItsSettings) {
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QByteArray png;
    // The picture is written as PNG into the byte array, so its data can be used below where a
    // file name is expected.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    QImage lido;
    // Picture data in place of a file name is read as the picture.
    EXPECT_TRUE(TDFeReportFortes::CarregarLogo(lido, png.toStdString()));
    EXPECT_EQ(lido.size(), logo.size());
    EXPECT_FALSE(TDFeReportFortes::CarregarLogo(lido, "   "));
    EXPECT_FALSE(TDFeReportFortes::CarregarLogo(lido, "nao e uma imagem"));
    // A failed load leaves the image empty, so the picture read before does not stay in its place.
    EXPECT_TRUE(lido.isNull());

    TExpandeLogoMarcaConfig config;
    ReportCell c = ReportCell::picture(logo, 50, 20);
    // The last argument scales the settings to the report's unit, and the return value is the
    // scaled top, here 0.
    EXPECT_EQ(TDFeReportFortes::AjustarLogo(c, config, 0.5), 0) << "no place given";
    EXPECT_TRUE(c.stretch) << "Esticar by default";
    EXPECT_EQ(c.width, 50);
    config.Esticar = false;
    config.Dimensionar = true;
    config.Topo = 10;
    config.Esquerda = 4;
    config.Largura = 100;
    // The scale 0.5 applies to each setting: top 10 gives 5, left 4 gives 2, width 100 gives 50
    // and the height left at 0 gives 0.
    EXPECT_EQ(TDFeReportFortes::AjustarLogo(c, config, 0.5), 5);
    EXPECT_FALSE(c.stretch);
    EXPECT_FALSE(c.naturalSize);
    EXPECT_EQ(c.left, 2);
    EXPECT_EQ(c.width, 50);
    EXPECT_EQ(c.height, 0) << "all four, zeros included";
    // With both settings off the picture keeps its own size, and stretching and fixed measures no
    // longer apply.
    config.Dimensionar = false;
    TDFeReportFortes::AjustarLogo(c, config, 0.5);
    EXPECT_TRUE(c.naturalSize) << "neither: its own size";

    // The portrait DANFE with the expanded logo shows it where it was put.
    TNFe nfe;
    writeFixture(nfeFixture("nfe-autorizada"), nfe);
    TZvNFeDANFeRL danfe;
    danfe.Logo = png.toStdString();
    danfe.ExpandeLogoMarca = true;
    // The settings belong to the component and are changed in place, so they have to be set before
    // the DANFE is built.
    danfe.ExpandeLogoMarcaConfig().Esquerda = 10;
    danfe.ExpandeLogoMarcaConfig().Largura = 120;
    danfe.ExpandeLogoMarcaConfig().Altura = 60;
    const ReportForm form = danfe.MontarDANFE(nfe);
    const std::vector<ReportForm::Page> paginas = form.layout();
    const ReportForm::Placed* figura = nullptr;
    // Takes the first picture that is not marked sharp. The pointer leads into paginas, which has
    // to live as long as it is used.
    for (const ReportForm::Placed& p : paginas.front())
        if (!p.cell.image.isNull() && !p.cell.sharp && !figura) figura = &p;
    ASSERT_TRUE(figura);
    // The settings count in units of which 742 make up the width of the band, so a logo of 120
    // units takes about 16 percent of it.
    const double px = form.bandWidthMm() / 742;
    EXPECT_NEAR(figura->w, 120 * px, 0.01);
    EXPECT_NEAR(figura->h, 60 * px, 0.01);
    EXPECT_TRUE(figura->cell.stretch);
}
