/*
 * Lays out a form made of bands of cells into pages of placed items, measured in millimetres, and
 * paints those items on a printer, a PDF or an image. ownLayout() measures lines, breaks pages and
 * fixes positions for one form, and layout() appends the pages of the chained forms after it.
 * paintPage() then only scales millimetres to device pixels, so page breaks do not depend on the
 * output. Nothing of a layout is kept between calls: page count, paper size, images and printing
 * each compute it again from the bands. Printing and preview go through one installed printer
 * object and one selected printer name, both shared by the whole program.
 */
#include "platform/report_form.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/dialogs.h"

namespace zv {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kMeasureDpi = 1200;  // fonts are measured at this resolution, then kept in mm
constexpr double kCellGapMm = 1.0;    // between a label and the value that follows it
// Height a rule takes in the flow of lines; the stroke itself is only kRuleWidthMm thick and runs
// through the middle, which leaves about half a millimetre free on either side.
constexpr double kRuleHeightMm = 1.2;
constexpr double kRuleWidthMm = 0.2;
constexpr int kPdfDpi = 600;
// Taken in full at the left and right of the contents, but split in halves above and below them.
constexpr double kFramePaddingMm = 0.6;  // between a framed cell's box and its contents

// A font without a family of its own takes the page's. Layout and painting both build their fonts
// here, so a change made in only one of them would let the text drift from its measured place.
QFont fontOf(const QString& pageFamily, const ReportFont& f) {
    QFont font(reportFontFamily(f.family.isEmpty() ? pageFamily : f.family));
    // Unhinted outlines: the widths are the font's own, whatever hinting the
    // machine's font settings ask for.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

// Measures texts in mm.
class Measure {
public:
    // The tiny image is never painted on. It only carries the resolution that QFontMetricsF reads
    // from its paint device: 1200 dpi is 47244 dots per metre.
    explicit Measure(QString family) : family_(std::move(family)), device_(8, 8, QImage::Format_Mono) {
        const int dpm = static_cast<int>(std::lround(kMeasureDpi / kMmPerInch * 1000));
        device_.setDotsPerMeterX(dpm);
        device_.setDotsPerMeterY(dpm);
    }

    double lineHeight(const ReportFont& f) const { return toMm(metrics(f).lineSpacing()); }
    double width(const ReportFont& f, const QString& text) const {
        return toMm(metrics(f).horizontalAdvance(text));
    }
    // Height of `text` broken into lines `widthMm` wide.
    double wrappedHeight(const ReportFont& f, const QString& text, double widthMm) const {
        // An empty text still takes one line, so a blank memo keeps its row instead of collapsing
        // to nothing.
        if (text.isEmpty()) return lineHeight(f);
        // The width goes from millimetres to measuring pixels (25.4 mm gives 1200) and the height
        // is practically unlimited, so the returned rectangle shows how tall the wrapped text
        // wants to be.
        const QRectF r = metrics(f).boundingRect(QRectF(0, 0, widthMm / kMmPerInch * kMeasureDpi, 1e9),
                                                 Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        return std::max(toMm(r.height()), lineHeight(f));
    }

private:
    QFontMetricsF metrics(const ReportFont& f) const { return QFontMetricsF(fontOf(family_, f), &device_); }
    static double toMm(double px) { return px / kMeasureDpi * kMmPerInch; }

    QString family_;
    QImage device_;
};

// Without wrap the text is drawn as a single line and a line break in it counts as a blank. This
// matches placeCell(), which gives such a cell the height of one line.
int flagsOf(const ReportCell& cell) {
    int flags = Qt::AlignTop;
    switch (cell.align) {
        case ReportAlign::Left:
            flags |= Qt::AlignLeft;
            break;
        case ReportAlign::Center:
            flags |= Qt::AlignHCenter;
            break;
        case ReportAlign::Right:
            flags |= Qt::AlignRight;
            break;
    }
    flags |= cell.wrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    return flags;
}

// The dark pixels of a picture as filled rectangles of sx x sy, the
// neighbours on a row joined into one (sharp QR modules and bars).
void paintDarkRuns(QPainter& painter, const QImage& image, QPointF origin, double sx, double sy) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Smoothed edges would put grey between the modules; the bars must end hard for a scanner.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int y = 0; y < image.height(); ++y) {
        for (int x0 = 0; x0 < image.width();) {
            // A grey of 128 or more is paper, anything below is ink; no intermediate tone is
            // painted.
            if (qGray(image.pixel(x0, y)) >= 128) {
                ++x0;
                continue;
            }
            // x1 ends one past the last dark pixel. With pixels 3 to 5 dark and sx 0.5, x1 is 6
            // and the rectangle starts 1.5 from the origin and is 1.5 wide. One rectangle for the
            // run avoids hairline gaps between neighbouring pixels.
            int x1 = x0;
            while (x1 < image.width() && qGray(image.pixel(x1, y)) < 128) ++x1;
            painter.drawRect(QRectF(origin.x() + x0 * sx, origin.y() + y * sy, (x1 - x0) * sx, sy));
            x0 = x1;
        }
    }
    painter.restore();
}

// A picture as large as fits in the box with its proportions kept, aligned
// by the cell, centred vertically.
void paintPicture(QPainter& painter, const QRectF& box, const ReportCell& cell) {
    // The cases exclude each other in this order: stretch wins over naturalSize, and only a
    // picture with neither is fitted with its proportions kept and follows the cell's alignment.
    const QImage& image = cell.image;
    // The two axes are scaled apart, so a bar code one pixel high still fills the height of its
    // box.
    if (cell.stretch && cell.sharp) {  // bar codes: the picture over the whole box
        paintDarkRuns(painter, image, box.topLeft(), box.width() / image.width(),
                      box.height() / image.height());
        return;
    }
    if (cell.stretch) {
        painter.drawImage(box, image);
        return;
    }
    if (cell.naturalSize) {
        // Its own size on the device, from the box's corner, cut at its edges.
        const double dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 96 / 0.0254;
        const double dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 96 / 0.0254;
        const double devX = painter.device()->logicalDpiX() / 0.0254,
                     devY = painter.device()->logicalDpiY() / 0.0254;
        // Pixels become metres by the picture's resolution and then device pixels. A picture 96
        // pixels wide without a resolution counts as 96 dpi, so it is one inch: 600 pixels on a
        // 600 dpi device.
        const QSizeF size(image.width() / dpmX * devX, image.height() / dpmY * devY);
        painter.save();
        // Intersecting keeps a clip already set on the painter; the picture is cut at the box
        // rather than shrunk to it.
        painter.setClipRect(box, Qt::IntersectClip);
        painter.drawImage(QRectF(box.topLeft(), size), image);
        painter.restore();
        return;
    }
    // The tighter side decides. A 200 x 100 picture in a 100 x 100 box gets min(0.5, 1) = 0.5,
    // becomes 100 x 50 and is moved down by 25 to sit in the middle.
    const double scale = std::min(box.width() / image.width(), box.height() / image.height());
    // A box without width or height has nothing to show.
    if (scale <= 0) return;
    const QSizeF size(image.width() * scale, image.height() * scale);
    double x = box.left();
    if (cell.align == ReportAlign::Center) x += (box.width() - size.width()) / 2;
    if (cell.align == ReportAlign::Right) x += box.width() - size.width();
    const QRectF target(QPointF(x, box.top() + (box.height() - size.height()) / 2), size);
    if (!cell.sharp) {
        painter.drawImage(target, image);
        return;
    }
    paintDarkRuns(painter, image, target.topLeft(), scale, scale);
}

// A text turned to read upwards inside `box`: along the box's height,
// across its width; the font made smaller until the longest line fits.
void paintRotated(QPainter& painter, const QRectF& box, const QString& family, const ReportCell& cell) {
    QFont font = fontOf(family, cell.font);
    const QStringList lines = cell.text.split(QLatin1Char('\n'));
    // Measured on the device being painted, with the directions swapped: the text's length has to
    // fit the box's height, and its stacked lines the box's width. The lines may exceed that width
    // by 5 percent before the font is made smaller.
    auto fits = [&] {
        const QFontMetricsF m(font, painter.device());
        double longest = 0;
        for (const QString& l : lines) longest = std::max(longest, m.horizontalAdvance(l));
        return longest <= box.height() && m.lineSpacing() * lines.size() <= box.width() * 1.05;
    };
    while (!fits() && font.pointSizeF() > 3) font.setPointSizeF(font.pointSizeF() - 0.5);
    painter.save();
    // With the origin in the bottom left corner and a turn of -90 degrees, the text's x axis runs
    // up the page and its y axis to the right. The rectangle from (0, 0), as long as the box is
    // tall, therefore covers the box exactly.
    painter.translate(box.left(), box.bottom());
    painter.rotate(-90);
    painter.setPen(cell.color);
    painter.setFont(font);
    int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    // Seen on the page, left means the text starts at the bottom of the box and right means it
    // ends at the top.
    flags |= cell.align == ReportAlign::Left    ? Qt::AlignLeft
             : cell.align == ReportAlign::Right ? Qt::AlignRight
                                                : Qt::AlignHCenter;
    // Drawn without TextSingleLine, so a line break in the text starts a new line, as the size
    // check above counted them.
    painter.drawText(QRectF(0, 0, box.height(), box.width()), flags & ~Qt::TextSingleLine, cell.text);
    painter.restore();
}

// Paints one page; `pxPerMm` converts the layout's millimetres.
void paintPage(QPainter& painter, const ReportForm::Page& page, const QString& family, double pxPerMmX,
               double pxPerMmY) {
    // The order of the page's items is the order of painting, and a later one covers an earlier
    // one. The layout relies on this when it puts the watermark and the boxes ahead of the texts.
    for (const ReportForm::Placed& p : page) {
        const QRectF r(p.x * pxPerMmX, p.y * pxPerMmY, p.w * pxPerMmX, p.h * pxPerMmY);
        // A box carries only the background and the frame; the cell's contents are a separate
        // item. The background is filled first so that it does not cover the inner half of the
        // frame's stroke.
        if (p.box) {
            if (p.cell.background.isValid()) painter.fillRect(r, p.cell.background);
            if (p.cell.frame) {
                QPen pen(Qt::black);
                pen.setWidthF(kRuleWidthMm * pxPerMmY);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
            }
            continue;
        }
        if (p.rule) {
            QPen pen(Qt::black);
            pen.setWidthF(kRuleWidthMm * pxPerMmY);
            painter.setPen(pen);
            // The shape alone tells the direction. A band's rule is wide and 1.2 mm tall, so it is
            // horizontal; a fixed rule has width 0 and is drawn vertically.
            if (p.h > p.w) {  // a vertical line
                const double x = r.center().x();
                painter.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
                continue;
            }
            const double y = r.center().y();
            painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
            continue;
        }
        if (!p.cell.image.isNull()) {
            paintPicture(painter, r, p.cell);
            continue;
        }
        if (p.cell.rotated) {
            paintRotated(painter, r, family, p.cell);
            continue;
        }
        painter.setPen(p.cell.color);
        painter.setFont(fontOf(family, p.cell.font));
        painter.drawText(r, flagsOf(p.cell), p.cell.text);
    }
}

// An exact match keeps the size in millimetres as given, where a looser policy could turn it into
// a near standard size. On continuous paper the size comes from a full layout of the form.
QPageSize pageSizeOf(const ReportForm& form) {
    return QPageSize(form.paperSizeMm(), QPageSize::Millimeter, form.name(), QPageSize::ExactMatch);
}

// Lays out one cell `w` mm wide at x (mm from the paper's left edge) and
// `dy` below the line's top; its stacked cells go one below the other. The
// cell's height.
double placeCell(const Measure& measure, const ReportCell& c, double x, double w, double dy,
                 std::vector<ReportForm::Placed>& out) {
    // A cell with a stack is only a container: its own text and picture are not placed. The height
    // reached so far is added to dy, so each stacked cell begins where the one above it ended,
    // however tall that one became.
    if (!c.stack.empty()) {
        double h = 0;
        for (const ReportCell& s : c.stack) {
            // The "right after the previous cell" mark (a negative left) has no meaning inside a
            // stack and counts as 0. A stacked cell without a width runs to the container's right
            // edge.
            const double sx = std::max(s.left, 0.0);
            const double sw = s.width > 0 ? s.width : std::max(w - sx, 0.0);
            h += placeCell(measure, s, x + sx, sw, dy + h, out);
        }
        return std::max(h, c.height);
    }
    ReportForm::Placed p;
    p.cell = c;
    p.x = x;
    // Still an offset inside the line; the line's place on the page is added when putLine() puts
    // it there.
    p.y = dy;
    p.w = w;
    // The choice of height: a rotated cell and a blank take their own height. A picture without
    // one keeps its proportions, so 200 x 100 pixels at 40 mm wide gives 20 mm. Text is measured,
    // wrapped to the cell's width if asked for.
    if (c.rotated)
        p.h = c.height;  // as tall as its line, once the line is measured
    else if (c.image.isNull() && c.text.isEmpty() && c.height > 0)
        p.h = c.height;  // a blank of its own height
    else if (!c.image.isNull())
        p.h = c.height > 0 ? c.height : w * c.image.height() / std::max(c.image.width(), 1);
    else
        p.h = c.wrap ? measure.wrappedHeight(c.font, c.text, w) : measure.lineHeight(c.font);
    // For text the cell's height is a minimum: a longer text makes the line grow instead of being
    // cut.
    p.h = std::max(p.h, c.height);
    out.push_back(p);
    return p.h;
}

// A cell narrowed by `k` (its place and width, and those of its stack).
ReportCell narrowed(const ReportCell& c, double k) {
    // A left of 0 or below stays as it is, because a negative one is a mark and not a distance. A
    // width of 0 remains 0 and goes on meaning "the rest of the line". Heights and fonts are not
    // scaled, so a narrowed text may wrap into more lines.
    ReportCell r = c;
    if (r.left > 0) r.left *= k;
    r.width *= k;
    for (ReportCell& s : r.stack) s = narrowed(s, k);
    return r;
}

// The lines a rotated cell of `line` runs over (1 when it has none).
int spanOf(const ReportBand::Line& line) {
    // Looks only at the line's own cells; a rotated cell inside a stack does not count.
    int span = 1;
    for (const ReportCell& c : line.cells)
        if (c.rotated) span = std::max(span, c.spanLines);
    return span;
}

// The PDF's document information with keywords and an author added, as an
// update appended to the file (a new information object, a cross-reference
// section for it and a trailer pointing back to the first one). The PDF is
// returned unchanged when its trailer is not the plain kind this adds to.
QByteArray withPdfInfo(const QByteArray& pdf, const QString& keywords, const QString& author) {
    // Writes a PDF hexadecimal string in UTF-16, high byte first, opened by the mark FE FF: "A"
    // gives <FEFF0041>. Accents survive, and parentheses or backslashes need no escaping.
    auto hex = [](const QString& text) {
        QByteArray utf16("\xFE\xFF", 2);
        for (QChar ch : text) {
            utf16.append(static_cast<char>(ch.unicode() >> 8));
            utf16.append(static_cast<char>(ch.unicode() & 0xFF));
        }
        return "<" + utf16.toHex().toUpper() + ">";
    };
    // The last trailer and startxref are the ones in force, since an update is added at the end of
    // a PDF.
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const qsizetype startxrefAt = pdf.lastIndexOf("startxref");
    if (trailerAt < 0 || startxrefAt < trailerAt) return pdf;
    // Latin-1 maps each byte to one character, so binary bytes cannot upset the search.
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startxrefAt - trailerAt));
    const QString tail = QString::fromLatin1(pdf.mid(startxrefAt));
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailer);
    const QRegularExpressionMatch root =
        QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(trailer);
    const QRegularExpressionMatch info =
        QRegularExpression(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R")).match(trailer);
    const QRegularExpressionMatch prev =
        QRegularExpression(QStringLiteral("startxref\\s+(\\d+)")).match(tail);
    // All four values go into the new trailer; without any one of them the update cannot be
    // written, and the PDF stays as it came.
    if (!size.hasMatch() || !root.hasMatch() || !info.hasMatch() || !prev.hasMatch()) return pdf;
    // The information object as it is, to keep its entries.
    const QByteArray header = "\n" + info.captured(1).toLatin1() + " 0 obj";
    // The line break at the front of the header makes the number match whole: a search for object
    // 1 does not stop at "11 0 obj".
    const qsizetype objAt = pdf.indexOf(header);
    const qsizetype open = objAt < 0 ? -1 : pdf.indexOf("<<", objAt);
    const qsizetype end = objAt < 0 ? -1 : pdf.indexOf("endobj", objAt);
    // Searched backwards from endobj, so the dictionary's own closing marks are found and not an
    // inner pair.
    const qsizetype close = end < 0 ? -1 : pdf.lastIndexOf(">>", end);
    if (open < 0 || close < open) return pdf;
    QByteArray entries = pdf.mid(open + 2, close - open - 2);
    if (!keywords.isEmpty()) entries += "\n/Keywords " + hex(keywords);
    if (!author.isEmpty()) entries += "\n/Author " + hex(author);
    QByteArray out = pdf;
    if (!out.endsWith('\n')) out += '\n';
    // The cross-reference entry needs the object's distance in bytes from the start of the file,
    // so it is taken just before the object is appended, after the possible line break.
    const qsizetype objectAt = out.size();
    out += info.captured(1).toLatin1() + " 0 obj\n<<" + entries + "\n>>\nendobj\n";
    const qsizetype xrefAt = out.size();
    // The section describes one object under its old number, and this newer entry replaces the
    // first. Each entry must be exactly 20 bytes: ten digits, a blank, five digits, a blank, "n",
    // a blank and the line feed.
    out += "xref\n" + info.captured(1).toLatin1() + " 1\n" +
           QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    // Size stays the same because no new object number is used. Prev leads to the former
    // cross-reference section, where the file's other objects are still found.
    out += "trailer\n<< /Size " + size.captured(1).toLatin1() + " /Root " + root.captured(1).toLatin1() +
           " /Info " + info.captured(1).toLatin1() + " 0 R /Prev " + prev.captured(1).toLatin1() + " >>\n";
    out += "startxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

// The system's printers.
class SystemPrinter : public ReportPrinter {
public:
    QStringList printerNames() override { return QPrinterInfo::availablePrinterNames(); }
    QString defaultPrinter() override { return QPrinterInfo::defaultPrinterName(); }

    void print(const ReportForm& form, const QString& name) override {
        // An empty name means the system's default printer. The two errors that follow tell a
        // system with printers but no default from one with no printer at all.
        const QString target = name.isEmpty() ? defaultPrinter() : name;
        if (target.isEmpty() && !printerNames().isEmpty())
            throw ReportError("Nenhuma impressora padrão definida para imprimir \"" + form.name().toStdString() +
                              "\": indique a impressora principal do posto (Impressora.txt) ou defina uma "
                              "impressora padrão no sistema.");
        if (target.isEmpty())
            throw ReportError("Nenhuma impressora instalada para imprimir \"" + form.name().toStdString() +
                              "\".");
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(target);
        // A printer object that is not in native format would write a PDF instead of driving the
        // printer, so this must be checked before the job starts.
        if (!printer.isValid() || printer.outputFormat() != QPrinter::NativeFormat)
            throw ReportError("A impressora \"" + target.toStdString() + "\" não está disponível.");
        printer.setDocName(form.name());
        printer.setCopyCount(std::max(form.copies(), 1));
        if (form.simplex()) printer.setDuplex(QPrinter::DuplexNone);
        // The layout counts from the corner of the paper and has the margins already in it. The
        // printer must therefore add none, or everything would be shifted by them twice.
        printer.setFullPage(true);
        printer.setPageSize(pageSizeOf(form));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        if (!form.render(printer))
            throw ReportError("Não foi possível imprimir \"" + form.name().toStdString() +
                              "\" na impressora \"" + target.toStdString() + "\".");
    }

    void preview(const ReportForm& form) override {
        QDialog dialog(QApplication::activeWindow());
        dialog.setWindowTitle(form.name());
        dialog.resize(520, 700);
        // The widgets are created with a parent and die with the dialog, which lives on the stack
        // until exec() returns.
        auto* layout = new QVBoxLayout(&dialog);
        auto* scroll = new QScrollArea(&dialog);
        auto* pages = new QWidget(scroll);
        auto* column = new QVBoxLayout(pages);
        for (int i = 0; i < form.pageCount(); ++i) {
            auto* label = new QLabel(pages);
            // At 110 dpi an A4 page is 910 pixels wide, more than the dialog at its first size,
            // hence the scroll area.
            label->setPixmap(QPixmap::fromImage(form.pageImage(i, 110)));
            label->setStyleSheet(QStringLiteral("background: white; border: 1px solid #888;"));
            column->addWidget(label, 0, Qt::AlignHCenter);
        }
        scroll->setWidget(pages);
        scroll->setWidgetResizable(true);
        layout->addWidget(scroll);
        auto* buttons = new QDialogButtonBox(&dialog);
        // From the preview the form prints on the selected printer or goes to a PDF file.
        QPushButton* print = buttons->addButton(QStringLiteral("Imprimir"), QDialogButtonBox::ActionRole);
        QPushButton* pdf = buttons->addButton(QStringLiteral("Salvar PDF"), QDialogButtonBox::ActionRole);
        for (QPushButton* b : {print, pdf}) b->setMinimumHeight(48);
        // The form is captured by reference, which holds because exec() does not return before the
        // dialog is closed. The error is shown here since an exception must not leave a slot
        // through Qt's event loop.
        QObject::connect(print, &QPushButton::clicked, &dialog, [&form] {
            try {
                // Goes through the installed printer and the selected name, which need not be this
                // object.
                printReport(form);
            } catch (const ReportError& e) {
                dialogs::error(QString::fromStdString(e.Message()));
            }
        });
        QObject::connect(pdf, &QPushButton::clicked, &dialog, [&dialog, &form] {
            const QString path = QFileDialog::getSaveFileName(&dialog, QStringLiteral("Salvar PDF"),
                                                              form.name() + QStringLiteral(".pdf"),
                                                              QStringLiteral("PDF (*.pdf)"));
            // The file dialog was cancelled.
            if (path.isEmpty()) return;
            try {
                form.exportPdf(path);
            } catch (const ReportError& e) {
                dialogs::error(QString::fromStdString(e.Message()));
            }
        });
        buttons->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole)->setMinimumHeight(48);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        dialog.exec();
    }
};

