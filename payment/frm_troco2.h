// The second payment and change form "Troco": the payment form itself
// (payment/frm_troco.h: the same lines, boxes, "Somar" and finish) with a
// grid "SGComandos" beside it that puts the payment methods on function
// keys. A key asks for the amount ("Valor", "Digite o valor para " and the
// method, proposing what is still missing) and adds it to the method's line.
// The receive opens this form instead of the first one while the station
// file "Troco.txt" exists (TFrmMenu::TrocoClick).
//
// Keys and rows (the grid's labels follow the keys):
//   rows 1 to 3   F1 to F3
//   rows 4 to 7   F5 to F8      (F4 finishes the sale, as on the first form)
//   rows 8 to 10  F10 to F12    (F9 belongs to no row)
// The methods fill the rows in the order of their names; a method beyond the
// tenth gets no key (its line is still typed in the grid).
#pragma once

#include <QString>
#include <QStringList>

#include "payment/frm_troco.h"
#include "platform/core/currency.h"
#include "platform/screen_instance.h"

class QTableWidget;

namespace zv {

// The key labels of the grid's rows 1, 2, ...: "F1", "F2", "F3", "F5" ... "F12".
const QStringList& shortcutKeys();
// The row (1 to 10) of a function key (Qt::Key_F1 ...); 0 for a key without row.
int shortcutRow(int qtKey);
// The amount a shortcut proposes: what the change box shows, with its sign
// reversed (what is missing while the change is negative), while the box is
// not empty; the sale's total otherwise.
Currency proposedAmount(const QString& changeBox, Currency saleTotal);

}  // namespace zv

class TFrmTroco2 : public TFrmTroco {
    Q_OBJECT
public:
    explicit TFrmTroco2(QWidget* parent = nullptr);
    ~TFrmTroco2() override;

    QTableWidget* SGComandos = nullptr;  // "Comando", "Forma de pgto"

    // The grid filled with the payment methods (each showing of the form).
    void fillShortcuts();
    // The shortcuts, F4 and Esc; true when the key was used.
    bool FormKeyDown(int key);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The amount asked for the method of grid row `row` (1 ...) and added to
    // its payment line.
    void addToMethod(int row);
};

extern zv::ScreenInstance<TFrmTroco2> FrmTroco2;
