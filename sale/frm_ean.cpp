/*
 * Takes a scale label typed in the window apart by the mask shown beside it and writes the parts
 * to the output fields; the constructor loads that mask, and later splits read it back from the
 * window.
 */
#include "sale/frm_ean.h"

#include "platform/core/ean13_label.h"
#include "platform/dialogs.h"
#include "sale/barcode.h"
#include "sale/current_sale.h"
#include "ui_frm_ean.h"

TEAN* EAN = nullptr;

TEAN::TEAN(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TEAN>()) {
    ui->setupUi(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TEAN::Button1Click);
    FormCreate();
}

TEAN::~TEAN() = default;

void TEAN::FormCreate() { ui->edtCodificacao->setText(zv::stationScaleMask()); }

Currency TEAN::ZvInStore1GetPrecoUnitario(const QString&) const { return zv::splitterUnitPrice(); }

void TEAN::Button1Click() {
    zv::LabelSplit parts;
    try {
        // Throws before an output field is touched, so after an error the earlier result is still
        // shown.
        parts = zv::splitLabel(ui->edtCodigoEtiqueta->text(), ui->edtCodificacao->text());
    } catch (const zv::EZvScaleLabelError& e) {
        zv::dialogs::error(QString::fromStdString(e.Message()));
        return;
    }
    ui->edtPrefixo->setText(parts.prefix);
    ui->edtCodigo->setText(parts.code);
    ui->edtPeso->setText(parts.split ? zv::plainQuantity(parts.weight) : QString());
    ui->edtTotal->setText(parts.split ? QString::fromStdString(parts.total.formatBR(2, false)) : QString());
    ui->edtDV->setText(parts.checkDigit);
}
