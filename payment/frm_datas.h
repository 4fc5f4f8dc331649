// The period form "Datas", the first step of closing the cash register: the
// start (the register's opening, fixed) and the end of the closing period,
// and "OK", which checks the operator's password, writes the closing lines
// and shows the closing screen. Made anew for each closing and shown modally.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <memory>
#include <optional>

#include "payment/cash_closing.h"

namespace Ui {
class TFrmDatas;
}

class TFrmDatas : public QDialog {
    Q_OBJECT
public:
    // `opening`: the register's opening date and time, the period's start.
    explicit TFrmDatas(const QDateTime& opening, QWidget* parent = nullptr);
    ~TFrmDatas() override;

    std::unique_ptr<Ui::TFrmDatas> ui;

    void FormActivate();  // the end date becomes today
    void Button1Click();  // "OK"

    // The period of the pickers and their times; nothing (after the
    // conversion error was shown) when a time does not read.
    std::optional<zv::ClosingPeriod> period();

protected:
    void showEvent(QShowEvent* event) override;
};
