/*
 * Inspects a Qt window as it is laid out and returns its defects as lines of text: captions cut
 * short, controls cut off or covered, rows out of reach, a missing exit button. layoutProblems()
 * lets pending events settle, then walks the window's visible widgets, hands each to the check for
 * its class and tests whether controls can be seen. A second path, shownTexts() into
 * forbiddenWords(), gathers the texts on show and compares them with a table of unwanted words.
 * The two share widgetPath() for naming widgets, and the small setters near the end leave marks on
 * widgets that the checks read later.
 */
#include "layout/layout_check.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemDelegate>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

namespace zv::test {
namespace {

// Keys of dynamic properties set on the widgets themselves by fitsWidth(), holds(), showsRows()
// and needsNoExit(). A widget without the mark yields an invalid QVariant, which reads as false, 0
// or an empty string and leaves the matching check at its default.
constexpr const char* kFitsWidth = "zvLayoutFitsWidth";
constexpr const char* kHolds = "zvLayoutHolds";
constexpr const char* kShowsRows = "zvLayoutShowsRows";
constexpr const char* kNoExit = "zvLayoutNeedsNoExit";

// One pixel of rounding between a text's advance and the place given to it.
constexpr int kSlack = 1;

// Gives a caption as it is drawn. The doubled ampersand is parked as \x01 first, since removing
// single ones straight away would take the literal one too: "P&&B &Total" becomes "P&B Total".
QString withoutMnemonics(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// A caption is as wide as its widest line; measuring the text in one go would add up lines that
// stand below each other.
int textWidth(const QFontMetrics& fm, const QString& text) {
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// Two line breaks make three lines, so the count is breaks plus one; an empty text still counts as
// one line.
int textHeight(const QFontMetrics& fm, const QString& text) {
    return static_cast<int>(text.count(QLatin1Char('\n')) + 1) * fm.height();
}

// Names a widget in a problem line by its path, with the caption added where it has one, which
// tells apart unnamed widgets that share a path.
QString describe(const QWidget* w) {
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    else if (auto* g = qobject_cast<const QGroupBox*>(w))
        text = g->title();
    // simplified() also turns line breaks into spaces, so that a caption of several lines stays
    // within one problem line.
    text = withoutMnemonics(text).simplified();
    return text.isEmpty() ? widgetPath(w) : widgetPath(w) + QStringLiteral(" \"") + text + QLatin1Char('"');
}

// Parts of a compound control that the control lays out itself.
bool partOfCompound(const QWidget* w, const QWidget* window) {
    // The walk starts at the parent, so the compound control itself is not counted as its own part
    // and still gets its checks. The line edit inside an editable combo box, in contrast, finds
    // the combo box above it and is left out.
    for (const QWidget* a = w->parentWidget(); a && a != window; a = a->parentWidget()) {
        if (qobject_cast<const QComboBox*>(a) || qobject_cast<const QAbstractSpinBox*>(a) ||
            qobject_cast<const QCalendarWidget*>(a) || qobject_cast<const QTabBar*>(a) ||
            qobject_cast<const QLineEdit*>(a) || qobject_cast<const QTextEdit*>(a) ||
            qobject_cast<const QPlainTextEdit*>(a) || qobject_cast<const QScrollBar*>(a))
            return true;
        // Editors and index widgets of a grid are the grid's business.
        if (auto* view = qobject_cast<const QAbstractItemView*>(a); view && a != w) return true;
    }
    return false;
}

// Chooses the widgets that must be visible and uncovered. Group boxes and plain containers are not
// among them, nor is a label with neither text nor picture.
bool isControl(const QWidget* w) {
    // A header has to be turned away here, because QHeaderView derives from QAbstractItemView and
    // would pass the test below.
    if (qobject_cast<const QHeaderView*>(w) || qobject_cast<const QScrollBar*>(w)) return false;
    if (auto* l = qobject_cast<const QLabel*>(w))
        return !l->text().trimmed().isEmpty() || (!l->pixmap().isNull());
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QSlider*>(w);
}

// The widget's rectangle in window coordinates, the one system in which rectangles of different
// parents can be compared. mapTo() needs the window to be an ancestor of the widget.
QRect rectIn(const QWidget* w, const QWidget* window) {
    return w == window ? window->rect() : QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// Whether a scroll area can bring content lying beyond its viewport in one
// direction into view.
bool canScroll(const QAbstractScrollArea* area, Qt::Orientation o) {
    const QScrollBar* bar = o == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    const Qt::ScrollBarPolicy policy =
        o == Qt::Horizontal ? area->horizontalScrollBarPolicy() : area->verticalScrollBarPolicy();
    // A bar whose range is empty has nowhere to move, and one switched off by policy is not there
    // to be used, so neither counts as a way to the hidden part.
    return policy != Qt::ScrollBarAlwaysOff && bar && bar->maximum() > bar->minimum();
}

// The part of `w` that can be seen on its window; `problems` gets every
// parent that cuts a piece of it off for good (a scroll area that can bring
// the piece into view does not).
QRect visiblePart(const QWidget* w, const QWidget* window, QStringList& problems) {
    QRect r = rectIn(w, window);
    // Goes up parent by parent, narrowing r to what each one lets through, until the window is
    // reached or nothing is left.
    for (const QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
        const QRect ar = rectIn(a, window);
        auto* area =
            a->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(a->parentWidget()) : nullptr;
        // Only the viewport of a scroll area may hide part of its content, and only in a direction
        // that can be scrolled. Other parents fall to the plain containment test below.
        if (area && area->viewport() == a) {
            const bool outH = r.left() < ar.left() || r.right() > ar.right();
            const bool outV = r.top() < ar.top() || r.bottom() > ar.bottom();
            if ((outH && !canScroll(area, Qt::Horizontal)) || (outV && !canScroll(area, Qt::Vertical)))
                problems << describe(w) + QStringLiteral(": cut off by ") + widgetPath(area) +
                                QStringLiteral(", which cannot scroll to it");
        } else if (!ar.contains(r)) {
            // The arg() calls bind to the last literal alone, so a percent sign in a widget's name
            // or caption is not taken for a place marker.
            problems << describe(w) +
                            (a == window ? QStringLiteral(": outside its window")
                                         : QStringLiteral(": outside its parent ") + widgetPath(a)) +
                            QStringLiteral(" (%1,%2 %3x%4 in %5,%6 %7x%8)")
                                .arg(r.x())
                                .arg(r.y())
                                .arg(r.width())
                                .arg(r.height())
                                .arg(ar.x())
                                .arg(ar.y())
                                .arg(ar.width())
                                .arg(ar.height());
        }
        // Clipping before the next step up keeps an outer parent from reporting the same piece
        // again: a control 120 wide in a parent 100 wide goes on as 100 and fits a grandparent of
        // the same extent.
        r &= ar;
        if (r.isEmpty() || a == window) break;
    }
    return r;
}

// Probes the visible part at its centre and four corners and asks the window which child lies
// there. A cover that misses all five points goes unnoticed.
void checkCovered(QWidget* w, QWidget* window, const QRect& visible, QStringList& problems) {
    // childAt() passes over widgets that are transparent to the mouse, so a probe on one would
    // find whatever lies behind it and report a false cover. An empty part has no point to probe.
    if (w->testAttribute(Qt::WA_TransparentForMouseEvents) || visible.isEmpty()) return;
    // Moves the corner probes inwards, off the edges where neighbours may touch. The quarter keeps
    // them inside small controls: 100 pixels of width give an inset of 3, while 8 give 2.
    const int dx = std::min(3, visible.width() / 4), dy = std::min(3, visible.height() / 4);
    const QRect inner = visible.adjusted(dx, dy, -dx, -dy);
    for (const QPoint p :
         {inner.center(), inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()}) {
        QWidget* hit = window->childAt(p);
        // With no child at the point, the window stands in; being an ancestor of the control, it
        // passes the next test as no cover.
        if (!hit) hit = window;
        // A hit on the control's own child or on one of its ancestors is no cover; only a widget
        // from another branch can hide it.
        if (hit == w || w->isAncestorOf(hit) || hit->isAncestorOf(w)) continue;
        problems << describe(w) + QStringLiteral(": hidden under ") + describe(hit);
        // One covered point is enough, so a control yields at most one such line.
        return;
    }
}

// ---------------------------------------------------------------- captions

void checkButton(QAbstractButton* b, QStringList& problems) {
    // Compares the caption's size with the room the style leaves for it, which depends on the kind
    // of button. The mnemonic mark is taken out for measuring since it is not drawn as a
    // character.
    const QString text = withoutMnemonics(b->text());
    if (text.isEmpty()) return;
    const QFontMetrics fm(b->font());
    // The option is filled by hand because the buttons' own initStyleOption() is protected.
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QRect space;
    // Check boxes and radio buttons lose room to their indicator, so the style is asked for the
    // contents rectangle beside it.
    if (qobject_cast<QCheckBox*>(b)) {
        space = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b);
    } else if (qobject_cast<QRadioButton*>(b)) {
        space = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b);
    } else if (auto* tool = qobject_cast<QToolButton*>(b)) {
        // A tool button gives its text what its size hint asked for.
        const QSize hint = tool->sizeHint();
        // An icon-only tool button draws no caption, so its size says nothing about the text.
        if (tool->toolButtonStyle() != Qt::ToolButtonIconOnly &&
            (tool->width() < hint.width() || tool->height() < hint.height()))
            problems << describe(b) + QStringLiteral(": caption cut (%1x%2 for %3x%4)")
                                          .arg(tool->width())
                                          .arg(tool->height())
                                          .arg(hint.width())
                                          .arg(hint.height());
        return;
    } else {
        space = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        // The icon stands beside the caption and takes its width plus a gap of 4 pixels: contents
        // 100 wide with a 16 pixel icon leave 80 for the text.
        if (!b->icon().isNull()) space.setWidth(space.width() - b->iconSize().width() - 4);
    }
    const int need = textWidth(fm, text), needH = textHeight(fm, text);
    // The height is judged more loosely than the width: it may run over by the font's descent plus
    // the slack. With a descent of 4, a text 20 high passes in a room of 15 and is reported in one
    // of 14.
    if (need > space.width() + kSlack || needH > space.height() + fm.descent() + kSlack)
        problems << describe(b) + QStringLiteral(": caption cut (text %1x%2, room %3x%4)")
                                      .arg(need)
                                      .arg(needH)
                                      .arg(space.width())
                                      .arg(space.height());
}

// Works out the room inside frame, margin and indent, then the size of the text in one of three
// ways: rich text through a document, wrapped plain text, or plain text line by line. Labels
// showing a picture are left out.
void checkLabel(QLabel* l, QStringList& problems) {
    if (!l->pixmap().isNull() || l->text().trimmed().isEmpty()) return;
    QRect room = l->contentsRect();
    const int m = l->margin();
    room.adjust(m, m, -m, -m);
    int indent = l->indent();
    // A negative indent means that QLabel chooses it: for a framed label, half the width of an "x"
    // in its font.
    if (indent < 0 && l->frameWidth() > 0)
        indent = QFontMetrics(l->font()).horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) room.setWidth(room.width() - indent);
    const QFontMetrics fm(l->font());
    // Under AutoText the label decides by the content whether to read it as HTML, so the same test
    // is made here; measuring markup as plain text would count the tags.
    const bool rich = l->textFormat() == Qt::RichText ||
                      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    int need = 0, needH = 0;
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        // A QTextDocument has a margin of its own by default, which would be added to the measured
        // size.
        doc.setDocumentMargin(0);
        doc.setHtml(l->text());
        if (l->wordWrap()) {
            // The width has to be set before measuring, since it decides where lines break and so
            // the height. The ideal width can still come out larger than the room when something
            // in the text cannot be broken.
            doc.setTextWidth(room.width());
            need = static_cast<int>(doc.idealWidth());
            needH = static_cast<int>(doc.size().height());
        } else {
            need = static_cast<int>(doc.idealWidth());
            needH = static_cast<int>(doc.size().height());
        }
    } else if (l->wordWrap()) {
        // The rectangle is given far more height than a label needs, so that only the width limits
        // the wrapping and the resulting height shows how much the text wants.
        const QRect r = fm.boundingRect(room.x(), room.y(), room.width(), 100000,
                                        Qt::TextWordWrap | int(l->alignment()), l->text());
        needH = r.height();
        // Wrapping happens between words, so the longest word sets the least width. In a room of
        // 50, words of 30, 62 and 40 give a need of 62, and the label is reported.
        for (const QString& word :
             l->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            need = std::max(need, fm.horizontalAdvance(word));
    } else {
        const QString text = l->text();
        need = textWidth(fm, text);
        needH = textHeight(fm, text);
    }
    if (need > room.width() + kSlack || needH > room.height() + fm.descent() + kSlack)
        problems << describe(l) + QStringLiteral(": text cut (text %1x%2, room %3x%4)")
                                      .arg(need)
                                      .arg(needH)
                                      .arg(room.width())
                                      .arg(room.height());
}

// A field shows its text, its placeholder and the value it must hold whole.
void checkField(QLineEdit* e, QStringList& problems) {
    const QFontMetrics fm(e->font());
    int need = 0;
    QString widest;
    // An unset sample reads as an empty string of width 0 and never becomes the widest. The widest
    // text is kept so that the report can quote it.
    for (const QString& t : {e->text(), e->placeholderText(), e->property(kHolds).toString()})
        if (fm.horizontalAdvance(t) > need) {
            need = fm.horizontalAdvance(t);
            widest = t;
        }
    if (need == 0) return;
    const QMargins m = e->textMargins();
    // The frame counts on both sides. Contents 100 wide with no text margins and a frame of 2
    // leave 100 - 4 - 4 = 92, so with the slack a text of 93 passes and one of 94 is reported.
    const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
    // The line edit keeps two pixels on each side of its text.
    const int room = e->contentsRect().width() - m.left() - m.right() - 2 * frame - 4;
    if (need > room + kSlack)
        problems << widgetPath(e) + QStringLiteral(": field too narrow for \"%1\" (text %2, room %3)")
                                        .arg(widest)
                                        .arg(need)
                                        .arg(room);
}

void checkGroupBox(QGroupBox* g, QStringList& problems) {
    const QString title = withoutMnemonics(g->title());
    if (title.isEmpty()) return;
    // The 16 pixels allow for what the box draws around its title: a title 100 wide needs a box of
    // at least 116.
    const int need = QFontMetrics(g->font()).horizontalAdvance(title) + 16;
    if (need > g->width())
        problems << describe(g) + QStringLiteral(": title cut (%1 for %2)").arg(need).arg(g->width());
}

// The protected size hint reached through a member pointer that names it on
// QTabBar itself (no cast of the bar to a type it is not).
struct TabBarAccess : QTabBar {
    using QTabBar::tabSizeHint;
};
// The using-declaration makes the name reachable, yet the pointer keeps the type of a QTabBar
// member and so can be applied to any bar. The function is virtual, so a derived bar's own hint is
// the one called.
constexpr QSize (QTabBar::*tabHint)(int) const = &TabBarAccess::tabSizeHint;

// A tab shows its caption in full when the bar gives it the width its size
// hint asks for (the hint is measured in the tab's own font, which a style
// sheet may set apart from the bar's).
void checkTabBar(QTabBar* bar, QStringList& problems) {
    // The room for tabs ends before the leftmost visible scroll button: a bar reaching to pixel
    // 299 with a button starting at 260 has room up to 259.
    QRect room = bar->rect();
    for (QToolButton* scroll : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (scroll->isVisible()) room.setRight(std::min(room.right(), scroll->geometry().left() - 1));
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i)) continue;
        const QRect r = bar->tabRect(i);
        const QString text = withoutMnemonics(bar->tabText(i));
        const QString name = widgetPath(bar) + QStringLiteral(" tab \"") + text + QLatin1Char('"');
        if (!r.intersects(room)) continue;  // scrolled out of sight: the scroll buttons reach it
        // A tab cut by the edge of the room is reported as such and its caption is not judged as
        // well.
        if (!room.contains(r)) {
            problems << name + QStringLiteral(": partly hidden");
            continue;
        }
        const QSize hint = (bar->*tabHint)(i);
        // On a bar at the side the caption runs along the tab's height, so there the height is
        // compared with the hint.
        const bool horizontal =
            bar->shape() == QTabBar::RoundedNorth || bar->shape() == QTabBar::RoundedSouth ||
            bar->shape() == QTabBar::TriangularNorth || bar->shape() == QTabBar::TriangularSouth;
        if ((horizontal ? r.width() < hint.width() : r.height() < hint.height()))
            problems << name + QStringLiteral(": caption cut (%1x%2 for %3x%4)")
                                   .arg(r.width())
                                   .arg(r.height())
                                   .arg(hint.width())
                                   .arg(hint.height());
    }
}

