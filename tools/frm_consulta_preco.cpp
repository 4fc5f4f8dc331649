/*
 * Runs the price lookup dialog and a separate not-found alert. Typed text is upper-cased, and
 * Enter or the search button sends it to zv::searchProducts, which reopens the shared product
 * dataset; the count that comes back decides between a warning, the two labels alone, or the
 * labels with a grid. The dataset's current record is the state they share: selecting a grid row
 * moves it, and the labels show it. An event filter on the field and the grid catches the keys
 * before those widgets do. The lookup does not use the alert itself.
 */
#include "tools/frm_consulta_preco.h"

#include <QApplication>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/dataset_model.h"
#include "platform/dataset_navigator.h"
#include "platform/db/dataset.h"
#include "platform/empty_field.h"
#include "tools/price_lookup.h"

namespace {

// Window heights without and with the grid of several products.
const int kCompactHeight = 330;
const int kListHeight = 620;

}  // namespace

TFrmConsultaPreco::TFrmConsultaPreco(zv::Dataset* products, QWidget* parent)
    : QDialog(parent), products_(products) {
    setWindowTitle(QStringLiteral("Consulta de preços"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Digite o Código do produto ou passe o leitor:"), this));
    auto* search = new QHBoxLayout;
    DBEdit6 = new QLineEdit(this);
    DBEdit6->setMinimumHeight(44);
    search->addWidget(DBEdit6, 1);
    auto* image31 = new QPushButton(QStringLiteral("Buscar"), this);
    image31->setObjectName(QStringLiteral("Image31"));
    image31->setMinimumSize(96, 44);
    // With auto-default off, here and on the close button, Enter in the grid presses neither; in
    // the field the event filter handles Enter.
    image31->setAutoDefault(false);
    search->addWidget(image31);
    layout->addLayout(search);
    auto* form = new QFormLayout;
    LbDescricao = new QLabel(this);
    LbPreco = new QLabel(this);
    QFont big = LbPreco->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    LbDescricao->setFont(big);
    LbPreco->setFont(big);
    form->addRow(QStringLiteral("Descrição do produto:"), LbDescricao);
    form->addRow(QStringLiteral("Preço:"), LbPreco);
    layout->addLayout(form);
    LbNaoLocalizado = new QLabel(QStringLiteral("CÓDIGO NÃO LOCALIZADO"), this);
    LbNaoLocalizado->setStyleSheet(QStringLiteral("color: #b91c1c; font-weight: bold;"));
    LbNaoLocalizado->hide();
    layout->addWidget(LbNaoLocalizado);
    DBGrid1 = new QTableView(this);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->hide();
    layout->addWidget(DBGrid1, 1);
    // A touch counter has no Esc key.
    auto* close = new QPushButton(QStringLiteral("Fechar"), this);
    close->setObjectName(QStringLiteral("BtnFechar"));
    close->setMinimumSize(160, 44);
    close->setAutoDefault(false);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    using Kind = zv::DatasetTableModel::Kind;
    model_ = new zv::DatasetTableModel(
        {{QStringLiteral("Descricao"), QStringLiteral("Descrição"), Kind::Text, false},
         {QStringLiteral("PrecoVendaVarR"), QStringLiteral("Preço"), Kind::Money, false}},
        this);
    model_->setDataset(products_);
    // Must come before the connect to selectionModel() below: setModel gives the view a new
    // selection model, and a connection made to an earlier one would hear nothing.
    DBGrid1->setModel(model_);
    DBGrid1->setColumnWidth(0, 500);
    DBGrid1->setColumnWidth(1, 150);
    labels_ = new zv::DatasetLabels(this);
    labels_->bind(LbDescricao, QStringLiteral("Descricao"));
    labels_->bind(LbPreco, QStringLiteral("PrecoVendaVarR"), zv::DatasetLabels::Kind::Money);
    // The labels follow the products from the first search on: the window
    // never opens on the product another screen looked up last.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) {
                // An invalid index means that no row is current, and the bounds test keeps moveTo
                // within the open result.
                if (now.isValid() && products_ && products_->isOpen() && now.row() < products_->recordCount())
                    zv::datasetAction([&] { products_->moveTo(now.row()); });
            });
    connect(image31, &QPushButton::clicked, this, &TFrmConsultaPreco::Image31Click);
    // Upper-case input, as the field of the program does.
    connect(DBEdit6, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) DBEdit6->setText(t.toUpper());
    });
    DBEdit6->installEventFilter(this);
    DBGrid1->installEventFilter(this);
    resize(720, kCompactHeight);
}