// Null means that no other printer was installed and the system's is used. A reference is returned
// so that setReportPrinter() can assign through it.
ReportPrinter*& installedPrinter() {
    static ReportPrinter* printer = nullptr;
    return printer;
}

// Empty while nothing is selected; SystemPrinter::print() then takes the system's default.
QString& selectedPrinter() {
    static QString name;
    return name;
}

}  // namespace

QString reportFontFamily(const QString& requested) {
    static const struct {
        const char* name;
        const QString* family;
    } kTwins[] = {
        {"liberation sans", &kReportSans},  {"arial", &kReportSans},
        {"helvetica", &kReportSans},        {"liberation serif", &kReportSerif},
        {"times new roman", &kReportSerif}, {"times", &kReportSerif},
        {"liberation mono", &kReportMono},  {"courier new", &kReportMono},
        {"courier", &kReportMono},
    };
    // Blanks around the name and its case do not matter: " Arial " is looked up as "arial".
    const QString name = requested.trimmed().toLower();
    for (const auto& twin : kTwins)
        if (name == QLatin1String(twin.name)) return *twin.family;
    // An unknown family falls back to the sans one, so a form is never measured with whatever
    // substitute the machine would choose for that name.
    return kReportSans;
}

// ------------------------------------------------------------------ cells