// A name the program uses inside: a class name as a window title, a column
// name as a grid header.
bool internalName(const QString& text) {
    // Matches a single run of letters, digits and underscores in which a small letter is directly
    // followed by a capital: "ValorUnit" matches, while "Valor Unit", "Total" and "ECF" do not.
    static const QRegularExpression camel(QStringLiteral("^[A-Za-z]*[a-z][A-Z][A-Za-z0-9_]*$"));
    static const QStringList unaccented = {QStringLiteral("Descricao"), QStringLiteral("Codigo"),
                                           QStringLiteral("Preco"),     QStringLiteral("Observacao"),
                                           QStringLiteral("Numero"),    QStringLiteral("Endereco"),
                                           QStringLiteral("Situacao"),  QStringLiteral("Usuario")};
    const QString t = text.trimmed();
    // Case is ignored but accents are not: "CODIGO" is caught and "Código" passes.
    return camel.match(t).hasMatch() || unaccented.contains(t, Qt::CaseInsensitive);
}

// The items of a grid or list: each within reach (inside the visible part,
// or where the view can scroll to), and the text of those drawn by the
// plain delegates within the item.
void checkCells(QAbstractItemView* view, QStringList& problems) {
    QAbstractItemModel* model = view->model();
    if (!model) return;
    const QRect viewport = view->viewport()->rect();
    auto* list = qobject_cast<QListView*>(view);
    auto* table = qobject_cast<QTableView*>(view);
    // Counts the cells whose text was measured, not the rows visited. The limit is tested between
    // rows, so a row once begun is finished, and rows without measured cells do not use it up.
    int checked = 0;
    for (int r = 0; r < model->rowCount() && checked < 60; ++r) {
        if (table && table->isRowHidden(r)) continue;
        if (list && list->isRowHidden(r)) continue;
        // For a list only column 0 is looked at.
        for (int c = 0; c < (list ? 1 : model->columnCount()); ++c) {
            if (table && table->isColumnHidden(c)) continue;
            const QModelIndex index = model->index(r, c);
            const QRect cell = view->visualRect(index);
            if (cell.isEmpty()) continue;
            const QString text = index.data(Qt::DisplayRole).toString();
            if (!viewport.contains(cell)) {
                const bool outH = cell.left() < viewport.left() || cell.right() > viewport.right();
                const bool outV = cell.top() < viewport.top() || cell.bottom() > viewport.bottom();
                if ((outH && !canScroll(view, Qt::Horizontal)) || (outV && !canScroll(view, Qt::Vertical)))
                    problems << describe(view) +
                                    QStringLiteral(" item %1 \"%2\": out of reach").arg(r).arg(text);
            }
            // Reach is tested for empty and scrolled-away cells too, but only a cell with text and
            // at least partly in view goes on to be measured.
            if (!cell.intersects(viewport) || text.isEmpty()) continue;
            QAbstractItemDelegate* delegate = view->itemDelegateForIndex(index);
            const QMetaObject* meta = delegate ? delegate->metaObject() : nullptr;
            // Comparing the meta objects for identity, not with qobject_cast, lets through just
            // the two plain classes. A derived delegate may draw something other than the display
            // text, so its size hint would prove nothing about it.
            if (!meta ||
                (meta != &QStyledItemDelegate::staticMetaObject && meta != &QItemDelegate::staticMetaObject))
                continue;
            ++checked;
            QStyleOptionViewItem opt;
            opt.initFrom(view);
            opt.font = view->font();
            opt.rect = cell;
            opt.widget = view;
            const bool wrap = table ? table->wordWrap() : (list && list->wordWrap());
            // Without this feature the hint would be that of a single long line, and a cell that
            // wraps its text properly would be reported as too narrow.
            if (wrap) opt.features |= QStyleOptionViewItem::WrapText;
            // In icon mode the text stands under the icon. The default position beside it would
            // add the two widths and ask for too much.
            if (list && list->viewMode() == QListView::IconMode) {
                opt.decorationPosition = QStyleOptionViewItem::Top;
                opt.displayAlignment = Qt::AlignHCenter | Qt::AlignBottom;
                opt.decorationSize = list->iconSize();
            }
            const QSize hint = delegate->sizeHint(opt, index);
            if (hint.width() > cell.width() + kSlack || hint.height() > cell.height() + kSlack)
                problems << describe(view) + QStringLiteral(" item %1,%2 \"%3\": text cut (%4x%5 in %6x%7)")
                                                 .arg(r)
                                                 .arg(c)
                                                 .arg(text)
                                                 .arg(hint.width())
                                                 .arg(hint.height())
                                                 .arg(cell.width())
                                                 .arg(cell.height());
        }
    }
}

