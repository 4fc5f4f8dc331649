/*
 * Shows the tables as tiles and the tokens as a grid, and turns the operator's clicks into the
 * order operations that write to the database. The tables page works on two datasets shared
 * through DM1: Venda2 holds the rows behind the tiles, Venda the current sale, and a click on a
 * tile makes its sale the current one. Work that can fail mostly goes through hooks_.run, which
 * shows the error itself, so the code after it often tests a flag set inside to learn whether the
 * work was done. The transfer dialog reopens Venda itself, while the merge dialog and the tokens
 * page each keep a dataset of their own. The two functions at the end print the current sale as
 * tokens, one of them after registering it.
 */
#include "orders/table_screens.h"

#include <QSqlQuery>

#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>

#include <optional>

#include "orders/open_orders.h"
#include "orders/receipt_screens.h"
#include "orders/table_close.h"
#include "orders/tickets.h"
#include "platform/dataset_model.h"
#include "platform/dialogs.h"
#include "station/action_log.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/operator.h"
#include "ui_frame_fichas.h"
#include "ui_frame_mesas.h"
#include "ui_frm_transfere.h"
#include "ui_frm_unir_comandas.h"

using zv::orders::TableList;
namespace dialogs = zv::dialogs;

namespace zv::orders {

// The order of the fields is the order of the lines on a tile.
SaleTilesModel::SaleTilesModel(QStringList fields, QObject* parent)
    : QAbstractListModel(parent), fields_(std::move(fields)) {}

// The listener holds this model's pointer, so it has to be taken off before the model goes; the
// dataset would otherwise call into a deleted object.
SaleTilesModel::~SaleTilesModel() { setDataset(nullptr); }

// The model doesn't own the dataset. Whoever owns it passes nullptr here before the dataset is
// destroyed.
void SaleTilesModel::setDataset(Dataset* dataset) {
    beginResetModel();
    // The listener's number belongs to the old dataset, so it is removed before the pointer
    // changes; -1 means there is none.
    if (dataset_ && listener_ >= 0) dataset_->removeListener(listener_);
    dataset_ = dataset;
    listener_ = -1;
    if (dataset_)
        listener_ = dataset_->addListener([this](Dataset&, Dataset::Event e) {
            // Only events that can change what a tile shows cause a reset. A reset makes the view
            // drop its selection, so the page has to choose its tile again after each reload.
            if (e == Dataset::Event::Opened || e == Dataset::Event::Closed ||
                e == Dataset::Event::RowsChanged || e == Dataset::Event::ValueChanged) {
                beginResetModel();
                endResetModel();
            }
        });
    endResetModel();
}

int SaleTilesModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a tile has no children, and a closed dataset has no tiles.
    if (parent.isValid() || !dataset_ || !dataset_->isOpen()) return 0;
    return dataset_->recordCount();
}

