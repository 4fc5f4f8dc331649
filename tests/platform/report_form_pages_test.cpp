// Report forms over several pages: page headers and footers, page numbers,
// bands that must begin a page, chained forms in one job, framed cells and
// Code 128 bar codes.
#include <QImage>
#include <QProcess>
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
    ReportForm form(QStringLiteral("Paginas"));
    form.firstPageHeader().text(QStringLiteral("CABECALHO PRIMEIRA"));
    form.pageHeader().text(QStringLiteral("CABECALHO SEGUINTES"));
    form.pageHeader().text(QStringLiteral("folha {pagina} de {paginas}"));
    form.firstPageFooter().text(QStringLiteral("RODAPE PRIMEIRA"));
    for (int i = 1; i <= details; ++i) form.addDetail().text(QStringLiteral("Linha %1").arg(i), {10});
    return form;
}

QStringList texts(const ReportForm::Page& page) {
    QStringList out;
    for (const ReportForm::Placed& p : page) out << p.cell.text;
    return out;
}

double yOf(const ReportForm::Page& page, const QString& text) {
    for (const ReportForm::Placed& p : page)
        if (p.cell.text == text) return p.y;
    return -1;
}

}  // namespace

TEST(ReportFormPages, HeadersAndFootersRepeatWithPageNumbers) {
    // With the report fonts pinned, the layout alone decides the breaks.
    const std::vector<ReportForm::Page> pages = paged(160).layout();
    ASSERT_EQ(pages.size(), 3u);
    const QString count = QString::number(pages.size());
    EXPECT_TRUE(texts(pages[0]).contains(QStringLiteral("CABECALHO PRIMEIRA")));
    EXPECT_FALSE(texts(pages[0]).contains(QStringLiteral("CABECALHO SEGUINTES")));
    EXPECT_TRUE(texts(pages[0]).contains(QStringLiteral("RODAPE PRIMEIRA")));
    for (std::size_t i = 1; i < pages.size(); ++i) {
        EXPECT_TRUE(texts(pages[i]).contains(QStringLiteral("CABECALHO SEGUINTES")));
        EXPECT_TRUE(texts(pages[i]).contains(QStringLiteral("folha %1 de %2").arg(i + 1).arg(count)));
        EXPECT_FALSE(texts(pages[i]).contains(QStringLiteral("RODAPE PRIMEIRA")));
    }
    // The footer sits at the bottom of page 1, below every detail.
    const double rodape = yOf(pages[0], QStringLiteral("RODAPE PRIMEIRA"));
    EXPECT_GT(rodape, 270);
    for (const ReportForm::Placed& p : pages[0]) {
        if (p.cell.text.startsWith(QStringLiteral("Linha"))) {
            EXPECT_LT(p.y, rodape);
        }
    }
}

TEST(ReportFormPages, ABandCanBeginAPageOfItsOwn) {
    ReportForm form = paged(2);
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
    job.chain(paged(2));
    EXPECT_EQ(job.pageCount(), first + 1);
    const std::vector<ReportForm::Page> pages = job.layout();
    EXPECT_TRUE(texts(pages.back()).contains(QStringLiteral("CABECALHO PRIMEIRA")));
    EXPECT_TRUE(job.textLines().contains(QStringLiteral("Linha 2")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.pdf"));
    job.exportPdf(path);
    EXPECT_TRUE(test::pdfInfo(path).contains(QStringLiteral("Pages:           %1").arg(first + 1)));
}

TEST(ReportFormPages, FramedCellsAreBoxesAsTallAsTheirLine) {
    ReportForm form(QStringLiteral("Caixas"));
    ReportCell a = ReportCell::label(QStringLiteral("curta"));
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
    ASSERT_TRUE(form.pageImage(0, 300).save(png));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), png});
    zbar.waitForFinished(30000);
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), QString::fromStdString(key));
    EXPECT_THROW(EncodeCode128(std::string("\xff\xfe", 2) + std::string(200, 'x')), EZvException);
}
