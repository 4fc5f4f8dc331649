// The DANFCe on a report form: the receipt's texts, its PDF (file and
// stream) read back with pdftotext, the QR picture of the note's QR text,
// and printing through a stand-in printer.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

#include "nfe/model/nfe_document.h"
#include "nfe/print/danfce_report_form.h"
#include "nfe/transport/nfe_exception.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/qr_painter.h"
#include "support/pdf_text.h"
#include "tests/nfe/model/nfe_fixtures.h"

using namespace zv;

namespace {

int pdfPages(const QString& path) { return test::pdfPageCount(path); }

// The pictures laid out on the form, in order.
std::vector<QImage> pictures(const ReportForm& form) {
    // Collects the images page by page in layout order and passes over cells without one. QImage
    // shares its pixels by reference count, so the pictures stay valid after the form is gone.
    std::vector<QImage> out;
    for (const ReportForm::Page& page : form.layout())
        for (const ReportForm::Placed& p : page)
            if (!p.cell.image.isNull()) out.push_back(p.cell.image);
    return out;
}

// Takes the place of the system's printer and records what it is asked for. The names of printed
// and previewed forms pile up, while copies and lines hold the last printed job alone.
class StandInPrinter : public ReportPrinter {
public:
    QStringList printerNames() override { return {QStringLiteral("Cupom")}; }
    QString defaultPrinter() override { return QStringLiteral("Cupom"); }
    void print(const ReportForm& form, const QString& name) override {
        printed << name;
        copies = form.copies();
        lines = form.textLines();
    }
    void preview(const ReportForm& form) override { previewed << form.name(); }
    QStringList printed, previewed, lines;
    int copies = 0;
};

struct PrinterScope {
    StandInPrinter printer;
    ReportPrinter* previous = setReportPrinter(&printer);
    ~PrinterScope() { setReportPrinter(previous); }
};

}  // namespace

TEST(DANFCeReportForm, SaleReceiptTexts) {
    TNFe nfe;
    writeFixture(nfeFixture("nfce-cartao-troco"), nfe);
    TZvNFeDANFCeFortes danfce;
    danfce.ImprimeNomeFantasia = true;
    // The form is read as its lines of text, so an expected text with several parts has to come
    // out on one line, in that order.
    const QString text = danfce.MontarRelatorio(nfe, false, false).textLines().join(QLatin1Char('\n'));
    for (const char* expected :
         {"BOM SABOR", "CNPJ: 11.222.333/0001-81 PADARIA E LANCHONETE BOM SABOR LTDA",
          "AVENIDA PAULISTA, 1000 LOJA 2 BELA VISTA - SAO PAULO - SP 01310-100 Fone: (11) 3333-4444 I.E.: "
          "111.222.333.444",
          "DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA", "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO",
          "SEM VALOR FISCAL", "002 2002 PIZZA MUSSARELA GRANDE", "QTD. TOTAL DE ITENS 002",
          "VALOR TOTAL R$ 75,00", "Cartão de Crédito MasterCard  30,00", "Troco R$ 5,00",
          "Consulte pela Chave de Acesso em", "NFC-E NÃO ENVIADA PARA SEFAZ",
          "CONSUMIDOR CPF: 123.456.789-09", "CONSUMIDOR IDENTIFICADO",
          "NFC-e nº 000000102 Série 001 17/05/2024 12:30:15 Via Empresa",
          "Tributos Totais Incidentes(Lei Federal 12.741/12): R$ 6,85"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("VALOR A PAGAR"))) << "no discount nor charges";
    // These are the first eight digits of the key in groups of four: state 35, year 24, month 05
    // and the start of the emitter's CNPJ.
    EXPECT_FALSE(text.contains(QStringLiteral("3524 0511"))) << "the unanswered note shows no key";
}

// The taxpayer's observations print as "field: text", without the blanks
// the fields were typed with.
TEST(DANFCeReportForm, ObservationsPrintTrimmed) {
    TNFe nfe;
    writeFixture(nfeFixture("nfce-cartao-troco"), nfe);
    auto& obs = nfe.InfAdic.obsCont.New();
    obs.xCampo = "  MESA ";
    obs.xTexto = " 12  ";
    TZvNFeDANFCeFortes danfce;
    // The observations are printed only on request, so without this setting the line looked for
    // below would be absent.
    danfce.ImprimeInfContr = true;
    const QStringList lines = danfce.MontarRelatorio(nfe, false, false).textLines();
    // The whole line is compared, so blanks left over from "  MESA " or " 12  " would make it
    // fail.
    EXPECT_TRUE(lines.contains(QStringLiteral("MESA: 12"))) << lines.join(QLatin1Char('|')).toStdString();
}

