/*
 * Draws the two touch tabs and connects them to one TouchCatalogue. A touch on a list moves the
 * shared dataset to that row and then calls the handler, which queries the products; the first tab
 * copies the resulting page into fixed tiles, while the second paints straight from the open
 * result. Dataset listeners mark the current group or subgroup in the lists of both tabs. Choices
 * that belong to the sale, such as whether one is active or which price applies, come from the
 * caller's hooks. Errors raised while querying are shown as dialogs by guarded.
 */
#include "catalogue/touch_tabs.h"

#include <QEvent>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>

#include "platform/core/exceptions.h"
#include "platform/dataset_model.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "ui_touch_mod1.h"
#include "ui_touch_mod2.h"

namespace {

constexpr int kTileMargin = 3;
// Rows of group panels shown at once; more scroll.
constexpr int kGroupRows = 2;
// Pixels kept for the name and the price at the foot of a tile; the picture gets what is left
// above them.
constexpr int kNameHeight = 43;
constexpr int kPriceHeight = 20;

// The cell of a list view laid out in a grid: the grid's size, less a gap.
QSize cellSize(const QStyleOptionViewItem& option) {
    // A widget that is not a list view has no grid to ask, so a fixed size stands in.
    const auto* view = qobject_cast<const QListView*>(option.widget);
    return view ? view->gridSize() - QSize(2, 2) : QSize(80, 32);
}

// Draws `text` word-wrapped in `box`, in `font` or, when it does not fit,
// in the largest smaller size that does (down to 6 points); only a text that
// does not fit even then loses its end.
void drawFitted(QPainter* p, const QRect& box, const QString& text, QFont font, int alignment) {
    const int flags = alignment | Qt::TextWordWrap;
    // A font sized in pixels reports a point size of -1, so the loop does not run and the font is
    // used unchanged.
    for (qreal size = font.pointSizeF(); size >= 6; size -= 0.5) {
        font.setPointSizeF(size);
        const QFontMetrics fm(font);
        const QRect need = fm.boundingRect(box, flags, text);
        bool wordsFit = true;
        // Wrapping breaks between words, so a single long word can stick out sideways without
        // making the text taller. That is why word widths are tested apart from the height.
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            wordsFit = wordsFit && fm.horizontalAdvance(word) <= box.width();
        if (wordsFit && need.height() <= box.height()) break;
    }
    p->setFont(font);
    const QFontMetrics fm(font);
    QString shown = text;
    // The cut length is the box width times the whole lines that fit: a box 43 high with lines of
    // 14 holds 3, so the text is cut at three widths. At least one line is assumed.
    if (fm.boundingRect(box, flags, text).height() > box.height())
        shown = fm.elidedText(text, Qt::ElideRight, box.width() * std::max(1, box.height() / fm.height()));
    p->drawText(box, flags, shown);
}

// A group or subgroup panel: its name centred, the current one sky blue.
class PanelDelegate : public QStyledItemDelegate {
public:
    PanelDelegate(bool bold, QObject* parent) : QStyledItemDelegate(parent), bold_(bold) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return cellSize(option);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect panel = option.rect.adjusted(1, 1, -1, -1);
        p->save();
        // The selection is set by followCurrent from the dataset's cursor, so the blue panel shows
        // the current record and not just the last one touched.
        const bool current = option.state & QStyle::State_Selected;
        p->fillRect(panel, current ? QColor(135, 206, 235) : QColor(Qt::white));
        p->setPen(QColor(156, 163, 175));
        // With a one-pixel pen drawRect reaches one pixel past the rectangle's right and bottom,
        // hence the smaller rectangle.
        p->drawRect(panel.adjusted(0, 0, -1, -1));
        QFont font = option.font;
        font.setBold(bold_);
        p->setPen(Qt::black);
        drawFitted(p, panel.adjusted(3, 1, -3, -1), index.data().toString(), font, Qt::AlignCenter);
        p->restore();
    }

private:
    bool bold_;
};

// A tile of the second tab: the product's picture, name and price in the
// colours of its Cor.
class TileDelegate : public QStyledItemDelegate {
public:
    TileDelegate(zv::TouchTabs* tabs, QObject* parent) : QStyledItemDelegate(parent), tabs_(tabs) {}