ReportCell ReportCell::label(const QString& text, ReportFont font, ReportAlign align, bool wrap) {
    ReportCell c;
    c.text = text;
    c.font = font;
    c.align = align;
    c.wrap = wrap;
    return c;
}

ReportCell ReportCell::picture(const QImage& image, double widthMm, double heightMm, bool sharp,
                               ReportAlign align) {
    ReportCell c;
    c.image = image;
    c.width = widthMm;
    c.height = heightMm;
    c.sharp = sharp;
    c.align = align;
    return c;
}

// ------------------------------------------------------------------ bands

ReportBand& ReportBand::line(std::vector<ReportCell> cells) {
    lines_.push_back({std::move(cells), false, 0});
    return *this;
}

ReportBand& ReportBand::text(const QString& text, ReportFont font, ReportAlign align) {
    ReportCell cell;
    cell.text = text;
    cell.font = font;
    cell.align = align;
    return line({cell});
}

ReportBand& ReportBand::labelled(const QString& label, const QString& value, ReportFont valueFont,
                                 ReportFont labelFont) {
    ReportCell l;
    l.text = label;
    l.font = labelFont;
    ReportCell v;
    v.text = value;
    v.font = valueFont;
    // A negative left makes the value begin where the label ends: after a label 18 mm wide it
    // starts at 19 mm, with the 1 mm gap.
    v.left = -1;
    return line({l, v});
}

