// Report forms: bands laid out on the paper, PDF export read back with
// pdftotext, page breaks, pictures for previews, and the printer choice.
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/report_form.h"
#include "support/pdf_text.h"

using namespace zv;
using zv::test::pdfInfo;
using zv::test::pdfToText;

namespace {

// A narrow slip with a header, a rule, one line per detail and a wrapping note as summary. At the
// default 400 mm a few details stay on one page; a smaller height forces page breaks.
ReportForm slip(int details, double heightMm = 400) {
    PageSetup page;
    page.paperMm = QSizeF(74, heightMm);
    page.marginsMm = QMarginsF(1, 3, 1, 0);
    ReportForm form(QStringLiteral("Teste"), page);
    form.header()
        .text(QStringLiteral("Título do relatório"), {12, true})
        .labelled(QStringLiteral("Valor:"), QStringLiteral("1.234,56"));
    form.header().rule();
    // The two columns, 0 to 40 and 40 to 72 mm, fill the band exactly: 74 mm of paper less 1 mm of
    // margin on each side.
    for (int i = 1; i <= details; ++i) {
        ReportCell name;
        name.text = QStringLiteral("Linha %1").arg(i);
        name.width = 40;
        ReportCell value;
        value.text = QStringLiteral("%1,00").arg(i);
        value.left = 40;
        value.width = 32;
        value.align = ReportAlign::Right;
        form.addDetail().line({name, value});
    }
    form.summary().memo(
        QStringLiteral("Uma observação longa que não cabe em uma linha do papel de 74 mm e "
                       "por isso quebra em várias linhas.\nSegunda linha."));
    return form;
}

// Cells of one line are joined by a blank, the rule gives no line, and the note is split only at
// its own line break, not where it wraps on paper. The result thus does not depend on font widths.
TEST(ReportForm, TextLinesFollowTheBandsInPrintingOrder) {
    const ReportForm form = slip(2);
    EXPECT_EQ(
        form.textLines(),
        QStringList({"Título do relatório", "Valor: 1.234,56", "Linha 1 1,00", "Linha 2 2,00",
                     "Uma observação longa que não cabe em uma linha do papel de 74 mm e por isso quebra em "
                     "várias linhas.",
                     "Segunda linha."}));
    EXPECT_DOUBLE_EQ(form.bandWidthMm(), 72);
}

// Every family a report asks for prints in one of the three installed
// families of known widths, and those are really there (not stood in for by
// whatever fontconfig finds): otherwise lines and pages break differently.
TEST(ReportForm, FamiliesArePinnedToTheInstalledFontsOfKnownWidths) {
    // The requested names cover blanks around the name, any letter case, the empty name and an
    // unknown family; the last two must fall back to the sans family.
    const struct {
        const char* requested;
        const QString& family;
    } cases[] = {
        {"", kReportSans},
        {"Arial", kReportSans},
        {" arial ", kReportSans},
        {"Helvetica", kReportSans},
        {"Liberation Sans", kReportSans},
        {"Times New Roman", kReportSerif},
        {"Liberation Serif", kReportSerif},
        {"Courier New", kReportMono},
        {"COURIER", kReportMono},
        {"DejaVu Sans", kReportSans},
        {"Comic Sans MS", kReportSans},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reportFontFamily(QString::fromUtf8(c.requested)), c.family) << c.requested;
    for (const QString& family : {kReportSans, kReportSerif, kReportMono}) {
        QFont font(family);
        for (bool bold : {false, true}) {
            font.setBold(bold);
            // QFont keeps the name that was asked for, while QFontInfo tells the font really
            // found. Bold is checked as well because it comes from a font file of its own.
            EXPECT_EQ(QFontInfo(font).family(), family) << "is fonts-liberation2 installed?";
        }
    }
}

TEST(ReportForm, ThePdfHasThePaperSizeAndTheTextsReadBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("slip.pdf"));
    slip(3).exportPdf(path);
    // simplified() turns line breaks and runs of blanks into single blanks, so a phrase of the
    // note is found even where the paper width wrapped it.
    const QString text = pdfToText(path).simplified();
    for (const char* expected :
         {"Título do relatório", "Valor:", "1.234,56", "Linha 3", "3,00", "Segunda linha."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("quebra em várias linhas.")));
    const QString info = pdfInfo(path);
    // PDF page sizes are whole points: 74 mm x 400 mm is 210 x 1134.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+210 x 1134 pts"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
}