QVariant SaleTilesModel::data(const QModelIndex& index, int role) const {
    // The row is tested against the present count, since a view can still ask with an index from
    // before the rows changed.
    if (!dataset_ || !index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    QStringList lines;
    for (const QString& f : fields_) {
        const int col = dataset_->fieldIndex(f);
        // A field the query doesn't bring is passed over and the tile has a line less, so one
        // model serves queries with different columns.
        if (col < 0) continue;
        QVariant v = dataset_->valueAt(index.row(), col);
        QString text = v.toString();
        // The number comes as a decimal and is shown whole: 3.0 becomes "Mesa 3". A null one
        // leaves its line empty, and the lines below keep their place.
        if (f.compare(QStringLiteral("Valor5"), Qt::CaseInsensitive) == 0 && v.isValid() && !v.isNull())
            text = QStringLiteral("Mesa %1").arg(qRound64(v.toDouble()));
        if (f.compare(QStringLiteral("TotalGeral"), Qt::CaseInsensitive) == 0) {
            // A null total is shown as zero rather than as an empty line.
            text =
                QStringLiteral("R$ ") + QString::fromStdString(Dialect::readDecimal(v).orZero().formatBR(2));
        }
        lines << text;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace zv::orders

namespace {

// The customer query back on the walk-in customer.
void walkInCustomer() {
    DM1->CadCliFornec.open(QStringLiteral("select * from cli_fornec where nome = :PAR1"),
                           {{"PAR1", QStringLiteral("Consumidor")}});
}

void postCurrentSale() {
    // The order operations read the sale from the database by its code, so changes still being
    // edited in the dataset must be written before they run.
    if (DM1->Venda.isEditing()) DM1->Venda.post();
}

qint64 currentTableSale() {
    // 0 stands for no current sale.
    if (!DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return 0;
    return DM1->Venda["Codigo"].asInt64();
}

bool hasVisibleItems() { return DM1->VendaDados.isOpen() && !DM1->VendaDados.isEmpty(); }

}  // namespace

// ------------------------------------------------------------------ tables page

TFrameMesas::TFrameMesas(zv::orders::OrderScreenHooks hooks, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TFrameMesas>()), hooks_(std::move(hooks)) {
    ui->setupUi(this);
    // A tile: the table's number, its customer, what it owes so far and its place.
    tiles_ = new zv::orders::SaleTilesModel({QStringLiteral("Valor5"), QStringLiteral("Cliente"),
                                             QStringLiteral("TotalGeral"), QStringLiteral("Status2")},
                                            this);
    // The page can be built without DM1: the tiles then stay empty, and the handlers that use DM1
    // test for it first.
    if (DM1) tiles_->setDataset(&DM1->Venda2);
    ui->DBCtrlGrid7->setModel(tiles_);
    // A tile shows its lines in full.
    ui->DBCtrlGrid7->setTextElideMode(Qt::ElideNone);
    connect(ui->DBCtrlGrid7, &QListView::clicked, this,
            [this](const QModelIndex& i) { DBCtrlGrid7Click(i.row()); });
    // A touch anywhere on a tile chooses it, not only on its text.
    ui->DBCtrlGrid7->viewport()->installEventFilter(this);
    connect(ui->MesaReg, &QPushButton::clicked, this, &TFrameMesas::MESAClick);
    connect(ui->SpeedAtualizaMesas, &QPushButton::clicked, this, &TFrameMesas::SpeedAtualizaMesasClick);
    connect(ui->Image39, &QPushButton::clicked, this, &TFrameMesas::Image39Click);
    connect(ui->Edit3, &QLineEdit::returnPressed, this, &TFrameMesas::Image39Click);
    connect(ui->Button10, &QPushButton::clicked, this, &TFrameMesas::Button10Click);
    connect(ui->SpeedButton22, &QPushButton::clicked, this, &TFrameMesas::SpeedButton22Click);
    connect(ui->SpeedButton42, &QPushButton::clicked, this, &TFrameMesas::SpeedButton42Click);
    connect(ui->Speedtransfer, &QPushButton::clicked, this, &TFrameMesas::SpeedtransferClick);
    connect(ui->SpeedButton20, &QPushButton::clicked, this, &TFrameMesas::SpeedButton20Click);
    connect(ui->SpeedButton44, &QPushButton::clicked, this, &TFrameMesas::SpeedButton44Click);
    connect(ui->SpeedDeletarMesa, &QPushButton::clicked, this, &TFrameMesas::SpeedDeletarMesaClick);
    connect(ui->SpeedButton38, &QPushButton::clicked, this, &TFrameMesas::SpeedButton38Click);
    connect(ui->FecharMesa, &QPushButton::clicked, this, &TFrameMesas::FecharMesaClick);
    connect(ui->SpeedButton43, &QPushButton::clicked, this, &TFrameMesas::SpeedButton43Click);
    connect(ui->SpeedExtrato, &QPushButton::clicked, this, [this] {
        // An empty std::function throws when it is called, so a screen that gives no statement
        // hook makes this button do nothing.
        if (hooks_.statement) hooks_.statement();
    });
}

// The model is a child and is deleted only after this body, in QWidget's destructor; it stops
// listening to the shared dataset here already.
TFrameMesas::~TFrameMesas() { tiles_->setDataset(nullptr); }

bool TFrameMesas::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->DBCtrlGrid7->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // A release on the text itself has a valid index and reaches DBCtrlGrid7Click through the
        // clicked signal. Only the space around the text is handled here, otherwise one touch
        // would load the table twice.
        if (!ui->DBCtrlGrid7->indexAt(at).isValid()) {
            const QSize cell = ui->DBCtrlGrid7->gridSize();
            for (int row = 0; row < tiles_->rowCount(); ++row) {
                const QRect text = ui->DBCtrlGrid7->visualRect(tiles_->index(row, 0));
                // The text's rectangle is widened to its whole cell, centred on the text: in a
                // cell 120 wide, a text from x 40 to 80 has its centre at 60, so the tile runs
                // from x 0 to 119.
                const QRect tile(text.center().x() - cell.width() / 2, text.top(), cell.width(), cell.height());
                if (tile.contains(at)) {
                    DBCtrlGrid7Click(row);
                    // The release is used up here and does not go on to the view.
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrameMesas::load(TableList which) {
    if (!DM1) return;
    // Read before the load, because reopening Venda2 resets the tiles and the selection with them.
    // The tile is found again by the sale's code, since its row can be another one afterwards.
    const qint64 kept = chosenTile();
    hooks_.run([&] { zv::orders::loadTableList(DM1->Venda2, which, ui->Edit3->text()); });
    selectTile(kept);
}

qint64 TFrameMesas::chosenTile() const {
    // The choice is read from the view's selection, not from the position of Venda2: an open
    // dataset stands on some row even when the operator chose none.
    const QItemSelectionModel* selection = ui->DBCtrlGrid7->selectionModel();
    const QModelIndexList chosen = selection ? selection->selectedIndexes() : QModelIndexList();
    // The selected row is also tested against the present record count. 0 tells the caller that no
    // tile is chosen.
    if (chosen.isEmpty() || !DM1 || !DM1->Venda2.isOpen() || chosen.first().row() >= DM1->Venda2.recordCount())
        return 0;
    return DM1->Venda2.valueAt(chosen.first().row(), DM1->Venda2.fieldIndex(QStringLiteral("Codigo"))).toLongLong();
}

void TFrameMesas::selectTile(qint64 code) {
    QItemSelectionModel* selection = ui->DBCtrlGrid7->selectionModel();
    if (!selection) return;
    // locate also moves Venda2 to the sale, so the dataset and the marked tile agree. A code of 0,
    // or one that is not in the list, clears the selection instead.
    if (code && DM1->Venda2.isOpen() && DM1->Venda2.locate(QStringLiteral("Codigo"), code)) {
        const QModelIndex at = tiles_->index(DM1->Venda2.currentIndex(), 0);
        selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
        ui->DBCtrlGrid7->scrollTo(at);
    } else {
        selection->clearSelection();
    }
}

void TFrameMesas::makeCurrent(qint64 code) {
    // Unposted changes of the sale being left are dropped. A caller that wants them kept runs
    // postCurrentSale first; the click on a tile doesn't.
    if (DM1->Venda.isEditing()) DM1->Venda.cancel();
    DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", code}});
    // The items must be those of the new sale before calculate totals and posts it. Errors pass
    // through to the caller, so this runs inside hooks_.run.
    hooks_.reload();
    hooks_.calculate();
}

void TFrameMesas::MESAClick() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    // A missing login hook counts as a refusal.
    if (!hooks_.requireLogin || !hooks_.requireLogin()) return;
    if (!hasVisibleItems()) {
        dialogs::warning(QStringLiteral("Nenhum item para indicar na mesa"));
        hooks_.showPage(QStringLiteral("TabSheet7"));
        return;
    }
    // Tested once more, since the login window may have stood open after the first test.
    if (!zv::requireOpenRegister()) return;
    // A sale finished meanwhile (or gone) is said before anything is asked.
    QString refusal;
    hooks_.run([&] {
        const qint64 code = currentTableSale();
        // Read from the database and not from the Venda dataset, which still shows the status it
        // was loaded with.
        QSqlQuery q = DM1->Database->run(QStringLiteral("select Status from Venda where Codigo = :PAR1"),
                                         {{"PAR1", code}});
        if (!q.next())
            refusal = QStringLiteral("A venda %1 não existe mais: outra estação pode tê-la excluído. Inicie uma "
                                     "nova venda (F5).")
                          .arg(code);
        else if (zv::orders::isFinishedSale(q.value(0).toString()))
            refusal = QStringLiteral("A venda %1 já foi finalizada (situação: %2): ela não pode ser registrada "
                                     "como mesa. Inicie uma nova venda (F5).")
                          .arg(code)
                          .arg(q.value(0).toString());
    });
    if (!refusal.isEmpty()) {
        dialogs::warning(refusal);
        return;
    }
    // A No skips the registration only: the two steps at the end of the method run for both
    // answers.
    if (dialogs::confirm(QStringLiteral("Você deseja mesmo registrar essa venda como mesa?"))) {
        // "Estoque ao lançar mesa": the items leave the stock now (once:
        // each item carries its mark), the finish takes only what is left.
        bool stockDone = true;
        if (hooks_.option(QStringLiteral("CHEstMesa"))) {
            // run shows an error instead of passing it on, so the flag turns true only after
            // takeStock has returned. When the stock could not be taken, the registration below is
            // left out.
            stockDone = false;
            hooks_.run([&] {
                hooks_.takeStock();
                stockDone = true;
            });
            if (DM1->VendaDados.isOpen()) DM1->VendaDados.first();
        }
        bool refused = false;
        if (stockDone) hooks_.run([&] {
            hooks_.setOption(QStringLiteral("CH1"), false);
            // Posted before registerTable reads the sale by its code.
            postCurrentSale();
            zv::Database& db = *DM1->Database;
            zv::orders::RegisterRequest r;
            r.sale = currentTableSale();
            r.keepItemsApart = hooks_.option(QStringLiteral("CHAgrupMesa"));
            r.seller = zv::loginState().seller;
            // A sale that is a table already keeps its number: neither number nor customer is
            // asked, and the request goes out without them.
            const bool wasTable = zv::orders::isTable(db, r.sale);
            if (!wasTable) {
                r.number = zv::orders::tableNumber(
                    dialogs::input(QStringLiteral("Mesa"), QStringLiteral("Digite o número da mesa"), {},
                                   zv::InputKeys::Number));
                // The name is asked only for a number no other sale is open under. Otherwise the
                // sale goes in with the customer it has, and no name is asked for.
                if (!zv::orders::findOpenTable(db, r.number, r.sale))
                    r.customer = dialogs::input(
                        QStringLiteral("Cliente"),
                        QStringLiteral("Digite o nome do cliente. Não cadastra nos clientes..."),
                        DM1->Venda["Cliente"].asString());
                else
                    r.customer = DM1->Venda["Cliente"].asString();
            }
            // The new items go to the kitchen; a printer that fails is said
            // and the registration goes on.
            const zv::orders::TicketStation station = zv::orders::ticketStation();
            zv::orders::RegisterResult res;
            try {
                // The production round is printed through the database that registerTable hands to
                // the callback, so it has to use that one and not db.
                res = zv::orders::registerTable(
                    db, r,
                    [&](zv::Database& on, qint64 sale) { zv::orders::printProductionRound(on, sale, station); });
            } catch (const zv::orders::OrderRefused& e) {
                // Nothing was registered: the sale stays as it was, current.
                dialogs::error(e.message());
                hooks_.reload();
                // The return below leaves only the block given to run; this flag carries the
                // refusal out to the method.
                refused = true;
                return;
            }
            // The log line is for a table of its own; a sale that joined another table writes none
            // here.
            if (!res.joined) {
                try {
                    zv::actionLog().write(QStringLiteral(" registrou a comanda: %1 como MESA").arg(r.sale));
                } catch (const zv::DbError&) {
                    // The action log is a record of its own: the table stays registered.
                }
            }
            hooks_.startFresh();
            // The totals are those of the fresh sale, and coming back to
            // the entry pages starts no other.
            hooks_.calculate();
            // Read after startFresh, so it is the code of the new sale and not of the table just
            // registered. SpeedDeletarMesaClick goes back to the sale stored here.
            hooks_.storeSale(QString::number(currentTableSale()));
            zv::orders::loadTableList(DM1->Venda2, TableList::Registration);
        });
        // After a refusal the sale stays current, and neither the page nor the customer is
        // changed.
        if (refused) return;
    }
    if (hooks_.option(QStringLiteral("RadioCodigo"))) hooks_.showPage(QStringLiteral("TabSheet3"));
    hooks_.run(walkInCustomer);
}

void TFrameMesas::DBCtrlGrid7Click(int row) {
    if (!DM1 || !DM1->Venda2.isOpen() || row < 0 || row >= DM1->Venda2.recordCount()) return;
    // Deleting and reprinting act on the row Venda2 stands on, so the click has to move the
    // dataset and not only mark the tile.
    DM1->Venda2.moveTo(row);
    const qint64 code = DM1->Venda2["Codigo"].asInt64();
    hooks_.run([&] {
        makeCurrent(code);
        hooks_.showDiscount(QString::fromStdString(DM1->Venda["DescontoReal"].asCurrency().formatBR(2)));
    });
    // A touch beside the text comes in through eventFilter and the view selects nothing for it, so
    // the tile is marked here for both ways in.
    selectTile(code);
    if (hooks_.option(QStringLiteral("ChAtualizaAuto"))) hooks_.pauseAutoRefresh();
}

void TFrameMesas::SpeedAtualizaMesasClick() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    load(TableList::Refresh);
}

void TFrameMesas::Image39Click() { load(TableList::Search); }

void TFrameMesas::Button10Click() { load(TableList::Open); }

void TFrameMesas::SpeedButton22Click() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    const zv::DialogAnswer a =
        dialogs::inputAnswer(QStringLiteral("Mesa"), QStringLiteral("Digite o número da mesa"), {},
                             zv::InputKeys::Number);
    // Only a cancelled question ends here; an accepted text, even an empty one, goes on to
    // tableNumber.
    if (!a.accepted()) return;
    hooks_.run([&] {
        const QString number = zv::orders::tableNumber(a.text);
        zv::Database& db = *DM1->Database;
        // A first look that spares the operator the question about the customer. It locks nothing,
        // so openEmptyTable can still refuse the number below.
        if (zv::orders::findOpenTable(db, number)) {
            dialogs::information(QStringLiteral("Mesa já aberta"));
            return;
        }
        const QString customer =
            dialogs::input(QStringLiteral("Cliente"),
                           QStringLiteral("Digite o nome do cliente. Não cadastra nos clientes..."),
                           QStringLiteral("CONSUMIDOR"));
        qint64 code = 0;
        try {
            code = zv::orders::openEmptyTable(db, number, customer, zv::loginState().user,
                                              zv::loginState().seller);
        } catch (const zv::orders::OrderRefused& e) {
            dialogs::information(e.message());  // taken at another station meanwhile
            return;
        }
        // This order keeps the changes of the sale being left: makeCurrent cancels whatever is
        // still being edited.
        postCurrentSale();
        makeCurrent(code);
        hooks_.storeSale(QString::number(code));
        zv::orders::loadTableList(DM1->Venda2, TableList::Tables);
        // The new table has a tile only once the list is loaded again, so it is marked last.
        selectTile(code);
    });
}

void TFrameMesas::SpeedButton42Click() {
    if (!DM1 || !dialogs::confirm(QStringLiteral("Confirma a indicação?"))) return;
    const qint64 code = currentTableSale();
    if (!code) return;
    hooks_.run([&] {
        zv::orders::flagForReprint(*DM1->Database, code);
        // The flags were written straight to the database, so the items on the screen are read
        // again.
        hooks_.reload();
        DM1->VendaDados.first();
    });
}

void TFrameMesas::SpeedtransferClick() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    // The dialog opens its own list on DM1->Venda, the dataset that holds the current sale, so
    // pending changes are posted before it does.
    postCurrentSale();
    TFrmtransfere dialog(this);
    dialog.FormActivate();
    dialog.exec();
    // Venda was reopened by the dialog whichever way it ended: on the moved table after a
    // transfer, on the dialog's list after a cancel. The items and totals are brought into line
    // with the row it stands on now.
    hooks_.run([&] {
        hooks_.reload();
        hooks_.calculate();
    });
}

void TFrameMesas::SpeedButton20Click() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    // The table the items go to is the tile chosen on the page, whatever
    // sale the screen loaded since; without a tile chosen nothing is done.
    const qint64 into = chosenTile();
    if (!into) {
        dialogs::warning(QStringLiteral("Antes de unir as comandas, selecione a mesa desejada"));
        return;
    }
    DM1->Venda2.locate(QStringLiteral("Codigo"), into);
    bool ready = false;
    hooks_.run([&] {
        postCurrentSale();
        makeCurrent(into);
        // Reached only when the table was loaded. After an error the dialog must not open, as it
        // would merge into whatever sale is current.
        ready = true;
    });
    if (!ready) return;
    // The dialog takes the receiving table from DM1->Venda, where makeCurrent has just put it.
    TFrmUnirComandas dialog(hooks_, this);
    dialog.FormShow();
    dialog.exec();
    load(TableList::Tables);
    selectTile(into);
}

void TFrameMesas::SpeedButton44Click() {
    if (!DM1 || !dialogs::confirm(QStringLiteral("Confirma o agrupamento das mesas?"))) return;
    bool done = false;
    int joined = 0;
    hooks_.run([&] {
        joined = zv::orders::joinEqualNumbers(*DM1->Database);
        zv::orders::loadTableList(DM1->Venda2, TableList::Open);
        // Set after both steps, so an error shown by run is not followed by the message that all
        // was done.
        done = true;
    });
    if (done)
        dialogs::information(joined == 0 ? QStringLiteral("Concluído: nenhuma mesa tinha outra com o mesmo número.")
                                         : QStringLiteral("Concluído: %1 mesa(s) juntada(s) à de mesmo número.").arg(joined));
}

void TFrameMesas::SpeedDeletarMesaClick() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    zv::Database& db = *DM1->Database;
    const QString user = zv::loginState().user;
    // Number and customer come from the row Venda2 stands on, the same row whose code is deleted
    // below. They are only used in messages and in the history.
    const QString number = DM1->Venda2.isOpen() && !DM1->Venda2.isEmpty()
                               ? QString::number(DM1->Venda2["Valor5"].asInt64())
                               : QString();
    const QString customer =
        DM1->Venda2.isOpen() && !DM1->Venda2.isEmpty() ? DM1->Venda2["Cliente"].asString() : QString();
    // A user who is not found leaves excluirLimpar empty, and mayDeleteOrders decides on that.
    zv::UserRecord me;
    if (DM1->Usuario.isOpen() && DM1->Usuario.locate(QStringLiteral("Usuario"), user))
        me.excluirLimpar = DM1->Usuario["ExcluirLimpar"].asString();
    if (!zv::orders::mayDeleteOrders(me)) {
        dialogs::warning(
            QStringLiteral("Você não tem permissão para excluir a mesa. Solicite a senha do administrador"));
        // Written before the password is asked, so the attempt is on record even when an
        // administrator approves it or the question is cancelled.
        hooks_.run([&] {
            DM1->writeHistory(user, QStringLiteral(" Tentou excluir a mesa: ") + number +
                                        QStringLiteral(" do cliente ") + customer);
        });
        const zv::DialogAnswer pw = dialogs::password(QStringLiteral("Senha do administrador para excluir a mesa"));
        if (!pw.accepted() || !zv::orders::approvesDeletion(db, pw.text)) {
            dialogs::error(QStringLiteral("Você não pode mais excluir itens já impressos."));
            return;
        }
    }
    if (!DM1->Venda2.isOpen() || DM1->Venda2.isEmpty()) {
        dialogs::error(QStringLiteral("Você não possui nenhuma mesa aberta"));
        return;
    }
    if (dialogs::ask(zv::DialogKind::Warning,
                     QStringLiteral("Deseja excluir a mesa %1 do cliente %2?").arg(number, customer)) !=
        zv::DialogButton::Ok)
        return;
    // The code comes from Venda2, the tiles, and not from Venda: the current sale may be another
    // one.
    const qint64 code = DM1->Venda2["Codigo"].asInt64();
    bool deleted = false;
    hooks_.run([&] {
        try {
            zv::orders::deleteOrder(db, code, user);
            deleted = true;
        } catch (const zv::orders::OrderRefused& e) {
            dialogs::error(e.message());
        }
        // The list is loaded after a refusal too, since another station may have changed the table
        // meanwhile.
        zv::orders::loadTableList(DM1->Venda2, TableList::Open);
        if (!deleted) return;
        // The screen goes back to the stored sale, as the current one may be the table just
        // deleted. An empty or unreadable code becomes 0.
        const qint64 back = hooks_.storedSale().toLongLong();
        // Pending edits may belong to the deleted sale, so they are dropped before the query is
        // opened again.
        if (DM1->Venda.isEditing()) DM1->Venda.cancel();
        DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", back}});
        hooks_.showTotals();
    });
    if (!deleted) return;
    if (hooks_.option(QStringLiteral("RadioCodigo"))) hooks_.showPage(QStringLiteral("TabSheet3"));
    hooks_.run([] {
        // Without a sale the customer is looked up as 0. When that finds nobody, the walk-in
        // customer is taken, so the customer query is not left empty for want of a match.
        const qint64 customer = DM1->Venda.isEmpty() ? 0 : DM1->Venda["CodCli"].asInt64();
        DM1->CadCliFornec.open(QStringLiteral("select * from cli_fornec where id = :PAR1"),
                               {{"PAR1", customer}});
        if (DM1->CadCliFornec.isEmpty()) walkInCustomer();
    });
}

void TFrameMesas::SpeedButton38Click() {
    if (!DM1 || !DM1->Venda2.isOpen() || DM1->Venda2.isEmpty()) return;
    if (dialogs::ask(zv::DialogKind::Warning, QStringLiteral("Confirma a reimpressão de todos os itens?")) !=
        zv::DialogButton::Ok)
        return;
    // Kept in a variable, because the steps below reopen and reload datasets.
    const qint64 code = DM1->Venda2["Codigo"].asInt64();
    hooks_.run([&] {
        postCurrentSale();
        makeCurrent(code);
        DM1->CadCliFornec.open(QStringLiteral("select * from cli_fornec where id = :PAR1"),
                               {{"PAR1", DM1->Venda["CodCli"].asInt64()}});
        // The items are flagged before the production round is printed, and the reload after it
        // shows them as the round left them.
        zv::orders::flagForReprint(*DM1->Database, code);
        zv::orders::printProductionRound(*DM1->Database, code, zv::orders::ticketStation());
        hooks_.reload();
    });
    hooks_.showPage(QStringLiteral("TabSheet3"));
}

void TFrameMesas::FecharMesaClick() {
    if (!DM1) return;
    if (!hasVisibleItems()) {
        dialogs::warning(QStringLiteral("Selecione uma mesa com produtos para solicitar o fechamento"));
        return;
    }
    // Taken once, before the hooks reload anything, so that the status test, the bill and the
    // print are all about the same sale.
    const qint64 code = currentTableSale();
    hooks_.run([&] { hooks_.calculate(); });
    // A run of its own, so that an error while totalling doesn't keep the items from being
    // reloaded.
    hooks_.run([&] { hooks_.reload(); });
    // This look at the status saves asking about the charge for nothing; requestBill tests it
    // again under the lock, and that test is the one that counts.
    const QVariant status =
        DM1->Database->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", code}});
    if (status.toString() == QLatin1String("Enviada")) {
        dialogs::information(QStringLiteral("Fechamento já  solicitado"));
        return;
    }
    std::optional<Currency> rate;
    // A No leaves the rate empty, and requestBill then adds no charge. That differs from a rate of
    // 0, which writes a charge item of 0,00.
    if (dialogs::confirm(QStringLiteral("Deseja incluir taxa de serviço?"))) rate = zv::orders::askServiceRate();
    bool closed = false;
    hooks_.run([&] {
        try {
            zv::orders::requestBill(*DM1->Database, code, rate, zv::loginState().user);
            closed = true;
        } catch (const zv::orders::OrderRefused& e) {
            dialogs::information(e.message());
        }
        // Run after a refusal as well, so the screen shows the sale as the database has it now.
        hooks_.calculate();
    });
    if (!closed) return;
    // The bill; a printer that fails is said, the table stays closed with its charge.
    hooks_.run([&] { zv::orders::printTableBill(*DM1->Database, code, zv::orders::ticketStation()); });
    hooks_.newSale();
    load(TableList::Open);
}

void TFrameMesas::SpeedButton43Click() {
    if (!DM1) return;
    if (!hasVisibleItems()) {
        dialogs::warning(QStringLiteral("Selecione uma mesa com produtos para solicitar a reabertura"));
        return;
    }
    const qint64 code = currentTableSale();
    hooks_.run([&] { hooks_.reload(); });
    if (!dialogs::confirm(QStringLiteral("Deseja reabrir a mesa?"))) return;
    const bool dropCharge =
        dialogs::confirm(QStringLiteral("Deseja excluir a taxa de serviços caso tenha lançado?"));
    // Stays empty after a refusal or a database error, and then no message of success follows.
    std::optional<zv::orders::ReopenOutcome> reopened;
    hooks_.run([&] {
        try {
            reopened = zv::orders::reopenTable(*DM1->Database, code, dropCharge);
        } catch (const zv::orders::OrderRefused& e) {
            dialogs::information(e.message());
        }
        // reopenTable wrote to the row behind the dataset's back. Edits begun before it are
        // cancelled and the row is read again, so that calculate doesn't post the old status over
        // "Aberta".
        if (DM1->Venda.isEditing()) DM1->Venda.cancel();
        DM1->Venda.requery();
        // The query may hold more than one sale, so the table is looked up again before it is
        // totalled.
        DM1->Venda.locate(QStringLiteral("Codigo"), code);
        hooks_.calculate();
    });
    load(TableList::Open);
    if (reopened) dialogs::information(zv::orders::reopenedText(*reopened, dropCharge));
}

// ------------------------------------------------------------------ transfer

TFrmtransfere::TFrmtransfere(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmtransfere>()) {
    ui->setupUi(this);
    tiles_ = new zv::orders::SaleTilesModel({QStringLiteral("Valor5"), QStringLiteral("Status")}, this);
    // The tiles show DM1->Venda itself and not a copy: choosing one moves the current sale, and
    // Button1Click reads the table to transfer from there.
    if (DM1) tiles_->setDataset(&DM1->Venda);
    ui->DBCtrlGrid1->setModel(tiles_);
    connect(ui->DBCtrlGrid1, &QListView::clicked, this, [](const QModelIndex& i) {
        if (DM1 && i.row() < DM1->Venda.recordCount()) DM1->Venda.moveTo(i.row());
    });
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmtransfere::Button1Click);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::reject);
}