ReportBand& ReportBand::memo(const QString& text, ReportFont font) {
    ReportCell cell;
    cell.text = text;
    cell.font = font;
    // Wrapped over the width of the band, so the line grows with the text.
    cell.wrap = true;
    return line({cell});
}

ReportBand& ReportBand::rule() {
    // The three values are the line's cells, whether it is a rule, and the least height it takes.
    lines_.push_back({{}, true, 0});
    return *this;
}

ReportBand& ReportBand::space(double mm) {
    lines_.push_back({{}, false, mm});
    return *this;
}

// ------------------------------------------------------------------- form

ReportForm::ReportForm(QString name, PageSetup page) : name_(std::move(name)), page_(std::move(page)) {}

ReportBand& ReportForm::addDetail() {
    details_.emplace_back();
    return details_.back();
}

double ReportForm::bandWidthMm() const {
    // The inner margin counts on both sides: 210 mm paper with margins of 10 and an inner margin
    // of 2 leaves 210 - 10 - 10 - 4 = 186 mm.
    return page_.paperMm.width() - page_.marginsMm.left() - page_.marginsMm.right() - 2 * page_.innerMarginMm;
}

QStringList ReportForm::textLines() const {
    // Taken from the bands and not from a layout: headers and footers appear once per form,
    // wrapped texts stay whole, and the page number placeholders are left as written.
    QStringList out;
    // Stacked cells give lines of their own after the line's other texts.
    std::function<void(const std::vector<ReportCell>&)> addCells = [&](const std::vector<ReportCell>& line) {
        QStringList cells;
        bool any = false;
        for (const ReportCell& c : line)
            if (c.stack.empty() && c.image.isNull()) {
                cells << c.text;
                any = true;
            }
        // The cells of a line are joined by blanks first and split at line breaks afterwards, so
        // the first part of a cell's text shares its line with the cell before it.
        if (any) out << cells.join(QLatin1Char(' ')).split(QLatin1Char('\n'));
        // Each stacked cell goes through addCells() alone, which also unfolds a stack inside a
        // stack.
        for (const ReportCell& c : line)
            for (const ReportCell& s : c.stack) addCells({s});
    };
    auto add = [&](const ReportBand& band) {
        for (const ReportBand::Line& line : band.lines())
            if (!line.cells.empty()) addCells(line.cells);
    };
    // The fixed texts of page 1 come first, ahead of its header, whatever their place on the
    // paper.
    for (const Fixed& f : firstPageFixed_)
        if (f.cell.image.isNull() && !f.cell.text.isEmpty()) out << f.cell.text.split(QLatin1Char('\n'));
    add(firstPageHeader_.isEmpty() ? pageHeader_ : firstPageHeader_);
    add(header_);
    for (const ReportBand& d : details_) add(d);
    add(summary_);
    add(firstPageFooter_.isEmpty() ? pageFooter_ : firstPageFooter_);
    for (const ReportForm& next : chained_) out << next.textLines();
    return out;
}

