// Report forms over several pages: page headers and footers, page numbers,
// bands that must begin a page, chained forms in one job, framed cells,
// Code 128 bar codes, turned titles over the rows of their box, room kept
// beside page 1, and the PDF's keywords.
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/barcode_painter.h"
#include "platform/report_form.h"
#include "support/pdf_text.h"

using namespace zv;

namespace {

// A4 with a first-page header, a header for the other pages, a footer on
// page 1 only and `details` one-line details.
ReportForm paged(int details) {
    // No page setup is passed, so this form relies on the default paper and margins. The layout
    // fills in {pagina} and {paginas}, so the same header text reads differently on each page.
    ReportForm form(QStringLiteral("Paginas"));
    form.firstPageHeader().text(QStringLiteral("CABECALHO PRIMEIRA"));
    form.pageHeader().text(QStringLiteral("CABECALHO SEGUINTES"));
    form.pageHeader().text(QStringLiteral("folha {pagina} de {paginas}"));
    form.firstPageFooter().text(QStringLiteral("RODAPE PRIMEIRA"));
    for (int i = 1; i <= details; ++i) form.addDetail().text(QStringLiteral("Linha %1").arg(i), {10});
    return form;
}

// Gathers the text of each placed item on a page, framed or not, so a test can ask whether a text
// landed there without caring where.
QStringList texts(const ReportForm::Page& page) {
    QStringList out;
    for (const ReportForm::Placed& p : page) out << p.cell.text;
    return out;
}

// Gives the top of the first item with exactly this text, in millimetres from the top of the
// paper. A text that is not on the page gives -1, which fails a lower bound such as the 270 used
// for the footer.
double yOf(const ReportForm::Page& page, const QString& text) {
    for (const ReportForm::Placed& p : page)
        if (p.cell.text == text) return p.y;
    return -1;
}

}  // namespace

TEST(ReportFormPages, HeadersAndFootersRepeatWithPageNumbers) {
    // With the report fonts pinned, the layout alone decides the breaks.
    const std::vector<ReportForm::Page> pages = paged(160).layout();
    // An ASSERT, because the checks below index the pages; a wrong count must end the test here.
    ASSERT_EQ(pages.size(), 3u);
    const QString count = QString::number(pages.size());
    EXPECT_TRUE(texts(pages[0]).contains(QStringLiteral("CABECALHO PRIMEIRA")));
    EXPECT_FALSE(texts(pages[0]).contains(QStringLiteral("CABECALHO SEGUINTES")));
    EXPECT_TRUE(texts(pages[0]).contains(QStringLiteral("RODAPE PRIMEIRA")));
    // Page numbers count from 1 and include the first page, though that page prints no number
    // itself: index 1 must read "folha 2 de 3" and index 2 "folha 3 de 3".
    for (std::size_t i = 1; i < pages.size(); ++i) {
        EXPECT_TRUE(texts(pages[i]).contains(QStringLiteral("CABECALHO SEGUINTES")));
        EXPECT_TRUE(texts(pages[i]).contains(QStringLiteral("folha %1 de %2").arg(i + 1).arg(count)));
        EXPECT_FALSE(texts(pages[i]).contains(QStringLiteral("RODAPE PRIMEIRA")));
    }
    // The footer sits at the bottom of page 1, below every detail.
    const double rodape = yOf(pages[0], QStringLiteral("RODAPE PRIMEIRA"));
    // A4 is 297 mm tall, so a top edge beyond 270 puts the footer in the last 27 mm, even if the
    // details end higher up.
    EXPECT_GT(rodape, 270);
    for (const ReportForm::Placed& p : pages[0]) {
        if (p.cell.text.startsWith(QStringLiteral("Linha"))) {
            EXPECT_LT(p.y, rodape);
        }
    }
}

