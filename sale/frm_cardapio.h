// "Controle de itens": every product by description in a grid whose
// Descricao and Somar the operator edits (each change is saved at once),
// with a data navigator. Its own query of Cad_prod on the main connection.
// Made once at start-up and shown modally by "Controle de itens".
#pragma once

#include <QDialog>
#include <memory>

#include "platform/db/dataset.h"
#include "platform/screen_instance.h"

namespace Ui {
class TFrmCardapio;
}

namespace zv {
class DatasetTableModel;
}

class TFrmCardapio : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCardapio(QWidget* parent = nullptr);
    ~TFrmCardapio() override;

    std::unique_ptr<Ui::TFrmCardapio> ui;
    // "Select * from Cad_prod order by descricao".
    zv::Dataset Produtos;

    // Closes the window; a row being edited is saved first.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    zv::DatasetTableModel* model_ = nullptr;
};

extern zv::ScreenInstance<TFrmCardapio> FrmCardapio;
