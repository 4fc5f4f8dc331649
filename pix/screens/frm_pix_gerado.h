// The QR window "PIX" of a waiting charge: the amount, its QR code, "Cancelar Cobrança"
// (the PIX form's cancel, then both windows close) and "Imprimir Cobrança"
// (the QR code printed with the shop, the attendant and the customer).
#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <memory>

namespace Ui {
class TFrmPIXGerado;
}
class TFrmPix;

class TFrmPIXGerado : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPIXGerado(TFrmPix* owner);
    ~TFrmPIXGerado() override;

    std::unique_ptr<Ui::TFrmPIXGerado> ui;

    // The QR picture (one pixel per module), shown enlarged.
    void showCode(const QImage& qr);
    const QImage& code() const { return code_; }
    // The amount charged ("R$ 12,34"), over the code while it waits.
    void showAmount(const QString& amount);

    void ConfirmaNovoClick();  // "Cancelar Cobrança"
    void Button1Click();       // "Imprimir Cobrança"

private:
    QPointer<TFrmPix> owner_;
    QImage code_;
};

// The newest QR window (nullptr when none is left).
extern QPointer<TFrmPIXGerado> FrmPIXGerado;