TEST(ReportFormPages, ABandCanBeginAPageOfItsOwn) {
    ReportForm form = paged(2);
    // The baseline: two details fit on one page with room to spare, so the second page found below
    // can only come from startsNewPage and not from an overflow.
    EXPECT_EQ(form.pageCount(), 1);
    form.summary().text(QStringLiteral("RESUMO"));
    form.summary().startsNewPage = true;
    const std::vector<ReportForm::Page> pages = form.layout();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(texts(pages[1]).contains(QStringLiteral("RESUMO")));
}

TEST(ReportFormPages, ChainedFormsShareOneJobAndNumberTheirOwnPages) {
    ReportForm job = paged(120);
    const int first = job.pageCount();
    // The chained form is a temporary that ends with this statement, so the job has to hold on to
    // its content by itself until the layout and the export below.
    job.chain(paged(2));
    EXPECT_EQ(job.pageCount(), first + 1);
    const std::vector<ReportForm::Page> pages = job.layout();
    // The last page of the job is page 1 of the chained form. It therefore takes the first-page
    // header, not the header of the following pages, although other pages come before it in the
    // job.
    EXPECT_TRUE(texts(pages.back()).contains(QStringLiteral("CABECALHO PRIMEIRA")));
    EXPECT_TRUE(job.textLines().contains(QStringLiteral("Linha 2")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.pdf"));
    job.exportPdf(path);
    // The run of blanks is the column padding of pdfinfo's own output, so it has to match to the
    // character.
    EXPECT_TRUE(test::pdfInfo(path).contains(QStringLiteral("Pages:           %1").arg(first + 1)));
}

TEST(ReportFormPages, FramedCellsAreBoxesAsTallAsTheirLine) {
    ReportForm form(QStringLiteral("Caixas"));
    ReportCell a = ReportCell::label(QStringLiteral("curta"));
    // The two cells lie side by side, 0 to 40 mm and 40 to 60 mm. Only the narrow one has to wrap,
    // so equal box heights show that the taller cell sets the height for the whole line.
    a.width = 40;
    a.frame = true;
    ReportCell b = ReportCell::label(QStringLiteral("um texto longo que quebra em varias linhas na coluna"));
    b.left = 40;
    b.width = 20;
    b.frame = true;
    b.background = Qt::gray;
    form.header().line({a, b});
    std::vector<ReportForm::Placed> boxes;
    const std::vector<ReportForm::Page> pages = form.layout();
    // A framed cell gives a separate item for its box, marked by the box flag, beside the item for
    // its text. Only the boxes are compared here.
    for (const ReportForm::Placed& p : pages.front())
        if (p.box) boxes.push_back(p);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_DOUBLE_EQ(boxes[0].h, boxes[1].h);
    EXPECT_TRUE(boxes[1].cell.background.isValid());
    EXPECT_FALSE(boxes[0].cell.background.isValid());
}

TEST(ReportFormPages, Code128BarCodeReadsBack) {
    const std::string key = "35240511222333000181550010000020021607080906";
    ReportForm form(QStringLiteral("Barras"));
    ReportCell bars = ReportCell::picture(PaintCode128(key, 10), 100, 15, true);
    bars.stretch = true;
    form.header().line({bars});
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("b.png"));
    // Rendered at 300 dots per inch so that the narrow bars stay distinct enough for the decoder.
    ASSERT_TRUE(form.pageImage(0, 300).save(png));
    QProcess zbar;
    // With --raw zbarimg prints the decoded data without the name of the symbology before it, so
    // the output can be compared with the key once the line end is trimmed. If the program is not
    // installed the output is empty and the comparison fails.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), png});
    zbar.waitForFinished(30000);
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), QString::fromStdString(key));
    // The length 2 is given explicitly and 200 letters follow, 202 bytes in all. The encoder must
    // report such input by an exception instead of returning a symbol.
    EXPECT_THROW(EncodeCode128(std::string("\xff\xfe", 2).append(200, 'x')), EZvException);
}

