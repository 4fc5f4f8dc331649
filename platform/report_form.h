// Report forms: printed slips and reports laid out as bands of text lines on
// a page of a given paper size (roll paper for the counter printer, A4 for
// documents), exported to PDF or printed on a named printer without a print
// dialog.
//
//   zv::ReportForm slip(QStringLiteral("Sangria"), {{74, 400}, {1, 3, 1, 0}});
//   slip.header()
//       .text(QStringLiteral("Sangria / Retiradas"), {10, true})
//       .labelled(QStringLiteral("Valor:"), QStringLiteral("50,00"))
//       .rule();
//   slip.exportPdf(path);                  // throws ReportError
//   zv::printReport(slip);                 // on the current report printer
//
// Bands: the header is printed once at the top, then one detail band per
// data row in the order added, then the summary. A page header band heads
// every page and a page footer band closes every page at its bottom; each
// can have a form of its own for page 1 (firstPageHeader/firstPageFooter).
// The texts kPageNumber and kPageCount inside a cell become the page's
// number and the number of pages of the form. A band is a list of lines;
// a line holds one or more cells side by side and is as tall as its tallest
// cell. A band that does not fit on what is left of a page starts a new page.
// Lengths are millimetres from the band's left edge (inside the margins);
// font sizes are points.
//
// Besides text, a cell can hold a picture (a logo, a QR code) or a column of
// cells of its own (texts stacked beside a picture):
//
//   ReportCell qr = ReportCell::picture(zv::PaintQRCode(text), 36, 36, true);
//   ReportCell side;
//   side.left = 38;
//   side.stack = {ReportCell::label("CONSUMIDOR", {8, true}), ReportCell::label(name)};
//   form.addDetail().line({qr, side});
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"

class QIODevice;
class QPagedPaintDevice;

namespace zv {

// A report that could not be exported or printed; Portuguese message.
class ReportError : public EZvException {
public:
    using EZvException::EZvException;
};

// The families reports are printed in. They are installed with the program
// (Debian's fonts-liberation2, see scripts/install-deps.sh) and have the
// widths of Arial, Times New Roman and Courier New, so a report breaks its
// lines and pages alike on every machine.
inline const QString kReportSans = QStringLiteral("Liberation Sans");
inline const QString kReportSerif = QStringLiteral("Liberation Serif");
inline const QString kReportMono = QStringLiteral("Liberation Mono");

// The family a report prints a requested family in: one of the three above.
// The office names map to their twin of the same widths ("Arial" and
// "Helvetica" to kReportSans, "Times New Roman" and "Times" to kReportSerif,
// "Courier New" and "Courier" to kReportMono; case is ignored); any other
// name, and none, prints in kReportSans, never in whatever else the machine
// may have installed.
QString reportFontFamily(const QString& requested);

struct ReportFont {
    double size = 8;  // points
    bool bold = false;
    bool italic = false;
    QString family = QString();  // empty: the page's font family (see reportFontFamily)
};

enum class ReportAlign { Left, Center, Right };

struct ReportCell {
    QString text;
    double left = 0;   // mm from the band's left edge; below 0: right after the previous cell
    double width = 0;  // mm; 0: to the band's right edge
    ReportAlign align = ReportAlign::Left;
    ReportFont font;
    bool wrap = false;  // breaks into as many lines as the text needs (memos)
    QColor color = Qt::black;
    // A picture in place of text: drawn inside the cell (width x height mm;
    // height 0: as tall as the picture is at the cell's width), as large as
    // fits with its proportions kept, aligned by `align`, centred vertically.
    QImage image;
    // mm; the least height of the cell (a picture's box).
    double height = 0;
    // The picture is painted pixel by pixel as filled squares, so that QR
    // and bar codes keep sharp edges at any resolution.
    bool sharp = false;
    // A column of cells inside this one, one below the other, laid out in
    // this cell's width (their left and width are relative to it).
    std::vector<ReportCell> stack;
    // A box drawn around the cell, as tall as its line (its contents kept a
    // little inside), and a fill behind it (none when invalid).
    bool frame = false;
    QColor background;
    // A picture drawn over the whole box, proportions not kept (bar codes,
    // a stretched logo).
    bool stretch = false;
    // A picture drawn at its own size (its dots per metre, 96 per inch when
    // it has none) from the box's top left corner, cut at the box's edges.
    bool naturalSize = false;
    // The text turned a quarter turn to read upwards (a title at the left of
    // a box, the texts of a receipt strip): the cell's width is its
    // thickness and its text runs along the line's height, centred or
    // aligned by `align` (Left: from the bottom), in a smaller font when it
    // would not fit. It runs down over `spanLines` lines of its band (the
    // rows of its box), which are then kept on one page.
    bool rotated = false;
    int spanLines = 1;

