// The movements view "FrmFechar": the register's opening date and float,
// the payments by method since the opening (the work table tempfinanceiro),
// the day's cash lines, the withdrawals and the money that should be in the
// drawer. Made anew for each use and shown modally.
#pragma once

#include <QDate>
#include <QDialog>
#include <memory>

#include "payment/cash_register.h"

namespace Ui {
class TFrmFechar;
}

namespace zv {
class DatasetTableModel;
}

class TFrmFechar : public QDialog {
    Q_OBJECT
public:
    // `day`: the main screen's day, whose cash lines the lower grid lists.
    TFrmFechar(const zv::Movements& movements, const QDate& day, QWidget* parent = nullptr);
    ~TFrmFechar() override;

    std::unique_ptr<Ui::TFrmFechar> ui;

    void FormActivate();  // the lower grid reloaded with every cash line of the day

protected:
    void showEvent(QShowEvent* event) override;

private:
    QDate day_;
    zv::DatasetTableModel* methods_ = nullptr;
    zv::DatasetTableModel* lines_ = nullptr;
};
