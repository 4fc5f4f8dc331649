// The confirmation "ABRIR NOVA VENDA": one large button that opens a new
// sale and "Cancelar". Made at start-up with the other long-lived screens;
// the sale screen asks its new-sale question through the dialog service, so
// no operation of the program shows this window.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/screen_instance.h"

namespace Ui {
class TFrmConfirmaVenda;
}

class TFrmConfirmaVenda : public QDialog {
    Q_OBJECT
public:
    explicit TFrmConfirmaVenda(QWidget* parent = nullptr);
    ~TFrmConfirmaVenda() override;

    std::unique_ptr<Ui::TFrmConfirmaVenda> ui;
};

// The instance created at start-up; null before.
extern zv::ScreenInstance<TFrmConfirmaVenda> FrmConfirmaVenda;
