// The A4 DANFE component: the portrait, landscape and simplified layouts of
// the model's sample NF-e, their PDF files read back with the poppler tools,
// the bar code of the key decoded from the rendered page, page counts of a
// long note, and the event report.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

#include "nfe/model/nfe_document.h"
#include "nfe/print/danfe_a4.h"
#include "nfe/transport/evento_nfe.h"
#include "nfe/transport/nfe_exception.h"
#include "nfe/transport/notas_fiscais.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/barcode_painter.h"
#include "platform/core/fiscal_time_zone.h"
#include "support/pdf_text.h"
#include "support/with_tz.h"
#include "tests/nfe/model/nfe_fixtures.h"

using namespace zv;

namespace {

int pdfPages(const QString& path) { return test::pdfPageCount(path); }
QString pdfTitle(const QString& path) { return test::pdfInfoField(path, QStringLiteral("Title")); }

QString textOf(const ReportForm& form) { return form.textLines().join(QLatin1Char('\n')); }

// The note with `extra` more items copied from its first.
void addItems(TNFe& nfe, int extra) {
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

class StandInPrinter : public ReportPrinter {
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

struct PrinterScope {
    StandInPrinter printer;
    ReportPrinter* previous = setReportPrinter(&printer);
    ~PrinterScope() { setReportPrinter(previous); }
};

}  // namespace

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
    EXPECT_EQ(pdfPages(path), 1);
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
        EXPECT_TRUE(lido.split(QLatin1Char('\n')).contains(QString::fromStdString(chave)))
            << "layout " << static_cast<int>(tipo) << ": " << lido.toStdString();
    }
}

TEST(DANFeA4, Code128OfDigitsIsCompact) {
    // Subset C: two digits per symbol, so the 44 digits of a key take
    // 22 data symbols + start, check and stop: 25 x 11 modules + 2.
    EXPECT_EQ(EncodeCode128(std::string(44, '7')).size(), 25u * 11 + 2);
    EXPECT_THROW(EncodeCode128(""), EZvException);
}

TEST(DANFeA4, ManyItemsTakeMorePagesInLandscape) {
    TNFe nfe;
    writeFixture(nfeFixture("nfe-autorizada"), nfe);
    addItems(nfe, 150);
    TZvNFeDANFeRL danfe;
    const int retrato = danfe.MontarDANFE(nfe).pageCount();
    danfe.SetTipoDANFE(tiPaisagem);
    const int paisagem = danfe.MontarDANFE(nfe).pageCount();
    // The report fonts are pinned: the layout alone decides the pages.
    EXPECT_EQ(retrato, 3);
    EXPECT_EQ(paisagem, 6);

    QTemporaryDir dir;
    danfe.SetTipoDANFE(tiRetrato);
    danfe.SetPathPDF(dir.path().toStdString());
    danfe.ImprimirDANFEPDF(&nfe);
    const QString path = QString::fromStdString(danfe.ArquivoPDF);
    ASSERT_EQ(pdfPages(path), retrato);
    const QString page1 = test::pdfToText(path, 1), page2 = test::pdfToText(path, 2);
    EXPECT_TRUE(page1.contains(QStringLiteral("RECEBEMOS DE"))) << "the receipt is on page 1";
    EXPECT_FALSE(page2.contains(QStringLiteral("RECEBEMOS DE"))) << "and on page 1 only";
    EXPECT_TRUE(page2.contains(QStringLiteral("CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS")));
    EXPECT_TRUE(page2.contains(QStringLiteral("fl. 2/%1").arg(retrato))) << page2.toStdString();
    EXPECT_TRUE(page2.contains(QStringLiteral("CHAVE DE ACESSO"))) << "the emitter heads every page";
    EXPECT_FALSE(page2.contains(QStringLiteral("DADOS ADICIONAIS"))) << "page 1 only";
}

