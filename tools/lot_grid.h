// The lot grid "Grade de lotes": for a product sold by lot, the operator
// types the pieces taken of each lot and their total becomes the quantity
// of the item being entered. The lots are only listed; the pieces per lot
// are not stored.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QTableWidget;

namespace zv {

class Dataset;

// The grid's rows (header included), and the rows emptied before each use.
extern const int kLotGridRows;
extern const int kLotGridCleared;

// Reopens `lots` (a dataset over lotes) with the lots of the product
// `indice` ordered by Lote; only those with Quant above 0 when
// `hideEmpty` (the shop's SaldoNegativo is "Não"). The number of lots.
int loadLots(Dataset& lots, qint64 indice, bool hideEmpty);

// The total of pieces of the "Qtd" cells of rows 1 to 20 (`cells` holds
// rows 1, 2, ...; empty cells are skipped), in the shortest decimal form
// ("6,5"). Nothing when a cell is not a number; `reached` then holds the
// total so far.
std::optional<QString> lotPieces(const QStringList& cells, QString* reached = nullptr);

}  // namespace zv

class TFrmGrade : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGrade(QWidget* parent = nullptr);

    QTableWidget* ST1 = nullptr;  // "Tamanho", "Qtd"
    QLabel* Label2 = nullptr;     // the total of pieces

    // Writes the lots of `lots` (from the first) into the grid, rows 1 to 11
    // emptied first.
    void fill(zv::Dataset& lots);
    // "Recalcular peças". False when a "Qtd" cell is not a number (said);
    // the total then shows what was reached before it.
    bool CalcularClick();
    // "OK": the total, then the window closes accepted; with a cell that is
    // not a number the window stays open and hands nothing over.
    void Button1Click();
    // The total handed to the sale screen by "OK".
    QString total() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
