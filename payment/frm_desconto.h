// The discount dialog "Desconto": a discount on the whole current sale as a
// percentage or an amount, with a reason, within the operator's allowance
// (ordinary mode, modal) or up to the whole sale (administrative mode, not
// modal; the opener sets LbAdm, Label5 and Label6). Created at start-up and
// hidden between uses. The rules are in payment/discount.h.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "platform/screen_instance.h"

namespace Ui {
class TFrmDesconto;
}

class TFrmDesconto : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDesconto(QWidget* parent = nullptr);
    ~TFrmDesconto() override;

    std::unique_ptr<Ui::TFrmDesconto> ui;

    // The main screen's "[F9] CALCULAR" and its discount label Desc (set by
    // the main screen when it opens the dialog).
    std::function<void()> recalculate;
    std::function<void(const QString&)> showDiscount;

    // LbAdm: "1" administrative, "0" ordinary.
    void setAdministrative(bool on);
    // Label5 (largest percentage) and Label6 (largest amount).
    void setLimits(const QString& percent, const QString& amount);
    // The administrative mode's limits: 100 per cent, and the whole goods.
    void setAdministrativeLimits();

    void FormShow();
    void OKBtnClick();
    void CancelBtnClick();
    void DBEdit13Exit();
    void DBEdit1Exit();
    void DBEdit13KeyDown(int key);
    void DBEdit1KeyDown(int key);
    // A full stop typed in either field enters a comma; true when the key was replaced.
    bool DBEdit13KeyPress(QObject* field, const QString& text);
    // Whether the dialog may close (not while the warning is shown); resets LbAdm.
    bool FormClose();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool leaving_ = false;
};

extern zv::ScreenInstance<TFrmDesconto> FrmDesconto;
