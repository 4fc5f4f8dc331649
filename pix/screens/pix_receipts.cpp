/*
 * Builds two narrow receipt forms, the payment receipt with its copy-and-paste text and the slip
 * with the QR picture. Each function sets up the page first, creates the form from it, then fills
 * header and summary and returns the form; printing is left to the caller.
 */
#include "pix/screens/pix_receipts.h"

namespace zv::pix {

namespace {

const char* const kJobTitle = "Zovar PDV";

QString dateTimeText(const QDateTime& when) { return when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

// A text with no blanks (the copy-and-paste payload) broken into lines that
// fit the band, so that none of it falls off the paper.
QString brokenToWidth(const ReportForm& form, const ReportFont& font, const QString& text) {
    // Takes the longest prefix that fits, then repeats on the rest: if 60 characters fit, 150
    // become lines of 60, 60 and 30. Empty text gives an empty result.
    QStringList lines;
    QString rest = text;
    while (!rest.isEmpty()) {
        // Starting at one character guarantees progress; from zero, a band narrower than a single
        // character would loop forever.
        int n = 1;
        while (n < rest.size() && form.textWidthMm(font, rest.left(n + 1)) <= form.bandWidthMm() - 1) ++n;
        lines << rest.left(n);
        rest = rest.mid(n);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

ReportForm comprovantePix(const QString& total, const QString& copiaECola, const QDateTime& when) {
    PageSetup page;
    page.paperMm = {74, 400};
    page.marginsMm = {1, 3, 0.61, 0};
    page.continuous = true;
    ReportForm form(QString::fromLatin1(kJobTitle), page);
    form.header()
        .text(QStringLiteral("Comprovante PIX"), {16, true}, ReportAlign::Center)
        .labelled(QStringLiteral("Data:"), dateTimeText(when), {7}, {7, true})
        .rule();
    // The same font measures the payload and prints it; with different fonts the line breaks would
    // no longer match the paper.
    const ReportFont font{7};
    form.summary().rule().memo(total + QLatin1Char('\n') + brokenToWidth(form, font, copiaECola), font);
    return form;
}

ReportForm qrCodePix(const QrPixData& d, const QDateTime& when) {
    PageSetup page;
    page.paperMm = {74, 400};
    page.marginsMm = {1, 3, 1, 0};
    page.innerMarginMm = 1;
    page.continuous = true;
    ReportForm form(QString::fromLatin1(kJobTitle), page);
    // A long name or address takes more lines, centred, never cut at the edges.
    form.header()
        .line({ReportCell::label(d.shopName, {11, true}, ReportAlign::Center)})
        .line({ReportCell::label(d.shopAddress, {8}, ReportAlign::Center)})
        .labelled(QStringLiteral("Data:"), dateTimeText(when), {7}, {7, true})
        .labelled(QStringLiteral("Atendente:"), d.seller, {7}, {7, true})
        .labelled(QStringLiteral("Cliente:"), d.customer, {7}, {7, true})
        .text(QStringLiteral("QR-Code PIX"), {8, true}, ReportAlign::Center)
        .line({ReportCell::picture(d.qr, 52, 52, true)})
        .rule();
    form.summary().rule().labelled(QStringLiteral("Comanda:"), d.saleCode, {7}, {7, true});
    return form;
}

}  // namespace zv::pix