std::vector<ReportForm::Page> ReportForm::layout() const {
    // Own pages first, then each chained form with its own chain, depth first. render() walks the
    // chain in the same order and counts on it to find the pages.
    std::vector<Page> pages = ownLayout();
    for (const ReportForm& next : chained_) {
        std::vector<Page> more = next.layout();
        pages.insert(pages.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return pages;
}

void ReportForm::chain(ReportForm next) { chained_.push_back(std::move(next)); }

void ReportForm::setFirstPageSide(double leftMm, double rightMm) {
    // A negative side is taken as 0, so page 1 can become narrower than the others but not wider.
    firstPageSide_ = {std::max(leftMm, 0.0), std::max(rightMm, 0.0)};
}

void ReportForm::addFirstPageFixed(const QRectF& rectMm, ReportCell cell) {
    firstPageFixed_.push_back({rectMm, std::move(cell)});
}

void ReportForm::setPdfInfo(const QString& keywords, const QString& author) {
    pdfKeywords_ = keywords;
    pdfAuthor_ = author;
}

void ReportForm::setWatermark(const QImage& image, QSizeF sizeMm, double topMm, double laterTopMm) {
    // A negative top asks for the vertical middle of the paper; it is resolved in ownLayout(),
    // separately for page 1 and the later ones.
    watermark_ = Watermark{image, sizeMm, topMm, laterTopMm};
}

std::vector<ReportForm::Page> ReportForm::ownLayout() const {
    const Measure measure(page_.fontFamily);
    const double left = page_.marginsMm.left() + page_.innerMarginMm;
    const double top = page_.marginsMm.top() + page_.innerMarginMm;
    // With an infinite bottom the test for "does not fit" is never true, so on continuous paper
    // only a band marked startsNewPage opens another page.
    const double paperBottom = page_.continuous
                                   ? std::numeric_limits<double>::infinity()
                                   : page_.paperMm.height() - page_.marginsMm.bottom() - page_.innerMarginMm;
    const double fullWidth = bandWidthMm();
    // The band's room on the page being laid out: page 1 may keep room at
    // its sides, its cells narrowed by `narrow`.
    double bandLeft = left, width = fullWidth, narrow = 1;
    // Must run before anything is measured for a page, because lineHeight() reads these three
    // values. With 190 mm and sides of 30 and 8 on page 1, the width is 152 and `narrow` is 0.8;
    // on later pages both sides are 0.
    auto usePage = [&](std::size_t page) {
        const double side = page == 0 ? firstPageSide_.first + firstPageSide_.second : 0;
        bandLeft = left + (page == 0 ? firstPageSide_.first : 0);
        // At least 1 mm stays, so sides wider than the band do not give a negative width.
        width = std::max(fullWidth - side, 1.0);
        narrow = width / fullWidth;
    };
    usePage(0);

    // Measures a line for the page in use and returns its height. `placed` is emptied and filled
    // with items whose x is already on the paper, while y is still counted from the top of the
    // line.
    auto lineHeight = [&](const ReportBand::Line& line, std::vector<Placed>& placed) {
        placed.clear();
        if (line.rule) {
            Placed p;
            p.rule = true;
            p.x = bandLeft;
            p.w = width;
            p.h = kRuleHeightMm;
            placed.push_back(p);
            return kRuleHeightMm;
        }
        // The line's space is its least height, and all there is to a line without cells.
        double height = line.space;
        double next = 0;  // where a cell placed "right after" begins
        std::vector<Placed> boxes;
        std::vector<ReportCell> cells;
        cells.reserve(line.cells.size());
        for (const ReportCell& c : line.cells) cells.push_back(narrow == 1 ? c : narrowed(c, narrow));
        for (const ReportCell& c : cells) {
            // Here a negative left is turned into a place, and a cell without a width gets what
            // remains up to the band's right edge, never less than 0.
            const double x = c.left < 0 ? next : c.left;
            const double w = c.width > 0 ? c.width : std::max(width - x, 0.0);
            // The frame and background become an item of their own, because their height is known
            // only when all cells of the line are measured.
            if (c.frame || c.background.isValid()) {
                Placed b;
                b.box = true;
                b.x = bandLeft + x;
                b.w = w;
                b.cell.frame = c.frame;
                b.cell.background = c.background;
                boxes.push_back(b);
                const double pad = c.frame ? kFramePaddingMm : 0;
                // With a frame the contents lose 0.6 mm at each side and start 0.3 mm lower, and
                // the cell counts 0.6 mm taller. A background without a frame has no padding.
                height = std::max(height, placeCell(measure, c, bandLeft + x + pad,
                                                    std::max(w - 2 * pad, 0.0), pad / 2, placed) +
                                              pad);
            } else {
                height = std::max(height, placeCell(measure, c, bandLeft + x, w, 0, placed));
            }
            // Computed for every cell, so that one may follow a cell of fixed width as well as one
            // as wide as its text.
            next = x + (c.width > 0 ? c.width : measure.width(c.font, c.text)) + kCellGapMm;
        }
        // All boxes of a line get the height of its tallest cell, so the frames of neighbours meet
        // at the bottom.
        for (Placed& b : boxes) b.h = height;
        // Only now can a rotated cell reach from its own top down to the line's bottom; further
        // lines are added to it in putLine().
        for (Placed& p : placed)
            if (p.cell.rotated) p.h = std::max(height - p.y, 0.0);
        // Ahead of the contents, so that a background is painted behind the text and not over it.
        placed.insert(placed.begin(), boxes.begin(), boxes.end());
        return height;
    };
    // Holds for the page in use only: on a narrowed page 1 a memo may wrap into more lines and the
    // same band be taller than on page 2.
    auto heightOf = [&](const ReportBand& band) {
        std::vector<Placed> scratch;
        double h = 0;
        for (const ReportBand::Line& line : band.lines()) h += lineHeight(line, scratch);
        return h;
    };
    // Page 1 uses its own header only when that one has something in it; otherwise it shares the
    // common header. The footer follows the same rule.
    auto headerOf = [&](std::size_t page) -> const ReportBand& {
        return page == 0 && !firstPageHeader_.isEmpty() ? firstPageHeader_ : pageHeader_;
    };
    auto footerOf = [&](std::size_t page) -> const ReportBand& {
        return page == 0 && !firstPageFooter_.isEmpty() ? firstPageFooter_ : pageFooter_;
    };

    std::vector<Page> pages;
    // pageTop is the height right below the page's header. While y is still there the page has no
    // band yet, and no break is made: a band or line too tall for an empty page is placed all the
    // same instead of opening pages for ever.
    double y = top, pageTop = top, bottom = paperBottom;
    // Rotated cells still running down over the next lines of their band:
    // the place of each on its page and the lines it still covers.
    struct Running {
        // An index and not a pointer, because adding items to the page may move them in memory.
        std::size_t at;
        int lines;
    };
    std::vector<Running> running;
    // Places one measured line at y on `page`, lengthening the rotated
    // cells that run over it.
    auto putLine = [&](std::vector<Placed>& scratch, double h, Page& page) {
        // The cells already running grow before this line's own are added, so a new one is not
        // lengthened by its own line. With spanLines 3 a cell has the height of its line and then
        // gains those of the next two.
        for (Running& r : running) {
            if (r.lines <= 0) continue;
            page[r.at].h += h;
            --r.lines;
        }
        for (Placed& p : scratch) {
            p.y += y;  // offset inside the line
            page.push_back(p);
            if (p.cell.rotated && p.cell.spanLines > 1)
                running.push_back({page.size() - 1, p.cell.spanLines - 1});
        }
        y += h;
    };
    // Lines of a band from y down, with no page break.
    auto put = [&](const ReportBand& band, Page& page) {
        std::vector<Placed> scratch;
        // The indexes belong to one page and one band, so none may be carried from one band to
        // another.
        running.clear();
        for (const ReportBand::Line& line : band.lines()) {
            const double h = lineHeight(line, scratch);
            putLine(scratch, h, page);
        }
        running.clear();
    };
    // The order matters: the width of the new page is set before its header and footer are
    // measured, and the footer's height is taken off the bottom at once, though the footer is
    // placed only at the end. Paper of 297 mm with a bottom margin of 10 and a footer of 12 leaves
    // bands down to 275.
    auto newPage = [&] {
        pages.emplace_back();
        usePage(pages.size() - 1);
        y = top;
        put(headerOf(pages.size() - 1), pages.back());
        pageTop = y;
        bottom = paperBottom - heightOf(footerOf(pages.size() - 1));
    };
    // There is a first page even when the form has no bands, so the calls of front() and back() on
    // the pages have something to return.
    newPage();
    auto place = [&](const ReportBand& band) {
        // An empty band is skipped whole, even one marked to start a new page.
        if (band.isEmpty()) return;
        // A band starts on a new page when it does not fit on this one.
        std::vector<Placed> scratch;
        // The whole band is tried first, so one that fits on a page is not split. A band marked
        // startsNewPage opens no page when the current one has nothing below its header.
        if ((band.startsNewPage || y + heightOf(band) > bottom) && y > pageTop) newPage();
        const std::vector<ReportBand::Line>& lines = band.lines();
        running.clear();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // A band taller than a page goes on line by line; the rows a
            // rotated title runs over go together.
            const std::size_t span = static_cast<std::size_t>(spanOf(lines[i]));
            if (span > 1) {
                double together = 0;
                for (std::size_t k = i; k < std::min(lines.size(), i + span); ++k)
                    together += lineHeight(lines[k], scratch);
                if (y + together > bottom && y > pageTop) {
                    newPage();
                    // The indexes pointed into the page just left; kept, they would lengthen
                    // unrelated items on the new one.
                    running.clear();
                }
            }
            const double h = lineHeight(lines[i], scratch);
            if (y + h > bottom && y > pageTop) {
                newPage();
                running.clear();
            }
            putLine(scratch, h, pages.back());
        }
        running.clear();
    };
    place(header_);
    for (const ReportBand& d : details_) place(d);
    place(summary_);

    // Fixed cells stand in millimetres from the corner of the paper. They take no room in the flow
    // of bands, and being added later they are painted over them.
    for (const Fixed& f : firstPageFixed_) {
        Placed p;
        p.cell = f.cell;
        p.x = f.rectMm.x();
        p.y = f.rectMm.y();
        p.w = f.rectMm.width();
        p.h = f.rectMm.height();
        // A framed cell without width stands for a vertical line; width 0 makes paintPage() take
        // it as taller than wide.
        if (f.cell.frame && p.w <= 0) {
            p.rule = true;  // a vertical line
            p.w = 0;
        } else if (f.cell.frame || f.cell.background.isValid()) {
            // As in a band's line, the box goes first and the contents after it; a box with
            // neither text nor picture adds no second item.
            Placed box = p;
            box.box = true;
            pages.front().push_back(box);
            if (p.cell.text.isEmpty() && p.cell.image.isNull()) continue;
        }
        pages.front().push_back(p);
    }

    // The number of pages is known only when all bands are placed, so the placeholders are filled
    // in by this last pass. It counts this form alone: a chained form numbers its own pages from
    // 1.
    const QString count = QString::number(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The footer is measured and placed with the width of its own page, not with that of the
        // last one laid out.
        usePage(i);
        // Putting an item at the front shifts the indexes of the others, which is possible here
        // because no rotated cell is still running.
        if (!watermark_.image.isNull() && !page_.continuous) {
            Placed w;
            w.cell =
                ReportCell::picture(watermark_.image, watermark_.sizeMm.width(), watermark_.sizeMm.height());
            w.w = watermark_.sizeMm.width();
            w.h = watermark_.sizeMm.height();
            w.x = (page_.paperMm.width() - w.w) / 2;
            const double wanted = i == 0 ? watermark_.topMm : watermark_.laterTopMm;
            w.y = wanted >= 0 ? wanted : (page_.paperMm.height() - w.h) / 2;
            pages[i].insert(pages[i].begin(), w);  // drawn first, behind the rest
        }
        // Footers stand at the bottom of the paper whatever the height of the bands, in the room
        // newPage() kept for them. Continuous paper has no such bottom and gets no footer.
        if (!page_.continuous) {
            const ReportBand& footer = footerOf(i);
            y = paperBottom - heightOf(footer);
            put(footer, pages[i]);
        }
        // Replaced after measuring, so a cell's width and wrapping come from the placeholder's
        // text and not from the number that takes its place.
        for (Placed& p : pages[i])
            if (p.cell.text.contains(QLatin1Char('{')))
                p.cell.text.replace(QLatin1String(kPageNumber), QString::number(i + 1))
                    .replace(QLatin1String(kPageCount), count);
    }
    return pages;
}

// Runs a complete layout, chained forms included; a loop over many pages does better to ask once.
int ReportForm::pageCount() const { return static_cast<int>(layout().size()); }

QSizeF ReportForm::paperSizeMm() const {
    if (!page_.continuous) return page_.paperMm;
    double end = page_.marginsMm.top() + page_.innerMarginMm;
    const std::vector<Page> pages = layout();  // kept: the loop reads its last page
    // The lowest edge of any item counts, not the last one in the list, since fixed cells may be
    // added out of order.
    for (const Placed& p : pages.back()) end = std::max(end, p.y + p.h);
    return QSizeF(page_.paperMm.width(), end + page_.marginsMm.bottom() + page_.innerMarginMm);
}

double ReportForm::textWidthMm(const ReportFont& font, const QString& text) const {
    return Measure(page_.fontFamily).width(font, text);
}

double ReportForm::usedHeightOfLastPageMm() const {
    const std::vector<Page> pages = layout();
    double end = page_.marginsMm.top() + page_.innerMarginMm;
    for (const Placed& p : pages.back()) end = std::max(end, p.y + p.h);
    // Leaves 2 mm below the last item and its margins, but never more than the paper's height.
    return std::min(end + page_.marginsMm.bottom() + page_.innerMarginMm + 2, paperSizeMm().height());
}

bool ReportForm::render(QPagedPaintDevice& device) const {
    const std::vector<Page> pages = layout();
    // Laid out apart only to learn how many of the pages belong to this form before the chained
    // ones begin.
    const std::vector<Page> ownPages = ownLayout();
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const double x = device.logicalDpiX() / kMmPerInch, y = device.logicalDpiY() / kMmPerInch;
    for (size_t i = 0; i < pages.size() && i < ownPages.size(); ++i) {
        // The device already stands on its first page when painting begins, so a page is asked for
        // from the second on.
        if (i > 0 && !device.newPage()) return false;
        paintPage(painter, pages[i], page_.fontFamily, x, y);
    }
    // Chained forms go on in the same job, each on its own paper.
    std::size_t next = ownPages.size();
    std::function<bool(const ReportForm&)> paintChain = [&](const ReportForm& form) {
        const std::vector<Page> own = form.ownLayout();
        // A new paper size applies from the next newPage(), so it is set before that call and
        // nothing is painted in between.
        device.setPageSize(pageSizeOf(form));
        // `next` goes on through all the chained forms, while i counts the pages of one. With 2
        // own pages, a chained form of 1 page starts at 2 and a form chained to that one at 3.
        for (std::size_t i = 0; i < own.size(); ++i, ++next) {
            if (!device.newPage()) return false;
            paintPage(painter, pages[next], form.page_.fontFamily, x, y);
        }
        for (const ReportForm& c : form.chained_)
            if (!paintChain(c)) return false;
        return true;
    };
    for (const ReportForm& c : chained_)
        if (!paintChain(c)) return false;
    // Ending the painter finishes the job, and its result counts as well: a failure here is
    // reported like one on a page.
    return painter.end();
}

QImage ReportForm::pageImage(int page, double dpi, bool cropLast) const {
    const std::vector<Page> pages = layout();
    // A page number out of range gives a null image, not an error.
    if (page < 0 || page >= static_cast<int>(pages.size())) return QImage();
    const double pxPerMm = dpi / kMmPerInch;
    double heightMm = paperSizeMm().height();
    if (cropLast && page == static_cast<int>(pages.size()) - 1) heightMm = usedHeightOfLastPageMm();
    // Rounded up so that the last part of a pixel is not lost: 210 mm at 110 dpi is 909.4 pixels
    // and becomes 910.
    QImage image(static_cast<int>(std::ceil(page_.paperMm.width() * pxPerMm)),
                 static_cast<int>(std::ceil(heightMm * pxPerMm)), QImage::Format_RGB32);
    // Font sizes are in points and follow the image's resolution. Without it the texts would keep
    // one size while the boxes grow with `dpi`.
    const int dpm = static_cast<int>(std::lround(dpi / kMmPerInch * 1000));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPage(painter, pages[page], page_.fontFamily, pxPerMm, pxPerMm);
    return image;
}

void ReportForm::writePdf(QIODevice& device) const {
    QPdfWriter writer(&device);
    writer.setResolution(kPdfDpi);
    writer.setTitle(name_);
    writer.setCreator(QStringLiteral("Zovar"));
    writer.setPageSize(pageSizeOf(*this));
    // The margins are part of the layout already, as for the printer.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    if (!render(writer))
        throw ReportError("Não foi possível gerar o PDF de \"" + name_.toStdString() + "\".");
}

QByteArray ReportForm::pdfWithInfo() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writePdf(buffer);
    // The PDF has to be complete before withPdfInfo() reads it, because that function looks for
    // the trailer at its end.
    buffer.close();
    // Without keywords and author the bytes are returned just as the writer made them.
    if (pdfKeywords_.isEmpty() && pdfAuthor_.isEmpty()) return bytes;
    return withPdfInfo(bytes, pdfKeywords_, pdfAuthor_);
}

