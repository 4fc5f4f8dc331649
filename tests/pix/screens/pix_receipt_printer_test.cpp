// Where the receipt of a paid PIX charge goes, through the counter's payment
// form and the PIX form against the provider stand-in: the station's main
// printer, as its other receipts, on a machine whose printers have no
// default; and on the demo, a PDF in the print folder when no printer is
// chosen. The sale is paid either way, and no error is shown.
#include <QDir>

#include "app/demo_station.h"
#include "pix_station.h"
#include "station/station_settings.h"
#include "support/books_check.h"

using namespace zv;
using namespace zv::pix;

namespace {

const QString kRoll = QStringLiteral("EPSON TM-T20 Bobina 80mm");

class PixReceiptPrinter : public test::PixStation {
protected:
    void SetUp() override {
        setUpStation();
        writeSettings(psp, kShipay);
    }
    void TearDown() override {
        EXPECT_BOOKS_BALANCE(db);
        PixStation::TearDown();
    }

    // The sale of 12,50 paid by PIX until the confirmed charge finishes it;
    // every dialog the road shows is scripted, so any other fails the test.
    void payTheSale() {
        startCounter();
        code = ringUp(*Currency::parseBR("12,50"));
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Deseja gerar o QRCode?"));
        scriptFinish(script);
        receivePaidByPix(psp, code, QStringLiteral("12,50"));
        EXPECT_EQ(saleStatus(code), QStringLiteral("Faturada"));
        EXPECT_EQ(pixReceipts(code), 1);
    }

    test::PspStandInProcess psp;
    qint64 code = 0;
};

TEST_F(PixReceiptPrinter, WithNoDefaultPrinterTheReceiptGoesToTheStationsMainPrinter) {
    printer->installed({QStringLiteral("Escritorio"), kRoll}, QString());
    station::writeValue(QStringLiteral("Impressora.txt"), QStringLiteral("  ") + kRoll.toLower() + u'\n');
    payTheSale();
    ASSERT_EQ(printer->printedOn, QStringList{kRoll});
    EXPECT_TRUE(test::pdfTextOf(printer->printed[0]).contains(QStringLiteral("Comprovante PIX")));
}

// The report printed before chose another printer (a kitchen's, the
// courier copy's): the receipt does not follow it there.
TEST_F(PixReceiptPrinter, OnTheDemoWithPrintersButNoneChosenTheReceiptIsAPdfInThePrintFolder) {
    printer->installed({QStringLiteral("Escritorio")}, QString());
    const std::unique_ptr<ReportPrinter> demo = demoReportPrinter(*printer);
    ReportPrinter* system = setReportPrinter(demo.get());
    selectReportPrinter(QStringLiteral("Escritorio"));
    payTheSale();
    setReportPrinter(system);
    EXPECT_TRUE(printer->printed.isEmpty());
    const QStringList pdfs =
        QDir(QDir(dir).filePath(QStringLiteral("Impressoes"))).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1) << pdfs.join(u'|').toStdString();
    const QString text = test::pdfTextOf(QDir(dir).filePath(QStringLiteral("Impressoes/") + pdfs[0]));
    EXPECT_TRUE(text.contains(QStringLiteral("Comprovante PIX"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("R$ 12,50"))) << text.toStdString();
}

}  // namespace