TEST(DANFeA4, StatusTextsByProtocolStatus) {
    struct Case {
        int cStat;
        TpcnTipoAmbiente ambiente;
        bool cancelado;
        std::vector<const char*> presentes, ausentes;
    };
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
    nfe.procNFe.cStat = 135;
    TZvNFeDANFeRL danfe;
    danfe.SetTipoDANFE(tiPaisagem);
    EXPECT_EQ(textOf(danfe.MontarDANFE(nfe)).count(QStringLiteral("NF-e CANCELADA")), 1) << "status only";
    danfe.Cancelada = true;
    EXPECT_EQ(textOf(danfe.MontarDANFE(nfe)).count(QStringLiteral("NF-e CANCELADA")), 2)
        << "status and banner";
}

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
    EXPECT_TRUE(textOf(danfe.MontarDANFE(nfe)).contains(QStringLiteral(" EAN ")));
    danfe.SetTipoDANFE(tiRetrato);
    EXPECT_FALSE(danfe.ExibeEAN()) << "switching to portrait clears it";
}

TEST(DANFeA4, DuplicateSlotsPerLayout) {
    TNFe nfe;
    writeFixture(nfeFixture("nfe-autorizada"), nfe);
    nfe.Cobr.Dup.Clear();
    for (int i = 1; i <= 61; ++i) {
        TDupCollectionItem& d = nfe.Cobr.Dup.New();
        d.nDup = "DP" + std::to_string(1000 + i);
        d.vDup = Currency(10);
    }
    TZvNFeDANFeRL danfe;
    const QRegularExpression dup(QStringLiteral("DP1\\d\\d\\d"));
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
    nfe.InfAdic.infCpl = longo + "FIM-DO-TEXTO";
    TZvNFeDANFeRL danfe;
    ReportForm form = danfe.MontarDANFE(nfe);
    ASSERT_EQ(form.pageCount(), 2);
    const std::vector<ReportForm::Page> pages = form.layout();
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
    writeFixture(nfeFixture("nfe-autorizada"), component.NotasFiscais().Add().NFe());
    writeFixture(nfeFixture("nfe-icms-ipi-transporte"), component.NotasFiscais().Add().NFe());
    TZvNFeDANFeRL danfe;
    danfe.SetZvNFe(&component);
    danfe.MostraPreview = false;
    {
        PrinterScope scope;
        danfe.ImprimirDANFE();
        EXPECT_EQ(scope.printer.jobs, 1);
        EXPECT_EQ(scope.printer.chained, 1);
        EXPECT_EQ(scope.printer.pages, 2);
        EXPECT_EQ(scope.printer.lines.filter(QStringLiteral("fl. 1/1")).size(), 2) << "numbered per note";
    }
    QTemporaryDir dir;
    danfe.SetPathPDF(dir.path().toStdString());
    danfe.ImprimirDANFEPDF();
    const QStringList files = QString::fromStdString(danfe.ArquivoPDF).split(QStringLiteral("\r\n"));
    ASSERT_EQ(files.size(), 2);
    for (const QString& f : files) EXPECT_TRUE(QFile::exists(f)) << f.toStdString();

    std::ostringstream stream;
    danfe.ImprimirDANFEPDF(stream);
    EXPECT_TRUE(stream.str().starts_with("%PDF"));
    EXPECT_EQ(stream.str().find("%PDF", 1), std::string::npos) << "both notes in one document";

    TZvNFeDANFeRL sozinho;
    EXPECT_THROW(sozinho.ImprimirDANFE(), EZvNFeException) << "no component, no note";
    EXPECT_THROW(sozinho.ImprimirDANFEResumido(), EZvNFeException);
}