// Reaches the header's protected size-from-contents through a member pointer,
// which names it on QHeaderView itself: no cast of the header to a type it
// is not.
struct HeaderAccess : QHeaderView {
    using QHeaderView::sectionSizeFromContents;
};
// Works like tabHint above: the pointer belongs to QHeaderView, and the virtual call reaches a
// derived header's own version.
constexpr QSize (QHeaderView::*captionSize)(int) const =
    &HeaderAccess::sectionSizeFromContents;

// A list marked to show a number of rows shows that many whole rows when it
// holds more.
void checkRowsShown(QAbstractItemView* view, QStringList& problems) {
    // A list without the mark reads as 0 and is not checked. One holding no more rows than wanted
    // is left alone here as well.
    const int wanted = view->property(kShowsRows).toInt();
    QAbstractItemModel* model = view->model();
    if (wanted <= 0 || !model || model->rowCount() <= wanted) return;
    const QRect viewport = view->viewport()->rect();
    int whole = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QRect cell = view->visualRect(model->index(r, 0));
        // Counts only rows lying wholly inside the viewport. With 5 wanted of 20 rows, each 22
        // high, a viewport 100 high holds 4 whole ones (88 pixels); the fifth is cut, so the list
        // is reported.
        if (cell.isValid() && cell.top() >= viewport.top() && cell.bottom() <= viewport.bottom()) ++whole;
    }
    if (whole < wanted)
        problems << describe(view) + QStringLiteral(": %1 whole rows in view of %2, fewer than %3")
                                         .arg(whole)
                                         .arg(model->rowCount())
                                         .arg(wanted);
}

