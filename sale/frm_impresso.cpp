/*
 * Ties the window's line edits to the row of the shared DM1->Impresso, which also serves the
 * navigator, so edits go through that dataset and closing posts them.
 */
#include "sale/frm_impresso.h"

#include <QPushButton>

#include "platform/dataset_navigator.h"
#include "platform/db/dataset.h"
#include "station/dm1.h"
#include "ui_frm_impresso.h"

TFrmImpresso* FrmImpresso = nullptr;

TFrmImpresso::TFrmImpresso(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmImpresso>()), edits_(new zv::DatasetEdits(this)) {
    ui->setupUi(this);
    // reject() ends in done(), so this button saves a pending edit too.
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::reject);
    // Only the number pairs them: DBEdit3 edits Linha3.
    for (int i = 1; i <= 17; ++i)
        edits_->bind(findChild<QLineEdit*>(QStringLiteral("DBEdit%1").arg(i)),
                     QStringLiteral("Linha%1").arg(i));
    if (DM1) {
        edits_->setDataset(&DM1->Impresso);
        ui->DBNavigator1->setDataset(&DM1->Impresso);
    }
}

TFrmImpresso::~TFrmImpresso() {
    ui->DBNavigator1->setDataset(nullptr);
    edits_->setDataset(nullptr);
}

void TFrmImpresso::showEvent(QShowEvent* event) {
    // The row may have changed while the window was hidden.
    edits_->refresh();
    QDialog::showEvent(event);
}

void TFrmImpresso::done(int result) {
    // Lines typed and not yet saved are kept, not lost with the window.
    if (DM1 && DM1->Impresso.isEditing()) zv::datasetAction([] { DM1->Impresso.post(); });
    QDialog::done(result);
}