// Venda is shared and is opened again for other uses, so the tiles stop listening before the
// dialog is taken down.
TFrmtransfere::~TFrmtransfere() { tiles_->setDataset(nullptr); }

void TFrmtransfere::FormActivate() {
    // Takes back the red that a refused number left.
    ui->SP1->setStyleSheet(QStringLiteral("color: black"));
    try {
        // Called by the page before exec(). Errors are caught here because this dialog has no
        // hooks, and so no run to show them.
        zv::orders::loadTableList(DM1->Venda, TableList::Transfer);
        zv::orders::loadTableList(DM1->Venda2, TableList::Transfer);
    } catch (const zv::DbError& e) {
        dialogs::error(e.message());
    }
}

void TFrmtransfere::Button1Click() {
    if (!DM1 || DM1->Venda.isEmpty()) return;
    const qint64 code = DM1->Venda["Codigo"].asInt64();
    try {
        const QString number = zv::orders::tableNumber(ui->SP1->text());
        const QString from = zv::orders::transferTable(*DM1->Database, code, number);
        // The transfer is done by now. A failing log is caught here so that it doesn't reach the
        // handlers below, which would report the transfer itself as failed.
        try {
            zv::actionLog().writeSentence(zv::loginState().user + QStringLiteral(" transferiu a mesa ") +
                                          from + QStringLiteral(" para a mesa: ") + number);
        } catch (const zv::DbError&) {
        }
        // Venda goes from the dialog's list back to the one sale that was moved, which the page
        // then reloads and totals.
        DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", code}});
        zv::orders::loadTableList(DM1->Venda2, TableList::Tables);
        // accept() closes the dialog, but exec() returns only when this method has ended, so the
        // message still comes after it.
        accept();
        dialogs::information(from.isEmpty()
                                 ? QStringLiteral("Mesa transferida para a mesa %1.").arg(number)
                                 : QStringLiteral("Mesa %1 transferida para a mesa %2.").arg(from, number));
    } catch (const zv::orders::OrderRefused& e) {
        // The dialog stays open with the number marked red and focused, ready for another one.
        dialogs::error(e.message());
        ui->SP1->setFocus();
        ui->SP1->setStyleSheet(QStringLiteral("color: red"));
    } catch (const zv::EZvException& e) {
        dialogs::error(QString::fromStdString(e.Message()));
    } catch (const zv::DbError& e) {
        dialogs::error(e.message());
    }
}