TEST(ReportForm, BandsThatDoNotFitGoOnTheNextPage) {
    const ReportForm form = slip(40, 60);
    // Of the 60 mm only 57 are usable, after a top margin of 3 and no bottom margin. The header,
    // 40 details and the note then need three pages.
    ASSERT_EQ(form.pageCount(), 3) << "the report fonts are pinned: the layout alone decides the pages";
    const std::vector<ReportForm::Page> pages = form.layout();
    // The bottom margin is 0, so the limit is the edge of the paper itself; 1e-9 only absorbs
    // rounding in the sum.
    for (const ReportForm::Page& page : pages)
        for (const ReportForm::Placed& p : page) EXPECT_LE(p.y + p.h, 60.0 + 1e-9);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.pdf"));
    form.exportPdf(path);
    EXPECT_TRUE(
        pdfInfo(path).contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(form.pageCount()))));
    // pdfToText counts pages from 1, whereas layout() and pageImage() count from 0, so pageCount()
    // is the last page here.
    EXPECT_TRUE(pdfToText(path, 1).contains(QStringLiteral("Título do relatório")));
    EXPECT_FALSE(pdfToText(path, 2).contains(QStringLiteral("Título do relatório")))
        << "the header is printed once";
    EXPECT_TRUE(pdfToText(path, form.pageCount()).contains(QStringLiteral("Segunda linha.")));
}

TEST(ReportForm, AFileThatCannotBeWrittenIsAReportError) {
    // The folder does not exist, so the file cannot be opened. The failure has to reach the caller
    // as an exception, or a lost export would look like a finished one.
    EXPECT_THROW(slip(1).exportPdf(QStringLiteral("/nonexistent-folder/x.pdf")), ReportError);
}

TEST(ReportForm, ThePreviewPictureEndsWithTheContent) {
    const ReportForm form = slip(2);
    const QImage cropped = form.pageImage(0, 100);
    const QImage whole = form.pageImage(0, 100, false);
    // The picture is cropped to its content unless the third argument is false. The whole paper at
    // 100 dots per inch is 400 / 25.4 * 100 = 1574.8, rounded up to 1575 pixels; cropping cuts the
    // height only, never the width.
    EXPECT_EQ(whole.height(), static_cast<int>(std::ceil(400 / 25.4 * 100)));
    EXPECT_LT(cropped.height(), whole.height() / 4);
    EXPECT_EQ(cropped.width(), whole.width());
    // Something is painted at the top.
    bool ink = false;
    for (int y = 0; y < cropped.height() / 4 && !ink; ++y)
        for (int x = 0; x < cropped.width() && !ink; ++x) ink = cropped.pixelColor(x, y) != Qt::white;
    EXPECT_TRUE(ink);
    // The slip has only page 0; asking for a page past the end gives a null image.
    EXPECT_TRUE(form.pageImage(1, 100).isNull());
}

// Stands in for the real printers: it offers two names and records each job as "printer:form", so
// the test sees where a print went without printing.
class Printers : public ReportPrinter {
public:
    QStringList printerNames() override { return {QStringLiteral("Balcao"), QStringLiteral("Cozinha")}; }
    QString defaultPrinter() override { return QStringLiteral("Balcao"); }
    void print(const ReportForm& form, const QString& name) override { jobs << name + ":" + form.name(); }
    void preview(const ReportForm& form) override { jobs << "preview:" + form.name(); }
    QStringList jobs;
};

// A station file that names no printer prints on the default one, never on
// the printer the print before it chose (a kitchen's, the courier's).
TEST(ReportForm, APrinterIsChosenByItsNameOtherwiseTheDefaultOne) {
    Printers printers;
    ReportPrinter* previous = setReportPrinter(&printers);
    const ReportForm form = slip(1);
    // An empty result means that no printer is chosen and the default one applies. The empty and
    // blank names each come right after Cozinha, so a choice left over from the case before would
    // show.
    const std::pair<const char*, const char*> cases[] = {{" cozinha ", "Cozinha"}, {"", ""},
                                                         {"Cozinha", "Cozinha"},   {"  ", ""},
                                                         {"Inexistente", ""},      {"Balcao", "Balcao"}};
    for (const auto& [name, chosen] : cases) {
        selectReportPrinter(QString::fromLatin1(name));
        EXPECT_EQ(currentReportPrinter(), QString::fromLatin1(chosen)) << name;
    }
    printReport(form);
    previewReport(form);
    EXPECT_EQ(printers.jobs, QStringList({"Balcao:Teste", "preview:Teste"}));
    // An unknown name clears the choice, so Balcao does not stay selected for the tests that
    // follow.
    selectReportPrinter(QStringLiteral("Inexistente"));
    setReportPrinter(previous);
}

}  // namespace
