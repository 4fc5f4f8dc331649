/*
 * Lists a product's lots and adds up the pieces typed beside them. loadLots reopens the dataset,
 * fill copies the lot names into the first column, and lotPieces sums the second. The total is
 * kept only as the text of Label2: CalcularClick writes it and total() reads it back. So the lots
 * are loaded before fill, and total() is asked for after the dialog was accepted.
 */
#include "tools/lot_grid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/core/currency.h"
#include "platform/db/dataset.h"
#include "platform/dialogs.h"

namespace zv {

// Counts the header as a row, so the table itself is made with 9999.
const int kLotGridRows = 10000;
const int kLotGridCleared = 11;  // rows emptied before each use

namespace {

const int kCounted = 20;  // rows that the total counts

QString shortest(Currency c) {
    return QString::fromStdString(c.toPlainString()).replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

int loadLots(Dataset& lots, qint64 indice, bool hideEmpty) {
    lots.open(hideEmpty
                  ? QStringLiteral("select * from lotes where idproduto = :PAR1 and quant > 0 order by lote")
                  : QStringLiteral("select * from lotes where idproduto = :PAR1 order by lote"),
              {{"PAR1", indice}});
    return lots.recordCount();
}

// Stops at the first cell that does not parse. "2", "", "3" gives "5"; "2", "x", "3" gives nothing
// and leaves "2" in `reached`, the last cell unread. Cells past the twentieth are ignored.
std::optional<QString> lotPieces(const QStringList& cells, QString* reached) {
    Currency total;
    for (int i = 0; i < cells.size() && i < kCounted; ++i) {
        const QString cell = cells[i].trimmed();
        if (cell.isEmpty()) continue;
        const std::optional<Currency> v = Currency::parseBR(cell.toStdString());
        if (!v) {
            if (reached) *reached = shortest(total);
            return std::nullopt;
        }
        total += *v;
    }
    if (reached) *reached = shortest(total);
    return shortest(total);
}

}  // namespace zv

TFrmGrade::TFrmGrade(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Grade de lotes"));
    auto* layout = new QVBoxLayout(this);
    ST1 = new QTableWidget(zv::kLotGridRows - 1, 2, this);
    ST1->setHorizontalHeaderLabels({QStringLiteral("Tamanho"), QStringLiteral("Qtd")});
    ST1->verticalHeader()->setDefaultSectionSize(28);
    ST1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ST1->installEventFilter(this);
    layout->addWidget(ST1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Total de peças:"), this));
    Label2 = new QLabel(QStringLiteral("0"), this);
    bottom->addWidget(Label2);
    bottom->addStretch(1);
    auto* recalc = new QPushButton(QStringLiteral("Recalcular peças"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    for (QPushButton* b : {recalc, ok}) {
        b->setMinimumHeight(48);
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);
    connect(recalc, &QPushButton::clicked, this, &TFrmGrade::CalcularClick);
    connect(ok, &QPushButton::clicked, this, &TFrmGrade::Button1Click);
    resize(480, 560);
}

void TFrmGrade::fill(zv::Dataset& lots) {
    // Fresh items in both columns also drop the pieces typed for the previous product; setItem
    // owns the new item and deletes the one it replaces.
    for (int r = 0; r < zv::kLotGridCleared; ++r)
        for (int c = 0; c < 2; ++c) ST1->setItem(r, c, new QTableWidgetItem());
    int row = 0;
    for (lots.first(); !lots.eof() && row < ST1->rowCount(); lots.next(), ++row) {
        auto* label = new QTableWidgetItem(lots[QStringLiteral("Lote")].asString());
        ST1->setItem(row, 0, label);
    }
    Label2->setText(QStringLiteral("0"));
}

bool TFrmGrade::CalcularClick() {
    QStringList cells;
    // A cell that was never filled has no item and counts as empty.
    for (int r = 0; r < 20 && r < ST1->rowCount(); ++r)
        cells << (ST1->item(r, 1) ? ST1->item(r, 1)->text() : QString());
    QString reached;
    const std::optional<QString> total = zv::lotPieces(cells, &reached);
    // Set before the error message, so the partial total is already visible behind it.
    Label2->setText(reached);
    if (!total) zv::dialogs::error(QStringLiteral("Quantidade inválida na grade de lotes: digite números."));
    return total.has_value();
}

void TFrmGrade::Button1Click() {
    // A partial total is no quantity: the operator corrects the cell first.
    if (CalcularClick()) accept();
}

// Reads "0" after fill; pieces typed later count only once CalcularClick has run, which "OK" does
// before accepting.
QString TFrmGrade::total() const { return Label2->text(); }

void TFrmGrade::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ST1->setFocus();
    // Starts on the quantity of the first lot, ready for typing.
    ST1->setCurrentCell(0, 1);
}

bool TFrmGrade::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ST1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter goes one row down in the same column, from row 0 to row 1, and stays on the
            // last row, 9998.
            ST1->setCurrentCell(std::min(ST1->currentRow() + 1, ST1->rowCount() - 1), ST1->currentColumn());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
