// The closing screen "FECHAMENTO DO CAIXA": the closing lines of the period
// for the operator to count ("Digitado"), the recorded column "Sistema"
// behind a password, the partial sum, and "Executar o fechamento", which
// works out the differences and totals, closes the register, produces the
// closing reports and ends the program. Created once at start-up; the period
// form shows it without waiting.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "payment/cash_closing.h"
#include "platform/screen_instance.h"

namespace Ui {
class TFrmFechamento;
}

namespace zv {
class DatasetTableModel;
}

class TFrmFechamento : public QWidget {
    Q_OBJECT
public:
    explicit TFrmFechamento(QWidget* parent = nullptr);
    ~TFrmFechamento() override;

    std::unique_ptr<Ui::TFrmFechamento> ui;

    void FormShow();        // the totals back to "0,00"
    void CheckBox1Click();  // unlocks the "Sistema" column with the closing-column password
    void Button1Click();    // "Somar parcial..."
    void Label14Click();    // "Executar o fechamento": refused while a counted amount is no amount
    void ButPrintClick();   // the closing reports (hidden; called by the run)

    // The closing period, given by the period form before it shows the screen.
    void setPeriod(const zv::ClosingPeriod& period) { period_ = period; }
    const zv::ClosingPeriod& period() const { return period_; }
    // What the last run worked out; nothing before a run or when it was left.
    const std::optional<zv::ClosingResult>& result() const { return result_; }
    bool covered() const;
    bool systemColumnVisible() const;

    // Station file with the closing-column password (protected form, or
    // clear); without it the column cannot be unlocked.
    static QString columnPasswordFile();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showTotals(const zv::ClosingTotals& t);
    QString countedRefusal();

    zv::DatasetTableModel* lines_ = nullptr;
    zv::ClosingPeriod period_;
    std::optional<zv::ClosingResult> result_;
};

// The instance created at start-up; null before.
extern zv::ScreenInstance<TFrmFechamento> FrmFechamento;