    // Changed through TouchTabs::setTileLook, which also asks for the repaint these plain fields
    // cannot trigger.
    bool hidePicture = false;
    bool boldName = false;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return cellSize(option);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Values are read by row number through a const reference, so painting leaves the cursor
        // of the product result where paging and selection need it.
        const zv::Dataset& products = tabs_->catalogue.CadProd3;
        const int row = index.row();
        // The view may still ask for a row that the dataset has just lost; nothing is drawn for
        // it.
        if (!products.isOpen() || row >= products.recordCount()) return;
        const zv::TileColours colours = tabs_->DBCtrlGrid3PaintPanel(row);
        const QRect panel = option.rect.adjusted(1, 1, -1, -1);
        p->save();
        p->fillRect(panel, colours.tile);
        p->setPen(QColor(160, 160, 160));
        p->drawRect(panel.adjusted(0, 0, -1, -1));
        const QRect inner = panel.adjusted(kTileMargin, kTileMargin, -kTileMargin, -kTileMargin);
        // Laid out from the bottom up: with 100 pixels inside, the price takes the last 20, the
        // name the 43 above it and the picture the remaining 37.
        const QRect price(inner.left(), inner.bottom() - kPriceHeight + 1, inner.width(), kPriceHeight);
        QRect name(inner.left(), price.top() - kNameHeight, inner.width(), kNameHeight);
        if (hidePicture) {
            name.setTop(inner.top());
        } else {
            const QRect picture(inner.left(), inner.top(), inner.width(), name.top() - inner.top());
            QImage image;
            const QVariant foto = products.valueAt(row, products.fieldIndex(QStringLiteral("Foto")));
            // The height is tested first, so no picture is decoded for a tile too low to show it.
            // Missing or unreadable data makes loadFromData fail and leaves the space blank,
            // without a message from inside painting.
            if (picture.height() > 4 && image.loadFromData(foto.toByteArray())) {
                const QImage scaled =
                    image.scaled(picture.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
                p->drawImage(picture.center() - scaled.rect().center(), scaled);
            }
        }
        QFont font = option.font;
        font.setStretch(QFont::SemiCondensed);
        font.setBold(boldName);
        p->setPen(colours.text);
        drawFitted(p, name,
                   products.valueAt(row, products.fieldIndex(QStringLiteral("Descricao"))).toString(), font,
                   Qt::AlignHCenter | Qt::AlignTop);
        // The price is bold whatever boldName says.
        font.setBold(true);
        const QVariant preco = products.valueAt(row, products.fieldIndex(QStringLiteral("PrecoVendaVarR")));
        drawFitted(p, price, QStringLiteral("R$ ") + zv::tilePrice(preco.value<Currency>()), font,
                   Qt::AlignCenter);
        p->restore();
    }

private:
    zv::TouchTabs* tabs_;
};

void setFixedListHeight(QListView* view, int height) {
    view->setMinimumHeight(height);
    view->setMaximumHeight(height);
    // A list of no height is out of the way altogether.
    view->setHidden(height == 0);
}

// A group or subgroup list: panels at least `minimum` big and as wide as
// the longest name needs (within the list's width), and the list as high
// as its rows need, up to `maxRows` (it scrolls for more); an empty list
// with `hideEmpty` takes no height.
void fitPanels(QListView* view, QSize minimum, int maxRows, bool hideEmpty, bool bold) {
    // Called again whenever the names or the list's size change, so it must come to the same
    // result for the same input.
    QAbstractItemModel* model = view->model();
    const int count = model ? model->rowCount() : 0;
    if (count == 0 && hideEmpty) {
        setFixedListHeight(view, 0);
        return;
    }
    QFont font = view->font();
    font.setBold(bold);
    const QFontMetrics fm(font);
    int widest = 0;
    for (int r = 0; r < count; ++r)
        widest = std::max(widest, fm.horizontalAdvance(model->index(r, 0).data().toString()) + 12);
    const int frame = 2 * view->frameWidth();
    // Measured from the view's full width less its frame and not from the viewport, whose width
    // changes when a scroll bar comes or goes and would alter the number of panels per row.
    const int room = std::max(minimum.width(), view->width() - frame);
    // Example: a room of 500, a minimum of 80, a longest name needing 120 and 10 names give 4
    // panels a row and 3 rows. With maxRows 2 the list shows 2 rows, scrolls, and each cell is 498
    // / 4 = 124 wide.
    const int wanted = std::min(room, std::max(minimum.width(), widest));
    const int perRow = std::max(1, room / wanted);
    const int needed = (count + perRow - 1) / perRow;
    // At least one row, so an empty list without hideEmpty keeps the height of one.
    const int rows = std::clamp(needed, 1, maxRows);
    // The panels share the row's width; a scroll bar only when the rows
    // shown cannot hold them all (it would take width and wrap the rows).
    const QSize cell((room - 2) / perRow, minimum.height());
    view->setVerticalScrollBarPolicy(needed > rows ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Changing the height sends another resize, which ends up here again; the comparison keeps
    // that second pass from laying out the same grid once more.
    if (view->gridSize() != cell) view->setGridSize(cell);
    setFixedListHeight(view, rows * cell.height() + frame);
}

}  // namespace