    static ReportCell label(const QString& text, ReportFont font = {}, ReportAlign align = ReportAlign::Left,
                            bool wrap = true);
    static ReportCell picture(const QImage& image, double widthMm, double heightMm, bool sharp = false,
                              ReportAlign align = ReportAlign::Center);
};

class ReportBand {
public:
    struct Line {
        std::vector<ReportCell> cells;
        bool rule = false;  // a horizontal line across the band
        double space = 0;   // mm of blank (with no cells)
    };

    // One line of cells side by side.
    ReportBand& line(std::vector<ReportCell> cells);
    // One cell across the band.
    ReportBand& text(const QString& text, ReportFont font = {}, ReportAlign align = ReportAlign::Left);
    // A bold label and its value right after it ("Data:" 14/03/2025 10:00).
    ReportBand& labelled(const QString& label, const QString& value, ReportFont valueFont = {},
                         ReportFont labelFont = {8, true});
    // Text that wraps and makes the band grow with it.
    ReportBand& memo(const QString& text, ReportFont font = {});
    // A horizontal line across the band.
    ReportBand& rule();
    ReportBand& space(double mm);

    const std::vector<Line>& lines() const { return lines_; }
    std::vector<Line>& lines() { return lines_; }
    bool isEmpty() const { return lines_.empty(); }

    // The band begins a new page even when it would fit on this one.
    bool startsNewPage = false;

private:
    std::vector<Line> lines_;
};

struct PageSetup {
    QSizeF paperMm{210, 297};             // width, height
    QMarginsF marginsMm{10, 10, 10, 10};  // left, top, right, bottom
    double innerMarginMm = 0;             // further space inside the margins, on every side
    QString fontFamily = kReportSans;     // see reportFontFamily
    // Roll paper with no page breaks: one page, as tall as its content
    // (paperMm's height is then not used).
    bool continuous = false;
};

class ReportForm {
public:
    explicit ReportForm(QString name = {}, PageSetup page = {});

    const QString& name() const { return name_; }
    const PageSetup& page() const { return page_; }

    static constexpr const char* kPageNumber = "{pagina}";
    static constexpr const char* kPageCount = "{paginas}";

    ReportBand& header() { return header_; }
    ReportBand& pageHeader() { return pageHeader_; }
    ReportBand& firstPageHeader() { return firstPageHeader_; }
    ReportBand& pageFooter() { return pageFooter_; }
    ReportBand& firstPageFooter() { return firstPageFooter_; }
    ReportBand& addDetail();
    ReportBand& summary() { return summary_; }
    const ReportBand& header() const { return header_; }
    const std::vector<ReportBand>& details() const { return details_; }
    const ReportBand& summary() const { return summary_; }

    // The width between the margins, in mm.
    double bandWidthMm() const;
    // The paper the form is printed on: paperMm, or for continuous paper the
    // page width and the height of the content with its margins.
    QSizeF paperSizeMm() const;
    // Width in mm of a text written on one line in a font of the form.
    double textWidthMm(const ReportFont& font, const QString& text) const;

    // Another form printed after this one in the same job, with its own page
    // size and page numbers starting at 1 (a job of several documents).
    void chain(ReportForm next);
    const std::vector<ReportForm>& chained() const { return chained_; }

    // Room kept free beside the bands on page 1 only (a receipt strip at the
    // side of a landscape page), in mm at the left and at the right: the
    // bands of page 1 are narrowed into what is left, their cells keeping
    // their proportions; the later pages have the whole width.
    void setFirstPageSide(double leftMm, double rightMm);
    double firstPageLeftMm() const { return firstPageSide_.first; }
    double firstPageRightMm() const { return firstPageSide_.second; }
    // A cell drawn on page 1 at a place of its own outside the flow of the
    // bands (a frame, a text, rotated or not, a picture); `rectMm` from the
    // paper's top left corner. A frame with no width is a vertical line.
    void addFirstPageFixed(const QRectF& rectMm, ReportCell cell);

