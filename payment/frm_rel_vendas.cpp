/*
 * Lists the finished sales of one day with their number and their total. DateTimePicker1Change
 * does the work: it runs the query into sales_, which the grid shows through model_, then walks
 * the rows for the sum. The constructor connects database, dataset and grid before it calls that
 * method for the first time.
 */
#include "payment/frm_rel_vendas.h"

#include <QHeaderView>

#include "payment/cash_register.h"
#include "platform/dataset_model.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "station/dm1.h"
#include "ui_frm_rel_vendas.h"

TFrmRelVendas::TFrmRelVendas(const QDate& day, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmRelVendas>()) {
    ui->setupUi(this);
    using Column = zv::DatasetTableModel::Column;
    using Kind = zv::DatasetTableModel::Kind;
    model_ = new zv::DatasetTableModel(
        {Column{QStringLiteral("Codigo"), QStringLiteral("Venda")},
         Column{QStringLiteral("HoraEntrada"), QStringLiteral("Hora")},
         Column{QStringLiteral("Cliente"), QStringLiteral("Cliente")},
         Column{QStringLiteral("Vendedor"), QStringLiteral("Vendedor")},
         Column{QStringLiteral("Status"), QStringLiteral("Status")},
         Column{QStringLiteral("TotalGeral"), QStringLiteral("Total"), Kind::Money}},
        this);
    // Without DM1 no database is set, and DateTimePicker1Change returns before it queries.
    if (DM1) sales_.setDatabase(DM1->Database.get());
    model_->setDataset(&sales_);
    ui->DBGrid1->setModel(model_);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(40);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // The date is set before the signal is connected, so the direct call below is what loads the
    // first list, once, whatever date the picker held before.
    ui->DateTimePicker1->setDate(day);
    connect(ui->DateTimePicker1, &QDateEdit::dateChanged, this, &TFrmRelVendas::DateTimePicker1Change);
    DateTimePicker1Change();
}

// sales_ is destroyed with the members, before the base class deletes the child model_; detaching
// here keeps the model from pointing at a dataset that is gone.
TFrmRelVendas::~TFrmRelVendas() { model_->setDataset(nullptr); }

void TFrmRelVendas::DateTimePicker1Change() {
    if (!sales_.database()) return;
    const QDate day = ui->DateTimePicker1->date();
    try {
        // The range includes its start and leaves out its end: for 5 March it runs from 5 March
        // 00:00 to just before 6 March 00:00, so a sale at 23:59:59 counts and one at the next
        // midnight belongs to the next day.
        sales_.open(
            QStringLiteral("select Codigo, HoraEntrada, Cliente, Vendedor, Status, TotalGeral from Venda "
                           "where Data >= :PAR1 and Data < :PAR2 and %1 order by Data")
                .arg(zv::finishedSaleCondition(QString())),
            {{"PAR1", QDateTime(day, QTime(0, 0))}, {"PAR2", QDateTime(day.addDays(1), QTime(0, 0))}});
    } catch (const zv::DbError& e) {
        // Returning here leaves the number and the total of the last successful load on screen.
        zv::dialogs::error(e.message());
        return;
    }
    Currency total;
    for (sales_.first(); !sales_.eof(); sales_.next()) total += sales_["TotalGeral"].asCurrency();
    ui->LbQuantidade->setText(QString::number(sales_.recordCount()));
    ui->LbTotal->setText(zv::moneyText(total));
}