// ------------------------------------------------------------- first tab

TTouchMod1::TTouchMod1(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TTouchMod1>()) {
    ui->setupUi(this);
    const Ui::TTouchMod1& u = *ui;
    // The position in this list is the tile number: showPage puts page.tiles[i] into entry i, and
    // tileTouched reports the same i. The widget numbers do not run in step (Image6 stands before
    // Image5, Label86 runs down to Label80), so entries cannot be derived by counting.
    tiles_ = {
        {u.Panel18, u.Image2, u.Memo4, u.Label23, u.Label66},
        {u.Panel19, u.Image4, u.Memo5, u.Label33, u.Label67},
        {u.Panel20, u.Image6, u.Memo6, u.Label35, u.Label68},
        {u.Panel21, u.Image5, u.Memo7, u.Label37, u.Label69},
        {u.Panel22, u.Image7, u.Memo8, u.Label39, u.Label70},
        {u.Panel23, u.Image8, u.Memo9, u.Label40, u.Label71},
        {u.Panel24, u.Image9, u.Memo10, u.Label41, u.Label72},
        {u.Panel25, u.Image10, u.Memo11, u.Label45, u.Label73},
        {u.Panel26, u.Image11, u.Memo12, u.Label46, u.Label74},
        {u.Panel27, u.Image12, u.Memo13, u.Label47, u.Label75},
        {u.Panel28, u.Image13, u.Memo14, u.Label48, u.Label76},
        {u.Panel29, u.Image14, u.Memo15, u.Label49, u.Label77},
        {u.Panel30, u.Image15, u.Memo16, u.Label50, u.Label78},
        {u.Panel31, u.Image16, u.Memo17, u.Label51, u.Label79},
        {u.Panel32, u.Image17, u.Memo18, u.Label52, u.Label86},
        {u.Panel33, u.Image18, u.Memo19, u.Label53, u.Label85},
        {u.Panel34, u.Image19, u.Memo20, u.Label54, u.Label84},
        {u.Panel35, u.Image20, u.Memo21, u.Label55, u.Label83},
        {u.Panel36, u.Image21, u.Memo22, u.Label56, u.Label82},
        {u.Panel37, u.Image22, u.Memo23, u.Label57, u.Label81},
        {u.Panel38, u.Image23, u.Memo24, u.Label58, u.Label80},
        {u.Panel39, u.Image24, u.Memo25, u.Label59, u.Label87},
        {u.Panel40, u.Image25, u.Memo26, u.Label60, u.Label88},
        {u.Panel41, u.Image26, u.Memo27, u.Label61, u.Label89},
        {u.Panel42, u.Image27, u.Memo28, u.Label62, u.Label90},
        {u.Panel43, u.Image28, u.Memo29, u.Label63, u.Label91},
        {u.Panel44, u.Image29, u.Memo30, u.Label64, u.Label92},
        {u.Panel45, u.Image30, u.Memo31, u.Label65, u.Label93},
    };
    // A click goes to the child widget under the pointer, so the picture and the name are watched
    // as well as the panel. The name's resize events are needed too, to fit its text again.
    for (const Tile& t : tiles_)
        for (QWidget* w : {t.panel, static_cast<QWidget*>(t.picture), static_cast<QWidget*>(t.name)})
            w->installEventFilter(this);
}

