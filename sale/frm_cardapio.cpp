/*
 * Puts one dataset behind a grid and a navigator that share its current row. The constructor wires
 * both without opening the dataset; each show opens it, and closing posts a row still being
 * edited. Moving in the grid moves the dataset, so the two agree on which row is being worked on.
 */
#include "sale/frm_cardapio.h"

#include <QHeaderView>
#include <QPushButton>

#include "platform/dataset_model.h"
#include "platform/dataset_navigator.h"
#include "station/dm1.h"
#include "ui_frm_cardapio.h"

zv::ScreenInstance<TFrmCardapio> FrmCardapio;

// Without DM1 the dataset gets a null connection, and showEvent then skips the open.
TFrmCardapio::TFrmCardapio(QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::TFrmCardapio>()),
      Produtos(DM1 ? DM1->Database.get() : nullptr,
               QStringLiteral("Select * from Cad_prod order by descricao"), QStringLiteral("Produtos")) {
    ui->setupUi(this);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::reject);
    model_ = new zv::DatasetTableModel(
        {{QStringLiteral("Descricao"), QStringLiteral("Descrição"), zv::DatasetTableModel::Kind::Text, true},
         {QStringLiteral("Somar"), QStringLiteral("Somar"), zv::DatasetTableModel::Kind::Text, true}},
        this);
    model_->setDataset(&Produtos);
    ui->DBGrid1->setModel(model_);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->DBNavigator1->setDataset(&Produtos);
    // The grid's row is the dataset's current row.
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) {
                if (now.isValid() && Produtos.isOpen() && now.row() < Produtos.recordCount())
                    zv::datasetAction([&] { Produtos.moveTo(now.row()); });
            });
}

// Produtos is destroyed before the navigator and the model, which go with the dialog's children,
// so both must let go of it first.
TFrmCardapio::~TFrmCardapio() {
    ui->DBNavigator1->setDataset(nullptr);
    model_->setDataset(nullptr);
}

void TFrmCardapio::showEvent(QShowEvent* event) {
    if (Produtos.database()) zv::datasetAction([this] { Produtos.open(); });
    QDialog::showEvent(event);
}

void TFrmCardapio::done(int result) {
    // Accept and reject both pass through here, so either way of closing posts the edit.
    if (Produtos.isEditing()) zv::datasetAction([this] { Produtos.post(); });
    QDialog::done(result);
}