    // The document information of the PDF besides its title (the form's
    // name): its keywords and author.
    void setPdfInfo(const QString& keywords, const QString& author = {});
    const QString& pdfKeywords() const { return pdfKeywords_; }

    // A picture drawn behind the contents of every page, centred across the
    // paper, sizeMm large, its top topMm from the paper's top on page 1 and
    // laterTopMm on the other pages (below 0: centred on the page).
    void setWatermark(const QImage& image, QSizeF sizeMm, double topMm = -1, double laterTopMm = -1);

    // Copies to print (1 by default; values below 1 print one).
    int copies() const { return copies_; }
    void setCopies(int copies) { copies_ = copies; }
    // Printed on one side of the sheet even on a duplex printer.
    bool simplex() const { return simplex_; }
    void setSimplex(bool simplex) { simplex_ = simplex; }

    // Every line's texts, in printing order, the cells of a line joined by a
    // blank and a memo's lines kept apart (for logs and checks).
    QStringList textLines() const;

    // Number of pages the form takes, chained forms included.
    int pageCount() const;
    // Height in mm from the top of the last page to the end of its content
    // (previews show no more of the paper than that).
    double usedHeightOfLastPageMm() const;

    // Paints the form on a paged device (a PDF writer, a printer) set to the
    // form's paper, one page after the other. False when the device could
    // not be painted on.
    bool render(QPagedPaintDevice& device) const;
    // One page as a picture at `dpi`; the last page only as tall as its
    // content when `cropLast` (for previews).
    QImage pageImage(int page, double dpi, bool cropLast = true) const;
    // Writes the form as a PDF file (the folder must exist; a file of that
    // name is replaced, and only once the whole PDF is written). Throws
    // ReportError.
    void exportPdf(const QString& path) const;
    // The PDF itself (for a stream or an attachment). Throws ReportError.
    QByteArray pdfBytes() const;

    // A piece of the laid-out form: a cell's text or a rule, in mm from the
    // paper's top left corner.
    struct Placed {
        double x = 0, y = 0, w = 0, h = 0;
        ReportCell cell;  // a stacked cell is placed on its own, without its stack
        bool rule = false;
        bool box = false;  // the frame or fill of a cell (cell.frame, cell.background)
    };
    using Page = std::vector<Placed>;
    std::vector<Page> layout() const;

private:
    void writePdf(QIODevice& device) const;
    QByteArray pdfWithInfo() const;
    std::vector<Page> ownLayout() const;

    QString name_;
    PageSetup page_;
    int copies_ = 1;
    bool simplex_ = false;
    ReportBand header_;
    std::vector<ReportBand> details_;
    ReportBand summary_;
    ReportBand pageHeader_, firstPageHeader_, pageFooter_, firstPageFooter_;
    std::vector<ReportForm> chained_;
    std::pair<double, double> firstPageSide_{0, 0};
    struct Fixed {
        QRectF rectMm;
        ReportCell cell;
    };
    std::vector<Fixed> firstPageFixed_;
    QString pdfKeywords_, pdfAuthor_;
    struct Watermark {
        QImage image;
        QSizeF sizeMm;
        double topMm = -1, laterTopMm = -1;
    } watermark_;
};

// Where printed reports go: the system's printers, or a stand-in in tests.
class ReportPrinter {
public:
    virtual ~ReportPrinter() = default;
    // Names of the installed printers and the default one ("" when none).
    virtual QStringList printerNames() = 0;
    virtual QString defaultPrinter() = 0;
    // Prints the form on the printer `name` ("" = the default printer)
    // without a dialog. Throws ReportError.
    virtual void print(const ReportForm& form, const QString& name) = 0;
    // Shows the form in a modal preview window.
    virtual void preview(const ReportForm& form) = 0;
};

// Installs `printer` (not owned) and returns the previous one; nullptr puts
// the system's printers back.
ReportPrinter* setReportPrinter(ReportPrinter* printer);
ReportPrinter& reportPrinter();

// The printer report forms print on, chosen by name (a station file's
// printer): a name that no installed printer has (compared without regard
// to case), and an empty one, select the default printer, never the one a
// print before chose. Blanks around the name are ignored.
void selectReportPrinter(const QString& name);
// The selected printer's name; "" = the default printer.
QString currentReportPrinter();
// Prints on the selected printer. Throws ReportError.
void printReport(const ReportForm& form);
void previewReport(const ReportForm& form);

}  // namespace zv