// Checks the columns' total width, then each visible header caption, and passes the items on to
// checkCells() and the row count to checkRowsShown(). Without a model there is nothing to measure.
void checkTable(QTableView* view, QStringList& problems) {
    QHeaderView* header = view->horizontalHeader();
    QAbstractItemModel* model = view->model();
    if (!model) return;
    const int viewportWidth = view->viewport()->width();
    // A list of more columns than its room scrolls sideways; a grid marked
    // to fit (fitsWidth()) has all its columns in view.
    if (header->length() > viewportWidth + kSlack &&
        (!canScroll(view, Qt::Horizontal) || view->property(kFitsWidth).toBool()))
        problems << describe(view) + QStringLiteral(": columns run past the visible width (%1 in %2)")
                                         .arg(header->length())
                                         .arg(viewportWidth);
    if (!header->isHidden()) {
        for (int c = 0; c < model->columnCount(); ++c) {
            if (header->isSectionHidden(c)) continue;
            const QString text = model->headerData(c, Qt::Horizontal).toString();
            if (text.isEmpty()) continue;
            const QString name = describe(view) + QStringLiteral(" header \"") + text + QLatin1Char('"');
            if (internalName(text)) problems << name + QStringLiteral(": an internal name");
            // The section's size from its contents is measured in the
            // section's own font, which a style sheet may set.
            const int need = (header->*captionSize)(c).width();
            if (need > header->sectionSize(c) + kSlack)
                problems << name + QStringLiteral(": caption cut (needs %1, room %2)")
                                       .arg(need)
                                       .arg(header->sectionSize(c));
        }
    }
    checkCells(view, problems);
    checkRowsShown(view, problems);
}

