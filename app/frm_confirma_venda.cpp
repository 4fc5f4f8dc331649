/*
 * Builds the dialog from its form; the destructor is defined here because unique_ptr needs the
 * complete Ui type.
 */
#include "app/frm_confirma_venda.h"

#include "ui_frm_confirma_venda.h"

zv::ScreenInstance<TFrmConfirmaVenda> FrmConfirmaVenda;

TFrmConfirmaVenda::TFrmConfirmaVenda(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmConfirmaVenda>()) {
    ui->setupUi(this);
}

TFrmConfirmaVenda::~TFrmConfirmaVenda() = default;