// Defined here, where the Ui class is complete; unique_ptr needs the full type to delete it.
TTouchMod1::~TTouchMod1() = default;

QHBoxLayout* TTouchMod1::groupsBar() const { return ui->layoutPanel15; }
QHBoxLayout* TTouchMod1::subgroupsBar() const { return ui->layoutPanel52; }

// The tile's name in bold, in the largest size up to 9 points in which
// every word and every line fits the name box (set as its style: the
// screen's style sheet would override a font set otherwise).
static void fitTileName(QLabel* name) {
    QFont font = name->font();
    font.setBold(true);
    const QRect box = name->contentsRect();
    qreal size = 9;
    // Sizes from 9 down to 6 are tried in half points. If none fits, the loop leaves with 5.5 and
    // that size is set.
    for (; size > 5.5; size -= 0.5) {
        font.setPointSizeF(size);
        const QFontMetrics fm(font);
        bool fits =
            fm.boundingRect(box, Qt::TextWordWrap | Qt::AlignHCenter, name->text()).height() <= box.height();
        for (const QString& word : name->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            fits = fits && fm.horizontalAdvance(word) <= box.width();
        if (fits) break;
    }
    name->setStyleSheet(QStringLiteral("color: black; font-weight: bold; font-size: %1pt;").arg(size));
}

void TTouchMod1::showPage(const zv::PageFill& page) {
    // All 28 tiles are written on every page, so a short page also wipes what the previous one
    // left in the remaining tiles.
    for (int i = 0; i < zv::kTilesPerPage; ++i) {
        const Tile& t = tiles_[i];
        const zv::TileContent& c = page.tiles[i];
        t.price->setText(c.price);
        t.key->setText(c.key);
        t.name->setText(c.name);
        // Must follow setText, since the fitting measures the label's current text.
        fitTileName(t.name);
        if (c.picture.isNull()) {
            t.picture->clear();
            t.picture->hide();
        } else {
            // The room is worked out from the panel and the name's maximum height because the
            // picture label may be hidden at this point, and its own size would then tell nothing
            // reliable.
            const QSize box(t.panel->width() - 2, t.panel->height() - t.name->maximumHeight() - 2);
            t.picture->setPixmap(
                QPixmap::fromImage(c.picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            t.picture->show();
        }
    }
}

bool TTouchMod1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize)
        for (const Tile& t : tiles_)
            if (watched == t.name) fitTileName(t.name);
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < zv::kTilesPerPage; ++i) {
            const Tile& t = tiles_[i];
            // Returning true ends the event here. Passed on, a release on the picture or name
            // could travel up to the panel, which is watched too, and report the same touch twice.
            if (watched == t.panel || watched == t.picture || watched == t.name) {
                emit tileTouched(i);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------ second tab

TTouchMod2::TTouchMod2(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TTouchMod2>()) {
    ui->setupUi(this);
    // The viewport is watched and not the list itself, since it is the area the tiles share and it
    // also changes when a scroll bar appears.
    ui->DBCtrlGrid3->viewport()->installEventFilter(this);
    setFixedListHeight(ui->DBCtrlGrid4, 0);
}

TTouchMod2::~TTouchMod2() = default;

QHBoxLayout* TTouchMod2::groupsBar() const { return ui->layoutPanel48; }

void TTouchMod2::setGridSize(int columns, int rows) {
    // layoutTiles divides by both numbers, so zero or less becomes one.
    columns_ = std::max(1, columns);
    rows_ = std::max(1, rows);
    layoutTiles();
}

void TTouchMod2::layoutTiles() {
    // The columns and rows asked for, as long as a tile stays big enough to
    // touch and to read; the grid scrolls to the rest.
    const QSize area = ui->DBCtrlGrid3->viewport()->size();
    // Example: a viewport of 700 x 400 with 7 columns and 4 rows gives tiles of 100 x 100. Asking
    // for 10 columns would give 70, which is raised to 84, so 8 fit across and the rest moves to
    // further rows.
    const QSize tile(std::max(84, area.width() / columns_), std::max(76, area.height() / rows_));
    if (ui->DBCtrlGrid3->gridSize() != tile) ui->DBCtrlGrid3->setGridSize(tile);
}

bool TTouchMod2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->DBCtrlGrid3->viewport() && event->type() == QEvent::Resize) layoutTiles();
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------ the handlers

namespace zv {

TouchTabs::TouchTabs(std::shared_ptr<Database> menuDb, Database* mainDb, TouchHooks hooks, QObject* parent,
                     QWidget* page1, QWidget* page2)
    : QObject(parent),
      catalogue(std::move(menuDb), mainDb),
      hooks_(std::move(hooks)),
      mod1_(new TTouchMod1(page1)),
      mod2_(new TTouchMod2(page2)) {
    Ui::TTouchMod1& u1 = *mod1_->ui;
    Ui::TTouchMod2& u2 = *mod2_->ui;
    // Both tabs get views on the same two datasets, so choosing a group on one tab moves the mark
    // on the other as well. The handlers differ, because the first tab fills pages and the second
    // a grid.
    bindList(u1.DBCtrlGrid5, catalogue.Grupos2, &TouchTabs::DBCtrlGrid5Click);
    bindList(u1.DBCtrlGrid6, catalogue.TabSubGrupos, &TouchTabs::DBCtrlGrid6Click);
    bindList(u2.DBCtrlGrid2, catalogue.Grupos2, &TouchTabs::DBCtrlGrid2Click);
    bindList(u2.DBCtrlGrid4, catalogue.TabSubGrupos, &TouchTabs::DBCtrlGrid4Click);

    auto* products =
        new DatasetTableModel({{QStringLiteral("Descricao"), QStringLiteral("Descrição")}}, this);
    // TileDelegate reads its values from the dataset directly; what the view needs from this model
    // is the rows and their changes.
    products->setDataset(&catalogue.CadProd3);
    models_.push_back(products);
    u2.DBCtrlGrid3->setModel(products);
    u2.DBCtrlGrid3->setItemDelegate(new TileDelegate(this, this));
    // The record is made current before the hook runs, so the hook finds the touched product in
    // CadProd3. A row beyond the current result is ignored.
    connect(u2.DBCtrlGrid3, &QListView::clicked, this, [this](const QModelIndex& index) {
        Dataset& d = catalogue.CadProd3;
        if (!d.isOpen() || index.row() >= d.recordCount()) return;
        d.moveTo(index.row());
        if (hooks_.gridTouched) hooks_.gridTouched();
    });

    // The hook receives the text of the hidden key label. For an empty tile that is
    // emptyTileMarker() and not a product's Indice, so the receiver has to tell them apart.
    connect(mod1_, &TTouchMod1::tileTouched, this, [this](int i) {
        if (hooks_.tileTouched) hooks_.tileTouched(mod1_->tile(i).key->text());
    });
    // The same handler as a touched group: querying the group again is what brings the first page
    // back.
    connect(u1.SpeedButton13, &QPushButton::clicked, this, &TouchTabs::cxDBVerticalGridGrupoClick);
    connect(u1.SpeedButton14, &QPushButton::clicked, this, &TouchTabs::SpeedButton14Click);
    u1.Label31->installEventFilter(this);
    u2.LbOrdem->installEventFilter(this);
    // clicked fires on a user's touch and not when code changes the check mark, so setting a
    // button from code does not run the handler.
    for (QRadioButton* r : {u1.RadioGroup2Indice, u1.RadioGroup2Descricao})
        connect(r, &QRadioButton::clicked, this, &TouchTabs::RadioGroup2Click);
    for (QRadioButton* r : {u2.RadioGroup1Indice, u2.RadioGroup1Descricao})
        connect(r, &QRadioButton::clicked, this, &TouchTabs::RadioGroup1Click);
}

TouchTabs::~TouchTabs() {
    // The listeners hold plain pointers to the views, so they are removed before the views are
    // deleted. The datasets belong to `catalogue`, a member, and are still alive throughout this
    // body.
    for (const auto& [dataset, token] : listeners_) dataset->removeListener(token);
    // The views and their models go before the datasets they show.
    delete mod1_;
    delete mod2_;
    for (DatasetTableModel* m : models_) delete m;
}

bool TouchTabs::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        // Refits a list to its new width; the event itself still goes on to the list.
        auto it = fitters_.find(watched);
        if (it != fitters_.end()) it->second();
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == mod1_->ui->Label31) {
            LbOrdemClick(true);
            return true;
        }
        if (watched == mod2_->ui->LbOrdem) {
            LbOrdemClick(false);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TouchTabs::bindList(QListView* view, Dataset& dataset, void (TouchTabs::*handler)()) {
    auto* model = new DatasetTableModel({{QStringLiteral("Descricao"), QStringLiteral("Descrição")}}, this);
    model->setDataset(&dataset);
    models_.push_back(model);
    view->setModel(model);
    const bool bold = view == mod2_->ui->DBCtrlGrid2;
    view->setItemDelegate(new PanelDelegate(bold, view));
    // The panels follow the names they show.
    const QSize minimum = view->gridSize();
    // Groups take up to two rows, the subgroup strips one; the second tab's
    // strip shows only once a group with subgroups is touched there.
    const bool strip = view == mod1_->ui->DBCtrlGrid6 || view == mod2_->ui->DBCtrlGrid4;
    const bool hidden = view == mod2_->ui->DBCtrlGrid4;
    // `minimum` is the grid size the view had before the first fit, captured by value. fitPanels
    // overwrites the view's grid size, so reading it here each time would take the last fitted
    // width as the minimum and the panels could not become narrower again. stripShown_ is read
    // through `this` instead, so each run sees its present value.
    auto fit = [this, view, minimum, strip, hidden, bold] {
        if (hidden && !stripShown_)
            setFixedListHeight(view, 0);
        else
            fitPanels(view, minimum, strip ? 1 : kGroupRows, hidden, bold);
    };
    // The view is the context object of these connections, so they end when it is deleted.
    connect(model, &QAbstractItemModel::modelReset, view, fit);
    connect(model, &QAbstractItemModel::rowsInserted, view, fit);
    connect(model, &QAbstractItemModel::rowsRemoved, view, fit);
    view->installEventFilter(this);
    fitters_[view] = fit;
    // `dataset` is captured by reference, which holds because the datasets passed in are members
    // of `catalogue` and outlive the views. The cursor moves first, since the handlers take the
    // group or subgroup from the current row.
    connect(view, &QListView::clicked, this, [this, &dataset, handler](const QModelIndex& index) {
        if (!dataset.isOpen() || index.row() >= dataset.recordCount()) return;
        dataset.moveTo(index.row());
        (this->*handler)();
    });
    // Comes after setModel, because the listener uses view->model() without testing it.
    followCurrent(view, dataset);
}

void TouchTabs::followCurrent(QListView* view, Dataset& dataset) {
    // The current group or subgroup is the marked panel.
    const int token = dataset.addListener([view](Dataset& d, Dataset::Event e) {
        if (e != Dataset::Event::Opened && e != Dataset::Event::Scrolled) return;
        const int row = d.currentIndex();
        // A row the view's model does not hold clears the mark instead of leaving it on the former
        // panel. setCurrentIndex does not emit clicked, so following the cursor starts no new
        // query.
        if (row >= 0 && row < view->model()->rowCount())
            view->setCurrentIndex(view->model()->index(row, 0));
        else
            view->clearSelection();
    });
    listeners_.emplace_back(&dataset, token);
}

void TouchTabs::setTileLook(bool hidePicture, bool boldName) {
    // The cast relies on the constructor having given this grid a TileDelegate; a different
    // delegate there would need a change here.
    auto* delegate = static_cast<TileDelegate*>(mod2_->ui->DBCtrlGrid3->itemDelegate());
    delegate->hidePicture = hidePicture;
    delegate->boldName = boldName;
    mod2_->ui->DBCtrlGrid3->viewport()->update();
}

template <class F>
void TouchTabs::guarded(F&& op) {
    // Wraps the handlers that reach the database, as Qt does not support exceptions leaving a
    // slot. Just these two types are turned into a dialog; others pass through to the caller.
    try {
        op();
    } catch (const DbError& e) {
        dialogs::error(e.message());
    } catch (const EZvException& e) {
        dialogs::error(QString::fromStdString(e.Message()));
    }
}

void TouchTabs::showFill(const PageFill& page) {
    // The tiles come first, so those filled before an unreadable picture are on the screen while
    // the message is open.
    mod1_->showPage(page);
    if (!page.error.isEmpty()) dialogs::error(page.error);
}

void TouchTabs::UpdateGrupoClick() {
    guarded([this] { catalogue.reloadGroups(); });
}

void TouchTabs::TabSheet1Show() { cxDBVerticalGridGrupoClick(); }

void TouchTabs::cxDBVerticalGridGrupoClick() {
    // A hook that is not set does not block: the page loads unless saleActive exists and answers
    // false. Without usePrice2 the normal price is shown.
    if (hooks_.saleActive && !hooks_.saleActive()) return;
    const bool price2 = hooks_.usePrice2 && hooks_.usePrice2();
    guarded([&] { showFill(catalogue.groupPage(price2)); });
}

void TouchTabs::DBCtrlGrid5Click() { cxDBVerticalGridGrupoClick(); }

void TouchTabs::DBCtrlGrid6Click() {
    guarded([this] { showFill(catalogue.subgroupPage()); });
}

void TouchTabs::SpeedButton14Click() {
    if (hooks_.saleActive && !hooks_.saleActive()) return;
    guarded([this] {
        // Once the result is used up there is no page, and the tiles keep showing the last one.
        if (std::optional<PageFill> page = catalogue.nextPage()) showFill(*page);
    });
}

void TouchTabs::DBCtrlGrid2Click() {
    guarded([this] {
        // The subgroup strip shows when the group has subgroups.
        stripShown_ = catalogue.queryGroupGrid();
        // The strip must be fitted again by hand: any fit triggered while the subgroups were being
        // reloaded still saw the old stripShown_, since it is assigned after queryGroupGrid
        // returns.
        fitters_[mod2_->ui->DBCtrlGrid4]();
    });
}

void TouchTabs::DBCtrlGrid4Click() {
    guarded([this] { catalogue.querySubgroupGrid(); });
}

TileColours TouchTabs::DBCtrlGrid3PaintPanel(int row) const {
    const Dataset& d = catalogue.CadProd3;
    return tileColours(d.valueAt(row, d.fieldIndex(QStringLiteral("Cor"))).toString());
}

void TouchTabs::LbOrdemClick(bool firstTab) {
    QWidget* choice = firstTab ? static_cast<QWidget*>(mod1_->ui->RadioGroup2) : mod2_->ui->RadioGroup1;
    // isHidden tells whether the box itself was hidden; isVisible would also be false merely
    // because its tab is not on screen, and the toggle would go wrong.
    choice->setVisible(choice->isHidden());
}

void TouchTabs::RadioGroup1Click() {
    // The order is shared by both tabs. It changes the caption now and the sorting from the next
    // query on; the products already shown stay as they are. RadioGroup2Click does the same from
    // the first tab's box.
    catalogue.order = orderOfChoice(mod2_->ui->RadioGroup1Indice->isChecked() ? 0 : 1);
    mod2_->ui->RadioGroup1->hide();
    showOrder();
}

void TouchTabs::RadioGroup2Click() {
    catalogue.order = orderOfChoice(mod1_->ui->RadioGroup2Indice->isChecked() ? 0 : 1);
    mod1_->ui->RadioGroup2->hide();
    showOrder();
}

void TouchTabs::O1Click() {
    if (hooks_.registerOpen && !hooks_.registerOpen()) return;
    const DialogAnswer a = dialogs::inputAnswer(
        QStringLiteral("Ordenação"), QStringLiteral("Digite o campo para ordenação (indice ou descricao)"),
        orderDescricao());
    // Cancelling counts as answering "Descricao", so it sets that order even when "Indice" was in
    // use. An unknown word confirmed with Ok, such as "preco", keeps the current order through
    // orderOfAnswer.
    const QString answer = a.button == DialogButton::Ok ? a.text : orderDescricao();
    catalogue.order = orderOfAnswer(answer, catalogue.order);
    showOrder();
}

// Has to follow every change of catalogue.order, because the two captions are plain copies of it.
void TouchTabs::showOrder() {
    mod1_->ui->Label31->setText(catalogue.order);
    mod2_->ui->LbOrdem->setText(catalogue.order);
}

}  // namespace zv