// ------------------------------------------------------------ words

// The words no screen shows the cashier, and how each is looked for: a
// whole word anywhere, a grid's column title, or the whole text of a label.
enum class Match { Word, Header, WholeLabel };
// The text is kept as UTF-8 bytes so that the table can be constexpr; forbiddenWords() decodes it,
// which the accented entries need.
struct Forbidden {
    const char* text;
    Match match;
};
constexpr Forbidden kForbidden[] = {
    // Names of the fiscal settings' and documents' enums.
    {"libNone", Match::Word}, {"cryNone", Match::Word}, {"httpNone", Match::Word}, {"xsNone", Match::Word},
    {"LT_all", Match::Word}, {"crtSimplesNacional", Match::Word}, {"oeNacional", Match::Word},
    {"teNormal", Match::Word}, {"teOffLine", Match::Word}, {"moNFCe", Match::Word}, {"ve400", Match::Word},
    {"csosn101", Match::Word}, {"csosnVazio", Match::Word}, {"pis01", Match::Word}, {"cof01", Match::Word},
    {"ipi50", Match::Word},
    // English words of dialogs, drivers and the network.
    {"Password", Match::Word}, {"Dialog", Match::Word}, {"Error", Match::Word}, {"Warning", Match::Word},
    {"None", Match::Word}, {"server", Match::Word}, {"connection", Match::Word}, {"unexpectedly", Match::Word},
    {"statement", Match::Word}, {"SSL_ERROR_SYSCALL", Match::Word}, {"SSL_connect", Match::Word},
    {"Detalhe para o suporte", Match::Word}, {"Configuracao", Match::Word},
    // The system's own error texts (the C library's, the resolver's, Qt's):
    // the cashier reads a Portuguese text, support the system's in its log.
    {"Connection refused", Match::Word}, {"Name or service not known", Match::Word},
    {"Temporary failure in name resolution", Match::Word}, {"No route to host", Match::Word},
    {"Network is unreachable", Match::Word}, {"Connection timed out", Match::Word},
    {"Connection reset by peer", Match::Word}, {"Broken pipe", Match::Word}, {"Permission denied", Match::Word},
    {"No such file or directory", Match::Word}, {"Device or resource busy", Match::Word},
    {"Input/output error", Match::Word}, {"Host not found", Match::Word}, {"Unknown error", Match::Word},
    // The register is the "Caixa", not the program.
    {"Zovar não aberto", Match::Word}, {"Abrir Zovar", Match::Word}, {"Fechar Zovar", Match::Word},
    {"Total Zovar", Match::Word}, {"Fecha Zovar", Match::Word},
    // Column names as grid headers.
    {"Descricao", Match::Header}, {"ValorUnit", Match::Header}, {"ECF", Match::Header}, {"ID", Match::Header},
    // The program's name as the caption of a field.
    {"Zovar", Match::WholeLabel},
};