void ReportForm::exportPdf(const QString& path) const {
    const std::string where = path.toStdString();
    // QSaveFile writes to a temporary file and puts it in place only at commit(), so a failure on
    // the way leaves an existing file of that name untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError("Não foi possível gravar o arquivo " + where + ": " +
                          file.errorString().toStdString());
    try {
        const QByteArray pdf = pdfWithInfo();
        // A short write is a failure too: a PDF cut off at the end has lost its cross-reference
        // table.
        if (file.write(pdf) != pdf.size()) {
            file.cancelWriting();
            throw ReportError("Não foi possível gravar o arquivo " + where + ": " +
                              file.errorString().toStdString());
        }
    } catch (...) {
        // Reached as well when the PDF itself could not be made; the error goes on to the caller
        // after the temporary file is given up.
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw ReportError("Não foi possível gravar o arquivo " + where + ": " +
                          file.errorString().toStdString());
}

QByteArray ReportForm::pdfBytes() const { return pdfWithInfo(); }

// --------------------------------------------------------------- printing

ReportPrinter* setReportPrinter(ReportPrinter* printer) {
    // The former printer is returned so that the caller can put it back later. Only the pointer is
    // kept, so the object must live as long as it is installed; null brings back the system's
    // printer.
    ReportPrinter* previous = installedPrinter();
    installedPrinter() = printer;
    return previous;
}

ReportPrinter& reportPrinter() {
    // Created at the first call and kept to the end of the program.
    static SystemPrinter system;
    ReportPrinter* p = installedPrinter();
    return p ? *p : system;
}

void selectReportPrinter(const QString& name) {
    const QString wanted = name.trimmed();
    // Cleared before the search, so a name that is not installed leaves no selection, not the
    // earlier one.
    selectedPrinter().clear();
    if (wanted.isEmpty()) return;
    // The names come from the printer object installed at this moment, so another one has to be
    // installed before the selection is made.
    for (const QString& installed : reportPrinter().printerNames())
        if (installed.compare(wanted, Qt::CaseInsensitive) == 0) {
            // Keeps the spelling of the installed printer, not the one asked for: "cozinha"
            // selects "COZINHA".
            selectedPrinter() = installed;
            return;
        }
}

QString currentReportPrinter() { return selectedPrinter(); }

void printReport(const ReportForm& form) { reportPrinter().print(form, selectedPrinter()); }

void previewReport(const ReportForm& form) { reportPrinter().preview(form); }

}  // namespace zv