TEST(DANFeA4, SimplifiedAndLabel) {
    TNFe nfe;
    writeFixture(nfeFixture("nfe-autorizada"), nfe);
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

    nfe.Total.ICMSTot.vNF = Currency();
    EXPECT_TRUE(textOf(danfe.MontarDANFE(nfe)).contains(QStringLiteral("(0,00%)(Fonte: IBPT)")));

    nfe.procNFe.cStat = 135;
    nfe.procNFe.xMotivo = "Evento registrado";
    EXPECT_TRUE(textOf(danfe.MontarDANFE(nfe)).contains(QStringLiteral("\nEvento registrado\n")));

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
    TNFe& nota = component.NotasFiscais().Add().NFe();
    writeFixture(nfeFixture("nfe-autorizada"), nota);
    const std::string chave = nota.infNFe.ID.substr(3);
    TZvNFeDANFeRL danfe;
    danfe.SetZvNFe(&component);

    TInfEventoCollectionItem& cce = component.EventoNFe().Evento.New();
    cce.InfEvento.id = "ID110110" + chave + "01";
    cce.InfEvento.chNFe = chave;
    cce.InfEvento.tpEvento = teCCe;
    cce.InfEvento.tpAmb = taHomologacao;
    cce.InfEvento.detEvento.SetxCondUso("Uso permitido: I - correcao; II - outro");
    cce.InfEvento.detEvento.xCorrecao = "Linha um;Linha dois";
    QString text = textOf(danfe.MontarEvento(cce, &nota));
    for (const char* expected :
         {"CARTA DE CORREÇÃO ELETRÔNICA", "HOMOLOGAÇÃO - SEM VALOR FISCAL", "CONDIÇÕES DE USO",
          "Uso permitido:\nI - correcao\n II - outro", "Linha um\nLinha dois", "EMITENTE", "CORREÇÃO"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("JUSTIFICATIVA")));

    TInfEventoCollectionItem cancelamento;
    cancelamento.InfEvento.chNFe = "35240511222333000181550010000020021607080901";
    cancelamento.InfEvento.tpEvento = teCancelamento;
    cancelamento.InfEvento.detEvento.xJust = "Erro na digitacao do pedido";
    cancelamento.RetInfEvento.dhRegEvento = TFiscalDateTime(EncodeDateTime(2024, 5, 1, 11, 0, 5), -180);
    {
        // The authority's registration time in the shop's zone: the machine's.
        const TTimeZoneConf fixture = FiscalTimeZone();
        test::WithTZ utc("UTC0");
        SetFiscalTimeZone({});
        const QString registro = textOf(danfe.MontarEvento(cancelamento, nullptr));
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
    epec.InfEvento.detEvento.vNF = Currency::fromDouble(1234.5);
    text = textOf(danfe.MontarEvento(epec, nullptr));
    EXPECT_TRUE(text.contains(QStringLiteral("Valor da Nota   : 1.234,50"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Valor do ICMS ST: 0,00")));
    EXPECT_FALSE(text.contains(QStringLiteral("CORREÇÃO")));

    // The event PDF is named after the event's id and carries the note.
    QTemporaryDir dir;
    danfe.SetPathPDF(dir.path().toStdString());
    danfe.ImprimirEVENTOPDF();
    EXPECT_EQ(danfe.ArquivoPDF, dir.path().toStdString() + "/110110" + chave + "01-procEventoNFe.pdf");
    const QString pdf = test::pdfToText(QString::fromStdString(danfe.ArquivoPDF));
    EXPECT_TRUE(pdf.contains(QStringLiteral("CARTA DE CORREÇÃO ELETRÔNICA")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("MERCADO CENTRAL"))) << "paired with its note by the key";
}

TEST(DANFeA4, VoidingReport) {
    TZvNFeDANFeRL danfe;
    TInutNFeDados& inut = danfe.Inutilizacao;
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
    EXPECT_FALSE(text.contains(QStringLiteral(" - MARIA")));

    // The PDF title carries the grouped number of the note whatever the setting.
    TNFe nfe;
    writeFixture(nfeFixture("nfe-autorizada"), nfe);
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
    const std::vector<ReportForm::Page> pages = danfe.MontarDANFE(nfe).layout();
    ASSERT_GE(pages.size(), 2u);
    for (const ReportForm::Page& page : pages) {
        ASSERT_FALSE(page.front().cell.image.isNull()) << "drawn first, behind the rest";
        EXPECT_NEAR(page.front().x + page.front().w / 2, 105, 0.01) << "centred across the paper";
    }
    EXPECT_GT(pages[0].front().y, pages[1].front().y) << "page 1 mid-page, later pages higher";
}