// Tags are removed from rich text so that words inside markup are not taken for words on the
// screen. Mnemonics are stripped from plain text only, because in HTML an ampersand starts an
// entity such as "&lt;".
QString plain(const QString& text) {
    if (!Qt::mightBeRichText(text)) return withoutMnemonics(text);
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// Holds each text against each entry of the table. The window's title and path serve only the
// WholeLabel rule.
QStringList forbiddenWords(const QList<ShownText>& texts, const QString& windowTitle, const QString& windowPath) {
    QStringList problems;
    for (const ShownText& t : texts)
        for (const Forbidden& f : kForbidden) {
            const QString word = QString::fromUtf8(f.text);
            bool found = false;
            switch (f.match) {
                case Match::Word:
                    // The entry must stand between non-word characters or the ends of the text, in
                    // the same case: "None" is found in "Tipo: None" but not in "Nonett" or
                    // "none". Escaping keeps punctuation in an entry from acting as pattern
                    // syntax.
                    found = QRegularExpression(QStringLiteral("(^|\\W)") + QRegularExpression::escape(word) +
                                               QStringLiteral("($|\\W)"))
                                .match(t.text)
                                .hasMatch();
                    break;
                case Match::Header:
                    // A header has to equal the entry once trimmed: "ID" is caught and "ID do
                    // cliente" is not, nor is "ID" in an ordinary cell.
                    found = t.header && t.text.trimmed() == word;
                    break;
                case Match::WholeLabel:
                    // The splash bears the program's name: its own window.
                    found = t.text.trimmed() == word && windowTitle != word && t.where != windowPath;
                    break;
            }
            if (found)
                problems << t.where + QStringLiteral(" shows \"") + t.text.simplified() +
                                QStringLiteral("\": \"") + word + QStringLiteral("\" is no word for the cashier");
        }
    // Grid rows repeating the same text share one path and would otherwise repeat the same line.
    problems.removeDuplicates();
    return problems;
}

// A button that leaves the window: its caption, after a key tag ("[Esc]",
// "[F10]"), starts or ends with an exit word ("Cancelar recebimento",
// "Indicar forma de pagamento - OK"), and is not a word of a longer one
// ("[F9] Fechar/Receb. venda" finishes a sale).
bool isTouchExit(const QAbstractButton* b) {
    static const QRegularExpression tag(QStringLiteral("^\\s*\\[[^\\]]*\\]\\s*"));
    static const QStringList exits = {QStringLiteral("Fechar"), QStringLiteral("Cancelar"), QStringLiteral("Sair"),
                                      QStringLiteral("Voltar"), QStringLiteral("OK")};
    // "[Esc] Cancelar recebimento" leaves "Cancelar" and "recebimento", and the first is an exit
    // word. "[F9] Fechar/Receb. venda" leaves "Fechar/Receb." and "venda", and neither is one, as
    // the split is at spaces only.
    const QStringList words =
        withoutMnemonics(b->text()).remove(tag).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // A caption that is empty or only a key tag leaves no words, and first() and last() must not
    // be called on an empty list.
    if (words.isEmpty()) return false;
    auto exit = [](const QString& w) { return exits.contains(w, Qt::CaseInsensitive); };
    return exit(words.first()) || exit(words.last());
}

void checkTouchExit(QWidget* window, QStringList& problems) {
    // Main windows are not asked for an exit button, nor are windows marked by needsNoExit().
    if (qobject_cast<QMainWindow*>(window) || window->property(kNoExit).toBool()) return;
    // A single usable exit satisfies the check. The search also descends into dialogs owned by
    // this window, so the button's own window is compared: an exit there does not close this one.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && b->window() == window && isTouchExit(b)) return;
    problems << widgetPath(window) + QStringLiteral(": no touch exit (no \"Fechar\", \"Cancelar\" or \"OK\" button)");
}

}  // namespace