void TFrmtransfere::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Enter in the number field only moves on to the button. Left to QDialog, it could press the
    // default button at once; this way the transfer takes a second key.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && ui->SP1->hasFocus()) {
        ui->Button1->setFocus();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ------------------------------------------------------------------ merge

TFrmUnirComandas::TFrmUnirComandas(zv::orders::OrderScreenHooks hooks, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmUnirComandas>()), hooks_(std::move(hooks)) {
    ui->setupUi(this);
    // The list lives in a dataset of the dialog's own, so searching and choosing here leave
    // DM1->Venda on the receiving table.
    if (DM1) VendaMesas.setDatabase(DM1->Database.get());
    tiles_ = new zv::orders::SaleTilesModel(
        {QStringLiteral("Valor5"), QStringLiteral("Cliente"), QStringLiteral("Codigo")}, this);
    tiles_->setDataset(&VendaMesas);
    ui->DBCtrlGrid1->setModel(tiles_);
    connect(ui->DBCtrlGrid1, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (i.row() < VendaMesas.recordCount()) VendaMesas.moveTo(i.row());
    });
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TFrmUnirComandas::SpeedButton1Click);
    connect(ui->Edit1, &QLineEdit::returnPressed, this, &TFrmUnirComandas::SpeedButton1Click);
    connect(ui->SpeedUnir, &QPushButton::clicked, this, &TFrmUnirComandas::SpeedUnirClick);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::reject);
}

