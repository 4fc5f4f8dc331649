/*
 * Builds the dialog here, where the Ui type that unique_ptr deletes is complete.
 */
#include "app/frm_aviso.h"

#include "ui_frm_aviso.h"

zv::ScreenInstance<TFrmAviso> FrmAviso;

TFrmAviso::TFrmAviso(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmAviso>()) {
    ui->setupUi(this);
}

TFrmAviso::~TFrmAviso() = default;