// Collects texts with the path of the widget that shows them. Widgets not visible at the time are
// passed over, so the window has to be on screen for more than its title to be found.
QList<ShownText> shownTexts(QWidget* window) {
    QList<ShownText> out;
    auto add = [&out](const QWidget* w, const QString& text, bool header = false) {
        if (!text.trimmed().isEmpty()) out.push_back({widgetPath(w), plain(text), header});
    };
    // The title is filed under the window's own path, by which the WholeLabel rule recognises it
    // and leaves it out.
    add(window, window->windowTitle());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisible()) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) add(w, b->text());
        if (auto* l = qobject_cast<QLabel*>(w)) add(w, l->text());
        if (auto* g = qobject_cast<QGroupBox*>(w)) add(w, g->title());
        // Takes the placeholder only; what has been typed into the field is not collected.
        if (auto* e = qobject_cast<QLineEdit*>(w)) add(w, e->placeholderText());
        // Includes the items of a closed list, since the user meets them on opening it.
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) add(w, c->itemText(i));
        if (auto* bar = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i)) add(w, bar->tabText(i));
        if (auto* view = qobject_cast<QTableView*>(w); view && view->model()) {
            QAbstractItemModel* m = view->model();
            for (int c = 0; c < m->columnCount(); ++c) {
                if (view->isColumnHidden(c)) continue;
                // The flag marks the text as a column title, which the Header entries of the table
                // require.
                if (!view->horizontalHeader()->isHidden())
                    add(w, m->headerData(c, Qt::Horizontal).toString(), true);
                // Only the first 60 rows are read, hidden ones among them counted, which bounds
                // the work on a long grid.
                for (int r = 0; r < m->rowCount() && r < 60; ++r)
                    if (!view->isRowHidden(r)) add(w, m->index(r, c).data().toString());
            }
        }
    }
    return out;
}