// VendaMesas goes before the model, a child deleted later in QWidget's destructor. Without this
// the model would try to take its listener off a dataset that no longer exists.
TFrmUnirComandas::~TFrmUnirComandas() { tiles_->setDataset(nullptr); }

void TFrmUnirComandas::FormShow() {
    try {
        // Also called after each merge, to read the list again.
        zv::orders::loadTableList(VendaMesas, TableList::Transfer);
    } catch (const zv::DbError& e) {
        dialogs::error(e.message());
    }
}

void TFrmUnirComandas::SpeedButton1Click() {
    try {
        // The list is filled by the search itself; false only means that no table matched.
        if (!zv::orders::searchMergeList(VendaMesas, ui->Edit1->text()))
            dialogs::error(QStringLiteral("Mesa não encontrada"));
    } catch (const zv::DbError& e) {
        dialogs::error(e.message());
    }
}

void TFrmUnirComandas::SpeedUnirClick() {
    if (!DM1 || VendaMesas.isEmpty()) return;
    if (dialogs::ask(zv::DialogKind::Warning,
                     QStringLiteral(
                         "Deseja importar os itens dessa comanda para a atual? Essa operação fará com que a "
                         "comanda original seja liberada/excluida. Deseja continuar?")) !=
        zv::DialogButton::Ok)
        return;
    // Read before the merge, since FormShow reloads VendaMesas afterwards and its position is then
    // another.
    const qint64 from = VendaMesas["Codigo"].asInt64();
    const qint64 into = currentTableSale();
    bool merged = false;
    // The receiving table's items and figures on the screen at once.
    hooks_.run([&] {
        try {
            zv::orders::mergeInto(*DM1->Database, from, into);
            merged = true;
        } catch (const zv::orders::OrderRefused& e) {
            dialogs::error(e.message());
        }
        // These three run after a refusal too: the refused table may have been changed at another
        // station, and the list should show that.
        hooks_.reload();
        hooks_.calculate();
        FormShow();
    });
    if (!merged) return;
    // A Yes leaves the dialog open on the reloaded list, and the next table goes into the same
    // receiving one.
    if (!dialogs::confirm(QStringLiteral("Deseja importar mais uma mesa?"))) accept();
}