TEST(DANFCeReportForm, ThePdfFileIsNamedByTheKeyAndReadsBack) {
    TNFe nfe;
    writeFixture(nfeFixture("nfce-autorizada"), nfe);
    // Issued at -03:00, authorised by an authority answering in UTC: the
    // authorisation prints on the shop's clock.
    nfe.Ide.dEmi = TFiscalDateTime(EncodeDateTime(2024, 5, 17, 12, 30, 15), -180);
    // 15:30:18 in UTC is 12:30:18 at the emission's -03:00, the time expected in the PDF below.
    nfe.procNFe.dhRecbto = TFiscalDateTime(EncodeDateTime(2024, 5, 17, 15, 30, 18), 0);
    QTemporaryDir dir;
    TZvNFeDANFCeFortes danfce;
    danfce.SetPathPDF(dir.path().toStdString());
    danfce.ImprimirDANFEPDF(&nfe);
    // The note's ID is the key behind a prefix of three letters, and the file is named by the key
    // alone.
    const std::string chave = nfe.infNFe.ID.substr(3);
    // ArquivoPDF holds the path of the latest file, so it is read again after each save. The
    // folder was given without a closing slash, and the component adds it.
    EXPECT_EQ(danfce.ArquivoPDF, dir.path().toStdString() + "/" + chave + "-nfe.pdf");
    const QString path = QString::fromStdString(danfce.ArquivoPDF);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(pdfPages(path), 1);
    // The expected texts go through the same Unicode normalisation as the PDF's words, so that a
    // letter stored in another form still compares equal.
    const QString text = test::pdfToText(path);
    for (const char* expected :
         {"X-BURGUER", "VALOR TOTAL R$", "25,00", "Dinheiro", "Protocolo de Autorização:", "135240000000104",
          "Data de Autorização 17/05/2024 12:30:18", "Obrigado pela preferência!"})
        EXPECT_TRUE(text.contains(test::nfkc(QString::fromUtf8(expected)))) << expected << "\n"
                                                                            << text.toStdString();

    // For this receipt the event's PDF is the note itself marked as cancelled, under a name of its
    // own beside the first file.
    danfce.ImprimirEVENTOPDF(&nfe);
    EXPECT_EQ(danfce.ArquivoPDF, dir.path().toStdString() + "/" + chave + "-cancelado-nfe.pdf");
    const QString cancelado = test::pdfToText(QString::fromStdString(danfce.ArquivoPDF));
    EXPECT_TRUE(cancelado.contains(QStringLiteral("DOCUMENTO CANCELADO"))) << cancelado.toStdString();
    EXPECT_TRUE(cancelado.contains(QStringLiteral("Via Estabelecimento")));

    std::ostringstream stream;
    danfce.ImprimirDANFEPDF(stream, &nfe);
    EXPECT_TRUE(stream.str().starts_with("%PDF"));

    danfce.SetPathPDF((dir.path() + QStringLiteral("/nao/existe/")).toStdString());
    EXPECT_THROW(danfce.ImprimirDANFEPDF(&nfe), ReportError) << "the folder is not created";
}

