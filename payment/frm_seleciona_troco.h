// "Selecionar forma de pagamento": how a delivery's customer will pay the
// courier, asked by the delivery registration when the change is to be
// given. Either a method other than cash (the box shows its name, disabled)
// or the cash amount tendered (the box enabled for it, typed on the screen's
// numeric keys and read as a typed amount: a sign, letters or a fraction of
// a cent are refused with their message). The dialog writes
// nothing: the caller reads Edit1 and the list's current method. Made anew
// for every use and shown modally; it cannot be left without an answer.
#pragma once

#include <QDialog>

#include <memory>

#include "platform/db/dataset.h"

namespace Ui {
class TFrmSelecionaTroco;
}

namespace zv {
class DatasetTableModel;
}

class TFrmSelecionaTroco : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSelecionaTroco(QWidget* parent = nullptr);
    ~TFrmSelecionaTroco() override;

    std::unique_ptr<Ui::TFrmSelecionaTroco> ui;
    // The payment methods ("Select * from TabFormas order by formapgto").
    zv::Dataset TabFormas;

    // The answer: the box's text, and the method the list stands on.
    QString answer() const;
    QString method();

    void DBGrid2CellClick(int row);
    void DBGrid2DblClick(int row);  // a method other than cash chosen and the dialog closed
    void DBGrid2KeyDown(int key);
    void BitBtn1Click();
    void Edit1KeyDown(int key);
    // True when the dialog may close.
    bool FormCloseQuery();

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True unless the box holds a cash amount that is no amount (said).
    bool cashAmountRead();

    zv::DatasetTableModel* model_ = nullptr;
    bool accepting_ = false;
};