// ------------------------------------------------------------------ tokens page

TFrameFichas::TFrameFichas(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TFrameFichas>()) {
    ui->setupUi(this);
    if (DM1) VendaDadosFicha.setDatabase(DM1->Database.get());
    using C = zv::DatasetTableModel::Column;
    using K = zv::DatasetTableModel::Kind;
    auto* model =
        // Two-line headers keep the eight columns within the page's width.
        new zv::DatasetTableModel({C{QStringLiteral("NumFicha"), QStringLiteral("Núm.\nFicha")},
                                   C{QStringLiteral("CodigoProduto"), QStringLiteral("Código\nProduto")},
                                   C{QStringLiteral("Descricao"), QStringLiteral("Descrição")},
                                   C{QStringLiteral("Quant"), QStringLiteral("Qtd."), K::Quantity},
                                   C{QStringLiteral("ValorUnit"), QStringLiteral("Valor\nunit."), K::Money},
                                   C{QStringLiteral("ValorTotal"), QStringLiteral("Total"), K::Money},
                                   C{QStringLiteral("Estoque"), QStringLiteral("Estoque")},
                                   C{QStringLiteral("StatusFicha"), QStringLiteral("Situação")}},
                                  this);
    model->setDataset(&VendaDadosFicha);
    ui->DBGrid6->setModel(model);
    ui->DBGrid6->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Column 2 is Descricao, counted from 0 in the list above; it takes the width the others
    // leave. The number has to change with the order of the columns.
    ui->DBGrid6->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    connect(ui->DBGrid6, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.row() < VendaDadosFicha.recordCount()) VendaDadosFicha.moveTo(i.row());
    });
    // clicked comes only from the operator. TabFichasShow sets the button by code, which does not
    // emit it, so the list is loaded once and not twice.
    connect(ui->RadioButton8, &QRadioButton::clicked, this, &TFrameFichas::RadioButton8Click);
    connect(ui->RadioButton9, &QRadioButton::clicked, this, &TFrameFichas::RadioButton9Click);
    connect(ui->Image42, &QPushButton::clicked, this, &TFrameFichas::Image42Click);
    connect(ui->EdtFicha, &QLineEdit::returnPressed, this, &TFrameFichas::Image42Click);
    connect(ui->Button11, &QPushButton::clicked, this, &TFrameFichas::Button11Click);
    connect(ui->Button12, &QPushButton::clicked, this, &TFrameFichas::Button12Click);
}