namespace {

// Skips the box item of a framed cell, so the position returned is that of the text. The pointer
// goes into the page passed in: the caller must keep the result of layout() in a variable for as
// long as it uses the pointer.
const ReportForm::Placed* placedOf(const ReportForm::Page& page, const QString& text) {
    for (const ReportForm::Placed& p : page)
        if (p.cell.text == text && !p.box) return &p;
    return nullptr;
}

// `rows` lines of one framed field each, under a turned title that runs
// over all of them.
void titledBox(ReportBand& band, const QString& title, int rows) {
    for (int r = 0; r < rows; ++r) {
        ReportCell field = ReportCell::label(QStringLiteral("%1 linha %2").arg(title).arg(r + 1), {10});
        // The fields begin at 10 mm, clear of the title's 8 mm column on the left. With a fixed
        // height of 12 mm, three rows make a box of 36 mm and eight rows one of 96 mm.
        field.left = 10;
        field.frame = true;
        field.height = 12;
        std::vector<ReportCell> cells{field};
        if (r == 0) {
            ReportCell turned = ReportCell::label(title, {8, true}, ReportAlign::Center, false);
            turned.rotated = true;
            turned.width = 8;
            // The title belongs to the first line only but spans all the rows, which is what ties
            // them together: the layout may not break the page between lines that share a spanning
            // cell.
            turned.spanLines = rows;
            cells.insert(cells.begin(), turned);
        }
        band.line(cells);
    }
}

}  // namespace

TEST(ReportFormPages, ATurnedTitleRunsOverItsRowsWhichStayOnOnePage) {
    ReportForm form(QStringLiteral("Caixas"));
    // Filler that uses up page 1 until the 36 mm box still fits and the 96 mm box no longer does.
    // Changing the number of lines or their size moves the break this test depends on.
    for (int i = 0; i < 35; ++i) form.header().text(QStringLiteral("enchimento %1").arg(i), {10});
    titledBox(form.header(), QStringLiteral("PRIMEIRA"), 3);
    titledBox(form.header(), QStringLiteral("SEGUNDA"), 8);
    const std::vector<ReportForm::Page> pages = form.layout();
    ASSERT_EQ(pages.size(), 2u) << "the second box does not fit under the first";
    const ReportForm::Placed* primeira = placedOf(pages[0], QStringLiteral("PRIMEIRA"));
    const ReportForm::Placed* linha1 = placedOf(pages[0], QStringLiteral("PRIMEIRA linha 1"));
    const ReportForm::Placed* linha3 = placedOf(pages[0], QStringLiteral("PRIMEIRA linha 3"));
    ASSERT_TRUE(primeira && linha1 && linha3);
    // The rows are measured by their text and the title by its cell, hence the 0.3 mm offset and
    // the tolerances. From the first row to the end of the third the title is about 36 mm long,
    // well over three times its 8 mm width.
    EXPECT_NEAR(primeira->y, linha1->y - 0.3, 0.5);
    EXPECT_NEAR(primeira->y + primeira->h, linha3->y + 12, 0.8) << "as long as its three rows";
    EXPECT_GT(primeira->h, primeira->w * 3) << "a tall, narrow cell";
    // The eight rows of the second box went together to page 2, title first.
    EXPECT_FALSE(placedOf(pages[0], QStringLiteral("SEGUNDA linha 1")));
    EXPECT_TRUE(placedOf(pages[1], QStringLiteral("SEGUNDA")));
    EXPECT_TRUE(placedOf(pages[1], QStringLiteral("SEGUNDA linha 8")));

    // The title reads upwards in the PDF: its word is taller than wide.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("caixas.pdf"));
    form.exportPdf(pdf);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // The groups are xMin, yMin, xMax and yMax in that order. PRIMEIRA is also the first word of
    // each field in that box, and match() returns only the first hit, so the check counts on the
    // title coming first in pdftotext's output.
    const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">PRIMEIRA</word>)re"));
    const QRegularExpressionMatch m = word.match(html);
    ASSERT_TRUE(m.hasMatch()) << html.left(2000).toStdString();
    EXPECT_GT(m.captured(4).toDouble() - m.captured(2).toDouble(),
              2 * (m.captured(3).toDouble() - m.captured(1).toDouble()));
}