QStringList forbiddenWords(QWidget* window) {
    return forbiddenWords(shownTexts(window), window->windowTitle(), widgetPath(window));
}

// Puts messages that belong to no window through the same table. They are taken as they are,
// without plain(), and none is flagged as a column title, so the Header entries cannot match.
QStringList forbiddenWordsInMessages(const QStringList& messages) {
    QList<ShownText> texts;
    for (const QString& m : messages) texts.push_back({QStringLiteral("message"), m});
    return forbiddenWords(texts, {}, {});
}

// Makes checkTable() report columns wider than the viewport even where the grid could scroll to
// them.
void fitsWidth(QTableView* grid) { grid->setProperty(kFitsWidth, true); }

// The sample is read by checkField(), so the mark has an effect on line edits only. It lets an
// empty field be checked against the longest value it is meant to take.
void holds(QWidget* field, const QString& sample) { field->setProperty(kHolds, sample); }
void showsRows(QAbstractItemView* list, int rows) { list->setProperty(kShowsRows, rows); }
void needsNoExit(QWidget* window) { window->setProperty(kNoExit, true); }

QString widgetPath(const QWidget* w) {
    QStringList parts;
    // Climbs from the widget to its window and includes the window, but does not go on to the
    // window's own parent.
    for (const QWidget* a = w; a; a = a->isWindow() ? nullptr : a->parentWidget()) {
        QString name = a->objectName();
        // Unnamed ancestors, and those with Qt's internal "qt_" names, are skipped to keep the
        // path short, while the widget itself falls back to its class name. A nameless label in a
        // nameless panel of "frmPix" gives "frmPix/QLabel".
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) {
            if (a != w) continue;
            name = QString::fromLatin1(a->metaObject()->className());
        }
        parts.prepend(name);
    }
    return parts.join(QLatin1Char('/'));
}

// Expects a window that is already shown: widgets that are not visible are skipped, so on a hidden
// window only the checks of size, title and exit button have anything to say.
QStringList layoutProblems(QWidget* window) {
    QStringList problems;
    // Layout changes are applied through posted events. Measuring before these are handled could
    // read sizes from before the final layout.
    QApplication::processEvents();
    if (const QScreen* screen = window->screen()) {
        const QSize room = screen->availableGeometry().size();
        if (window->width() > room.width() || window->height() > room.height())
            problems << widgetPath(window) + QStringLiteral(": window %1x%2 on a %3x%4 screen")
                                                 .arg(window->width())
                                                 .arg(window->height())
                                                 .arg(room.width())
                                                 .arg(room.height());
    }
    // The whole title has to match, so "FrmPix", "TFrmPix" and "Form1" are caught, while a title
    // containing a space is not.
    static const QRegularExpression className(
        QStringLiteral("^(T?Frm[A-Z]\\w*|Form\\d*|Dialog|MainWindow|T[A-Z]\\w+)$"));
    if (className.match(window->windowTitle()).hasMatch())
        problems << widgetPath(window) + QStringLiteral(": window title \"") + window->windowTitle() +
                        QStringLiteral("\" is an internal name");
    checkTouchExit(window, problems);

    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // Windows owned by this one also turn up among its children, but they have a geometry of
        // their own and are not part of this layout.
        if (w->isWindow() || !w->isVisible()) continue;
        if (auto* bar = qobject_cast<QTabBar*>(w)) checkTabBar(bar, problems);
        // Tested after the tab bar check and before the others, so the inner parts of a combo box,
        // spin box or grid are neither measured nor tested for visibility on their own.
        if (partOfCompound(w, window)) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            checkButton(b, problems);
        else if (auto* l = qobject_cast<QLabel*>(w))
            checkLabel(l, problems);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            checkGroupBox(g, problems);
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            checkField(e, problems);
        else if (auto* t = qobject_cast<QTableView*>(w))
            checkTable(t, problems);
        else if (auto* v = qobject_cast<QListView*>(w))
            checkCells(v, problems);
        if (!isControl(w)) continue;
        // A control this small is reported once as squeezed; testing it for clipping and cover
        // would only add noise about the same cause.
        if (w->width() < 4 || w->height() < 4) {
            problems << describe(w) + QStringLiteral(": squeezed to %1x%2").arg(w->width()).arg(w->height());
            continue;
        }
        // The clipped rectangle goes on to the cover test, so that points already cut off or
        // scrolled out of sight are not probed.
        const QRect part = visiblePart(w, window, problems);
        checkCovered(w, window, part, problems);
    }
    problems.removeDuplicates();
    return problems;
}

}  // namespace zv::test