TEST(DANFCeReportForm, TheQrPictureIsTheCodeOfTheNotesQrText) {
    TNFe nfe;
    writeFixture(nfeFixture("nfce-autorizada"), nfe);
    TZvNFeDANFCeFortes danfce;
    // The picture has to be the same in both layouts, and the only one on the form: the code
    // beside the texts is placed differently, not drawn differently.
    for (bool lateral : {false, true}) {
        danfce.ImprimeQRCodeLateral = lateral;
        const std::vector<QImage> images = pictures(danfce.MontarRelatorio(nfe, false, false));
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0], PaintQRCode(nfe.infNFeSupl.qrCode)) << lateral;
    }
    // Without a QR text in the note, the linked component's address is used.
    TZvNFe component;
    danfce.SetZvNFe(&component);
    const std::string esperado = nfe.infNFeSupl.qrCode;
    nfe.infNFeSupl.qrCode.clear();
    // The address is built here from the note's own fields, the way the form has to do it, so a
    // difference in a single argument would change the picture compared below.
    const std::string gerado = component.GetURLQRCode(
        nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.ID.substr(3), "", nfe.Ide.dEmi, nfe.Total.ICMSTot.vNF,
        nfe.Total.ICMSTot.vICMS, nfe.signature.DigestValue, 4.0);
    ASSERT_FALSE(gerado.empty());
    const std::vector<QImage> images = pictures(danfce.MontarRelatorio(nfe, true, true));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0], PaintQRCode(gerado));
}

// Uses one component for several notes, switching its settings in between, so ImprimeItens has to
// be turned on again before the offline note.
TEST(DANFCeReportForm, WithoutItemsUnsentAndOfflineNotes) {
    TNFe nfe;
    writeFixture(nfeFixture("nfce-minima"), nfe);
    TZvNFeDANFCeFortes danfce;
    danfce.ImprimeItens = false;
    QString text = danfce.MontarRelatorio(nfe, false, false).textLines().join(QLatin1Char('\n'));
    EXPECT_FALSE(text.contains(QStringLiteral("X-BURGUER")));
    // The headings of the item columns go together with the items.
    EXPECT_FALSE(text.contains(QStringLiteral("Descrição")));
    EXPECT_TRUE(text.contains(QStringLiteral("VALOR TOTAL R$ 25,00")));
    EXPECT_TRUE(text.contains(QStringLiteral("NFC-E NÃO ENVIADA PARA SEFAZ")))
        << "normal note still unanswered";
    EXPECT_TRUE(text.contains(QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO")));

    TNFe offline;
    writeFixture(nfeFixture("nfce-contingencia-offline"), offline);
    danfce.ImprimeItens = true;
    danfce.ViaConsumidor = true;
    text = danfce.MontarRelatorio(offline, false, false).textLines().join(QLatin1Char('\n'));
    EXPECT_EQ(text.count(QStringLiteral("EMITIDA EM CONTINGÊNCIA")), 2) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("Via Consumidor")));
    EXPECT_TRUE(text.contains(QStringLiteral("001 3003 REFRIGERANTE LATA 350ML")));
    // An offline note is allowed to be unsent, so it carries the contingency notice in place of
    // the "not sent" one that a normal note gets.
    EXPECT_FALSE(text.contains(QStringLiteral("NÃO ENVIADA")));
}

TEST(DANFCeReportForm, PrintsOrPreviewsTheFirstNoteOfTheComponent) {
    // Comes before anything is printed, so that no form reaches a real printer or opens a preview
    // window.
    PrinterScope scope;
    TZvNFe component;
    writeFixture(nfeFixture("nfce-autorizada"), component.NotasFiscais().Add().NFe());
    TZvNFeDANFCeFortes danfce;
    danfce.SetZvNFe(&component);
    // The preview is on by default, so the first call shows the form. The call after MostraPreview
    // is turned off prints it.
    danfce.ImprimirDANFE();
    EXPECT_EQ(scope.printer.previewed.size(), 1);
    danfce.MostraPreview = false;
    danfce.Impressora = "Cupom";
    danfce.SetNumCopias(2);
    danfce.ImprimirDANFE();
    EXPECT_EQ(scope.printer.printed, QStringList({QStringLiteral("Cupom")}));
    // The two copies are asked for in one job, through the form's copy count, and not by printing
    // twice.
    EXPECT_EQ(scope.printer.copies, 2);
    EXPECT_TRUE(scope.printer.lines.join(QLatin1Char('\n')).contains(QStringLiteral("000000104")));

    try {
        danfce.ImprimirINUTILIZACAO();
        FAIL();
    } catch (const EZvNFeException& e) {
        EXPECT_STREQ(e.what(), "ImprimirINUTILIZACAO não implementado em: TZvNFeDANFCeFortes");
    }
    TZvNFeDANFCeFortes sem;
    // With neither a component nor a note given there is nothing to print, and the call throws.
    EXPECT_THROW(sem.ImprimirDANFE(), EZvException);
}
