// The warning box "C U I D A D O   -   A T E N Ç Ã O" ("O VALOR PAGO É MENOR
// QUE O VALOR DA COMPRA!", "OK" closes it). Made at start-up; the payment
// form may show it.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/screen_instance.h"

namespace Ui {
class TFrmAviso;
}

class TFrmAviso : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAviso(QWidget* parent = nullptr);
    ~TFrmAviso() override;

    std::unique_ptr<Ui::TFrmAviso> ui;
};

// The instance created at start-up; null before.
extern zv::ScreenInstance<TFrmAviso> FrmAviso;
