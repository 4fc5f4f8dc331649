/*
 * Shows the money that moved through the register: payments by method in the upper grid, the day's
 * cash lines in the lower one, and the opening, withdrawals and drawer amount as text. The
 * constructor reads the figures from the Movements passed in, and DM1->TempValores must already be
 * filled, because the upper grid's height is worked out there from its rows. The lower grid shows
 * DM1->FechaCaixa, the dataset the closing screen also uses, and is reloaded at each show.
 */
#include "payment/frm_fechar.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

#include "platform/dataset_model.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "station/dm1.h"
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
        // A withdrawal's row keeps its reason where a payment's keeps its method.
        new zv::DatasetTableModel({Column{QStringLiteral("FormaPGTO"), QStringLiteral("Motivo")},
                                   Column{QStringLiteral("Sistema"), QStringLiteral("Sistema"), Kind::Money}},
                                  this);
    // Without DM1 the grids stay empty, while the text fields below are still filled from
    // movements.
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

    // Every method in view without scrolling (there are a handful): the
    // list takes the room its rows need, the withdrawals the rest.
    const int rows = methods_->rowCount();
    QTableView* grid = ui->DBGrid1;
    // Five methods ask for 5 * 40 = 200 pixels plus the header, the frame and 2 more; eleven would
    // ask for at least 440 and are held at 420, with a scroll bar when needed. The 40 must match
    // the section size set above.
    grid->setMinimumHeight(std::min(grid->horizontalHeader()->sizeHint().height() + rows * 40 +
                                        2 * grid->frameWidth() + 2,
                                    420));
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    ui->DBText1->setText(movements.openedAt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    ui->DBText2->setText(zv::moneyText(movements.openingFloat));
    ui->LbSangria->setText(zv::moneyText(movements.withdrawals));
    ui->Label3->setText(zv::moneyText(movements.inDrawer()));
}

// The models are children and outlast this body, so they let go of DM1's datasets before the base
// class deletes them.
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
    // A failed load is reported and the dialog stays open, since the other figures do not depend
    // on it.
    try {
        zv::loadDayCashLines(day_);
    } catch (const zv::DbError& e) {
        zv::dialogs::error(e.message());
    }
}