// The grid's model is a child and goes with the widget, after the token
// dataset it listens to: it lets go of it first.
TFrameFichas::~TFrameFichas() {
    for (auto* model : findChildren<zv::DatasetTableModel*>()) model->setDataset(nullptr);
}

void TFrameFichas::reload() {
    try {
        // RadioButton8 chooses the active tokens; the same flag goes along with a search by
        // number.
        zv::orders::loadTokens(VendaDadosFicha, ui->RadioButton8->isChecked());
    } catch (const zv::DbError& e) {
        dialogs::error(e.message());
    }
}

void TFrameFichas::TabFichasShow() {
    // Set before the reload, which reads the button to choose the list.
    ui->RadioButton8->setChecked(true);
    reload();
}

void TFrameFichas::RadioButton8Click() { reload(); }

void TFrameFichas::RadioButton9Click() { reload(); }

void TFrameFichas::Image42Click() {
    if (!zv::requireOpenRegister()) return;
    try {
        const bool active = ui->RadioButton8->isChecked();
        const QString number = ui->EdtFicha->text();
        // A found token is in the grid already, so nothing more is said. The question whether it
        // was redeemed is only asked when the active list was searched.
        if (zv::orders::loadTokens(VendaDadosFicha, active, number)) return;
        // A token brought back after it was redeemed is told so.
        if (active && zv::orders::tokenRedeemed(*DM1->Database, number))
            dialogs::warning(zv::orders::tokenRedeemedMessage());
        else
            dialogs::warning(QStringLiteral("Nenhuma ficha encontrada com esse número"));
    } catch (const zv::DbError& e) {
        dialogs::error(e.message());
    }
}

