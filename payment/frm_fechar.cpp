#include "payment/frm_fechar.h"

#include <QHeaderView>

#include "app/dm1.h"
#include "platform/dataset_model.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "ui_frm_fechar.h"

TFrmFechar::TFrmFechar(const zv::Movements& movements, const QDate& day, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmFechar>()), day_(day) {
    ui->setupUi(this);
    using Column = zv::DatasetTableModel::Column;
    using Kind = zv::DatasetTableModel::Kind;
    methods_ =
        new zv::DatasetTableModel({Column{QStringLiteral("Cliente"), QStringLiteral("Forma Pgto.:")},
                                   Column{QStringLiteral("Total"), QStringLiteral("Total"), Kind::Money}},
                                  this);
    lines_ =
        new zv::DatasetTableModel({Column{QStringLiteral("FormaPGTO"), QStringLiteral("Forma Pgto.")},
                                   Column{QStringLiteral("Sistema"), QStringLiteral("Sistema"), Kind::Money}},
                                  this);
    if (DM1) {
        methods_->setDataset(&DM1->TempValores);
        lines_->setDataset(&DM1->FechaCaixa);
    }
    ui->DBGrid1->setModel(methods_);
    ui->DBGrid2->setModel(lines_);
    for (QTableView* grid : {ui->DBGrid1, ui->DBGrid2}) {
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(40);
        grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    }

    ui->DBText1->setText(movements.openedAt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    ui->DBText2->setText(zv::moneyText(movements.openingFloat));
    ui->LbSangria->setText(zv::moneyText(movements.withdrawals));
    ui->Label3->setText(zv::moneyText(movements.inDrawer()));
}

TFrmFechar::~TFrmFechar() {
    methods_->setDataset(nullptr);
    lines_->setDataset(nullptr);
}

void TFrmFechar::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TFrmFechar::FormActivate() {
    if (!DM1) return;
    try {
        zv::loadDayCashLines(day_);
    } catch (const zv::DbError& e) {
        zv::dialogs::error(e.message());
    }
}