TFrmConsultaPreco::~TFrmConsultaPreco() {
    // The dataset belongs to the caller and is not deleted here. labels_ and model_ are children,
    // deleted only by the base destructor after this body, so both let go of the dataset first.
    labels_->setDataset(nullptr);
    model_->setDataset(nullptr);
}

void TFrmConsultaPreco::Image31Click() {
    if (!products_) return;
    int found = 0;
    // When the search fails, nothing below runs, so the typed text stays in the field for another
    // try.
    if (!zv::datasetAction([&] { found = zv::searchProducts(*products_, DBEdit6->text().trimmed()); }))
        return;
    zv::emptyField(DBEdit6);
    // With nothing found the labels are detached, so they are not tied to an empty result; with 1
    // or more they follow the dataset's current record.
    labels_->setDataset(found > 0 ? products_ : nullptr);
    if (found == 0) {
        LbNaoLocalizado->show();
        DBEdit6->setFocus();
        return;
    }
    LbNaoLocalizado->hide();
    if (found == 1) {
        DBGrid1->hide();
        resize(width(), kCompactHeight);
        DBEdit6->setFocus();
    } else {
        resize(width(), kListHeight);
        DBGrid1->show();
        // Makes the first product current, so the handler in the constructor moves the dataset to
        // row 0 and the labels have a product before the operator picks one.
        DBGrid1->selectRow(0);
        DBGrid1->setFocus();
    }
    // Comes after the resize, because the position is worked out from the new height.
    centre();
}

void TFrmConsultaPreco::DBEdit6KeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) Image31Click();
}

void TFrmConsultaPreco::DBGrid1KeyDown(int key) {
    if (key == Qt::Key_Left || key == Qt::Key_Right) DBEdit6->setFocus();
}

bool TFrmConsultaPreco::FormKeyDown(int key) {
    if (key != Qt::Key_Escape) return false;
    reject();
    return true;
}

bool TFrmConsultaPreco::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Tried before the keys of each widget, so Escape closes the window from the field and the
        // grid alike.
        if (FormKeyDown(key)) return true;
        if (watched == DBEdit6 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            DBEdit6KeyDown(key);
            return true;
        }
        // Left and Right lead back to the field for the next code instead of changing the column;
        // Up and Down still reach the grid.
        if (watched == DBGrid1 && (key == Qt::Key_Left || key == Qt::Key_Right)) {
            DBGrid1KeyDown(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmConsultaPreco::centre() {
    const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    // Centres over the parent's top-level window, or on the screen without a parent; an empty area
    // leaves the window where it is. Over a 1000 x 800 frame at 0,0 the centre is 499,399; a 720 x
    // 330 dialog has its own at 359,164, so it moves to 140,235.
    const QRect area = main ? main->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid()) move(area.center() - rect().center());
}

TFrmAlerta::TFrmAlerta(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Alerta"));
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QLabel(QStringLiteral("CÓDIGO NÃO LOCALIZADO"), this);
    panel->setAlignment(Qt::AlignCenter);
    // Without this the label would not paint the highlight colour behind its text.
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Highlight);
    panel->setForegroundRole(QPalette::HighlightedText);
    QFont big = panel->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    panel->setFont(big);
    layout->addWidget(panel, 1);
    // Keeps the auto-default that a push button has in a dialog, so Enter closes the alert too.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setMinimumHeight(56);
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &TFrmAlerta::Button1Click);
    resize(520, 260);
}

void TFrmAlerta::Button1Click() { accept(); }

void TFrmAlerta::showAlert(QWidget* parent) {
    // Lives on the stack: exec() blocks until the alert is closed, and it is destroyed on return.
    TFrmAlerta alert(parent);
    alert.exec();
}
