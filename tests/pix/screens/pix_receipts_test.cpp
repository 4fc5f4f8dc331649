// The printed PIX forms read back from their PDF.
#include <QDateTime>
#include <QTemporaryDir>

#include "pix/screens/pix_receipts.h"
#include "pix_station.h"
#include "platform/qr_painter.h"

using namespace zv;

// Both forms are exported to PDF in a temporary folder and checked through the text extracted from
// them, so no printer takes part.
TEST(PixReceipts, TheReceiptAndThePrintedQrCodeReadBack) {
    QTemporaryDir dir;
    // 14 + 120 + 8 = 142 characters without a space, a long unbroken run for the receipt to print.
    const QString payload =
        QStringLiteral("00020101021226") + QString(120, QLatin1Char('7')) + QStringLiteral("6304ABCD");
    // Single-digit day, month, hour, minute and second, so the expected 01/03/2024 08:05:09 also
    // proves the zero padding.
    const QDateTime when(QDate(2024, 3, 1), QTime(8, 5, 9));
    const QString receipt = dir.filePath(QStringLiteral("comprovante.pdf"));
    pix::comprovantePix(QStringLiteral("R$ 12,50"), payload, when).exportPdf(receipt);
    const QString text = test::pdfTextOf(receipt);
    EXPECT_TRUE(text.contains(QStringLiteral("Comprovante PIX Data: 01/03/2024 08:05:09")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("R$ 12,50"))) << text.toStdString();
    // Extracted text can hold spaces where the long payload breaks across lines; the payload has
    // none of its own, so removing them all still compares every character in order.
    QString compact = text;
    compact.remove(QLatin1Char(' '));
    EXPECT_TRUE(compact.contains(payload)) << text.toStdString();

    pix::QrPixData d{QStringLiteral("PADARIA CENTRAL"),
                     QStringLiteral("RUA DAS FLORES, 10"),
                     QStringLiteral("JOÃO"),
                     QStringLiteral("CONSUMIDOR"),
                     QStringLiteral("77"),
                     PaintQRCode(payload.toStdString())};
    const QString qr = dir.filePath(QStringLiteral("qr.pdf"));
    pix::qrCodePix(d, when).exportPdf(qr);
    const QString t2 = test::pdfTextOf(qr);
    // The form adds the labels itself: "JOÃO" goes in bare and must come out as "Atendente: JOÃO".
    for (const char* part : {"PADARIA CENTRAL", "RUA DAS FLORES, 10", "Atendente: JOÃO",
                             "Cliente: CONSUMIDOR", "QR-Code PIX", "Comanda: 77"})
        EXPECT_TRUE(t2.contains(QString::fromUtf8(part))) << part << " in " << t2.toStdString();
}

// A shop's name longer than the roll is broken into lines, never cut at
// both edges of a centred line.
TEST(PixReceipts, ALongShopNameTakesMoreLines) {
    pix::QrPixData d{QStringLiteral("MERCADO CENTRAL DO BAIRRO LTDA"),
                     QStringLiteral("AVENIDA PRESIDENTE JUSCELINO KUBITSCHEK DE OLIVEIRA, 12345, SALA 12"),
                     QStringLiteral("JOÃO"),
                     QStringLiteral("CONSUMIDOR"),
                     QStringLiteral("77"),
                     PaintQRCode("0002010102122663040000")};
    // Checked on the form's header lines instead of a PDF, so the date does not matter here.
    const ReportForm form = pix::qrCodePix(d, QDateTime::currentDateTime());
    const auto& lines = form.header().lines();
    ASSERT_GE(lines.size(), 2u);
    for (int i : {0, 1}) {
        ASSERT_EQ(lines[i].cells.size(), 1u);
        EXPECT_TRUE(lines[i].cells[0].wrap) << i;
        EXPECT_EQ(lines[i].cells[0].align, ReportAlign::Center) << i;
    }
    // The cell keeps the whole name; breaking it is left to the wrap flag.
    EXPECT_EQ(lines[0].cells[0].text, QStringLiteral("MERCADO CENTRAL DO BAIRRO LTDA"));
}