TEST(ReportFormPages, RoomBesidePageOneNarrowsItsBandsOnly) {
    ReportForm form(QStringLiteral("Lateral"), {{297, 210}, {10, 10, 10, 10}});
    // Keeps 30 mm free at the left of page 1, from x = 10 to x = 40. The strip (10 to 30) and the
    // line at 35 are placed in paper coordinates inside that room.
    form.setFirstPageSide(30, 0);
    ReportCell strip = ReportCell::label(QStringLiteral("CANHOTO"), {8}, ReportAlign::Center, false);
    strip.rotated = true;
    strip.frame = true;
    form.addFirstPageFixed(QRectF(10, 10, 20, 190), strip);
    // A framed cell of zero width has no area to enclose and comes out as a single vertical rule,
    // which is counted further down.
    ReportCell corte;
    corte.frame = true;
    form.addFirstPageFixed(QRectF(35, 10, 0, 190), corte);
    for (int i = 1; i <= 60; ++i) {
        ReportCell c = ReportCell::label(QStringLiteral("item %1").arg(i), {10});
        c.left = 100;
        c.width = 50;
        form.addDetail().line({c});
    }
    const std::vector<ReportForm::Page> pages = form.layout();
    ASSERT_GE(pages.size(), 2u);
    const ReportForm::Placed* first = placedOf(pages[0], QStringLiteral("item 1"));
    ASSERT_TRUE(first);
    // 277 mm of band less the 30 kept: cells keep their proportions.
    const double k = 247.0 / 277.0;
    // With k about 0.892 the cell starts at 40 + 89.17 = 129.17 mm and is 44.58 mm wide. On page 2
    // the same cell is back at 10 + 100 = 110 mm and 50 mm wide.
    EXPECT_NEAR(first->x, 10 + 30 + 100 * k, 0.01);
    EXPECT_NEAR(first->w, 50 * k, 0.01);
    const ReportForm::Placed* later = nullptr;
    // Keeps the first item found and ignores the later ones.
    for (const ReportForm::Placed& p : pages[1])
        if (p.cell.text.startsWith(QStringLiteral("item"))) later = later ? later : &p;
    ASSERT_TRUE(later);
    EXPECT_NEAR(later->x, 110, 0.01);
    EXPECT_NEAR(later->w, 50, 0.01);
    EXPECT_TRUE(placedOf(pages[0], QStringLiteral("CANHOTO")));
    EXPECT_FALSE(placedOf(pages[1], QStringLiteral("CANHOTO")));
    int verticais = 0;
    for (const ReportForm::Placed& p : pages[0]) verticais += p.rule && p.h > p.w;
    EXPECT_EQ(verticais, 1) << "the cutting line";
    EXPECT_TRUE(form.textLines().contains(QStringLiteral("CANHOTO")));
}

TEST(ReportFormPages, ThePdfCarriesItsKeywordsAndAuthor) {
    ReportForm form(QStringLiteral("Título com acento"));
    form.header().text(QStringLiteral("texto"));
    form.setPdfInfo(QStringLiteral("Número:12; Destinatário: JOÃO"), QStringLiteral("Zovar"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("info.pdf"));
    form.exportPdf(pdf);
    // The accents and the punctuation must survive the trip through the PDF unchanged. The title
    // is not passed to setPdfInfo: it comes from the name given to the form.
    EXPECT_EQ(test::pdfInfoField(pdf, QStringLiteral("Keywords")),
              QStringLiteral("Número:12; Destinatário: JOÃO"));
    EXPECT_EQ(test::pdfInfoField(pdf, QStringLiteral("Author")), QStringLiteral("Zovar"));
    EXPECT_EQ(test::pdfInfoField(pdf, QStringLiteral("Title")), QStringLiteral("Título com acento"));
    EXPECT_EQ(test::pdfPageCount(pdf), 1);
    EXPECT_TRUE(test::pdfToText(pdf).contains(QStringLiteral("texto")));
    // The same information in the document as bytes.
    EXPECT_TRUE(form.pdfBytes().contains("/Keywords <FEFF"));
}