void TFrameFichas::Button11Click() {
    if (!zv::requireOpenRegister()) return;
    TabFichasShow();
}

void TFrameFichas::Button12Click() {
    if (!zv::requireOpenRegister()) return;
    // The dataset is tested for being open and not empty before its fields are read.
    const bool chosen = VendaDadosFicha.isOpen() && !VendaDadosFicha.isEmpty();
    // A token redeemed already is refused before anything is asked.
    if (chosen && VendaDadosFicha["StatusFicha"].asString() != QLatin1String("Ativo")) {
        dialogs::warning(zv::orders::tokenRedeemedMessage());
        return;
    }
    QString question = QStringLiteral("Confirma a baixa dessa ficha?");
    if (chosen) {
        // A token of several units is handed over for all of them.
        const int units = zv::orders::tokenUnits(VendaDadosFicha["Quant"].asCurrency());
        if (units > 1) question += QStringLiteral(" (%1 unidades de %2)").arg(units).arg(VendaDadosFicha["Descricao"].asString());
    }
    if (!dialogs::confirm(question)) return;
    if (chosen) {
        try {
            // Redeemed meanwhile at another station: said, not taken twice.
            if (!zv::orders::redeemToken(*DM1->Database, VendaDadosFicha["CodigoItem"].asInt64()))
                dialogs::warning(zv::orders::tokenRedeemedMessage());
        } catch (const zv::DbError& e) {
            dialogs::error(e.message());
        }
    }
    // Loaded again after success and failure alike, and always on the active tokens, so the grid
    // shows what is still to be redeemed.
    TabFichasShow();
}

// ------------------------------------------------------------------ token operations

namespace {

// The token tickets on the printer chosen.
void printTokens(const std::vector<zv::orders::TokenTicket>& tickets,
                 const zv::orders::TokenDestination& where, const zv::orders::TicketStation& station) {
    // Each ticket is a print of its own, with the same printer and station for the whole set.
    zv::orders::printTokenTickets(tickets, [&](const zv::orders::TokenTicket& t) {
        zv::orders::printTokenTicket(*DM1->Database, t, where, station);
    });
}

}  // namespace

void registerAsTokens(const zv::orders::OrderScreenHooks& hooks) {
    if (!DM1) return;
    if (dialogs::ask(zv::DialogKind::Warning,
                     QStringLiteral("Confirma essa venda como ficha? Isso pode afetar seu caixa...")) !=
        zv::DialogButton::Ok)
        return;
    const qint64 code = currentTableSale();
    if (!code) return;
    if (hooks.option(QStringLiteral("CHEstMesa"))) hooks.run([&] { hooks.takeStock(); });
    const zv::orders::TicketStation station = zv::orders::ticketStation();
    const std::optional<zv::orders::TokenDestination> where = zv::orders::chooseTokenPrinter(station);
    // The printer is chosen before anything is registered, so cancelling the choice leaves the
    // sale without token numbers.
    if (!where) return;
    bool registered = false;
    std::vector<zv::orders::TokenTicket> tickets;
    hooks.run([&] {
        postCurrentSale();
        tickets = zv::orders::registerTokens(*DM1->Database, code);
        // Set once registerTokens has returned: after an error nothing is printed and the sale is
        // not received.
        registered = true;
        hooks.reload();
    });
    // A printer that fails is said; the tokens stay numbered and the sale is received.
    if (registered) hooks.run([&] { printTokens(tickets, *where, station); });
    if (registered) hooks.receive();
}

void printAsTokens(const zv::orders::OrderScreenHooks& hooks) {
    if (!DM1 || !zv::requireOpenRegister()) return;
    const qint64 code = currentTableSale();
    if (!code) return;
    const zv::orders::TicketStation station = zv::orders::ticketStation();
    const std::optional<zv::orders::TokenDestination> where = zv::orders::chooseTokenPrinter(station);
    if (!where) return;
    hooks.run([&] {
        // Posted first, as the tickets are built from the sale in the database. Unlike
        // registerAsTokens, this neither calls registerTokens nor receives the sale.
        postCurrentSale();
        printTokens(zv::orders::tokenTickets(*DM1->Database, code), *where, station);
    });
}
