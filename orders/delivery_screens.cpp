/*
 * Order-list pages for deliveries, pickups and iFood at the sale screen, with two dialogs for
 * couriers and neighbourhoods. The three pages share one dataset, DM1->Venda2, so a page has to
 * load its own list when it is shown, before its rows are used. A click on a row moves that
 * dataset's cursor and opens the order in DM1->Venda, the current sale, on which the printing and
 * courier actions then work. Deleting works on the list's cursor and finishing on the codes
 * listed; both can bring back the sale stored before the page. Database work on the pages runs
 * through the hooks given by the sale screen, which also reload its items and totals.
 */
#include "orders/delivery_screens.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include <QKeyEvent>
#include <QTimer>
#include <algorithm>

#include "orders/online_orders.h"
#include "orders/open_orders.h"
#include "orders/tables.h"
#include "orders/tickets.h"
#include "payment/finish_sale.h"
#include "payment/payment_lines.h"
#include "platform/clock.h"
#include "platform/dataset_model.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "platform/empty_field.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/operator.h"
#include "ui_form_entregador.h"
#include "ui_frame_entregas.h"
#include "ui_frame_ifood.h"
#include "ui_frame_retirada.h"
#include "ui_frm_bairro.h"

namespace dialogs = zv::dialogs;
using zv::orders::PlaceList;
using zv::orders::SaleScreenHooks;

namespace zv::orders {

// Paints each delivery by how long it has waited and folds two fields into one cell where the base
// model would show one. The fields are looked up by name in the dataset, so a colour can depend on
// fields that have no column, such as Data.
class DeliveryListModel : public DatasetTableModel {
public:
    using DatasetTableModel::DatasetTableModel;

    QVariant data(const QModelIndex& index, int role) const override {
        Dataset* ds = dataset();
        // The dataset is shared and can be reloaded with fewer rows while a view still holds an
        // older index, so the row is checked against the present count.
        if (!ds || !ds->isOpen() || !index.isValid() || index.row() >= ds->recordCount()) return {};
        const int row = index.row();
        // A field the query does not return gives an empty QVariant instead of reading at column
        // -1.
        auto value = [ds, row](const char* field) {
            const int f = ds->fieldIndex(QString::fromLatin1(field));
            return f < 0 ? QVariant() : ds->valueAt(row, f);
        };
        // Both roles go through the same decision, so that black text appears only over one of the
        // painted backgrounds. With no wait colour both return nothing, and the view keeps its own
        // palette.
        if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) {
            const WaitColour c =
                waitColour(Dialect::normalize(value("Data"), FieldKind::DateTime).toDateTime(),
                           value("Status").toString(), value("Entregador").toString());
            if (c == WaitColour::None) return {};
            if (role == Qt::ForegroundRole) return QColor(Qt::black);
            switch (c) {
                case WaitColour::Orange:
                    return QColor(255, 157, 60);
                case WaitColour::Red:
                    return QColor(255, 0, 0);
                // None has returned above, so what reaches the default is neither orange nor red
                // and is painted green.
                default:
                    return QColor(0, 255, 0);
            }
        }
        // Only the displayed text is rewritten below; the other roles, apart from the two colours,
        // stay with the base model.
        if (role != Qt::DisplayRole) return DatasetTableModel::data(index, role);
        const QString field = columns().at(static_cast<std::size_t>(index.column())).field;
        if (field == QLatin1String("Numero10")) {
            // The tick, and the mark of the online-ordering service's orders.
            QString mark =
                value("Numero10").toString() == QLatin1String("*") ? QStringLiteral("✔") : QString();
            // The two marks are independent. A ticked ZARPO order shows the tick, a space and
            // "Web"; an unticked one shows "Web" alone, without the leading space.
            if (value("ObservacaoComercial").toString() == QLatin1String("ZARPO"))
                mark += mark.isEmpty() ? QStringLiteral("Web") : QStringLiteral(" Web");
            return mark;
        }
        if (field == QLatin1String("HoraEntrada")) {
            // The time it came in (with its day when that was not today) over
            // the time it is due out.
            const QDateTime came = Dialect::normalize(value("Data"), FieldKind::DateTime).toDateTime();
            // An order that came in yesterday at 22:40 gets its day and month before the hour, and
            // one from today shows the hour alone. An invalid Data adds no day.
            const QString day = came.isValid() && came.date() != currentDate()
                                    ? came.toString(QStringLiteral("dd/MM ")) : QString();
            return day + value("HoraEntrada").toString() + QLatin1Char('\n') + value("PrevisaoSaida").toString();
        }
        if (field == QLatin1String("HoraSaida")) {
            // The time it went out (written with its day) over the time it was delivered.
            QString out = value("HoraSaida").toString();
            // section with -1 keeps what follows the last space, so "dd/MM 19:42" becomes "19:42".
            // The test first leaves a value without a day as it is.
            if (out.contains(QLatin1Char(' '))) out = out.section(QLatin1Char(' '), -1);
            const QDateTime delivered = Dialect::normalize(value("HoraEntrega"), FieldKind::DateTime).toDateTime();
            // The line break is written even when there is no delivery time, so the hour of
            // leaving stays on the upper line.
            return out + QLatin1Char('\n') +
                   (delivered.isValid() ? delivered.time().toString(QStringLiteral("hh:mm:ss")) : QString());
        }
        return DatasetTableModel::data(index, role);
    }

    // The colours follow the clock.
    void repaint() {
        // The colours depend on elapsed time, so they can change with no change in the dataset,
        // and the views have to be told. An empty list is skipped because its last row would be
        // -1, which makes no valid index.
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                             {Qt::BackgroundRole, Qt::ForegroundRole});
    }
};

}  // namespace zv::orders

namespace {

// Dereferences DM1 without a test; the functions that lead here have checked DM1 first, directly
// or through listHasRows.
zv::Database& deliveryDb() { return *DM1->Database; }

// The guard to pass before reading the list's current row: it covers a null DM1, a list not yet
// opened and an empty one.
bool listHasRows() { return DM1 && DM1->Venda2.isOpen() && !DM1->Venda2.isEmpty(); }

// Returns 0 when there is no current sale, and the printing functions take 0 as nothing to print.
qint64 currentSaleCode() {
    if (!DM1 || !DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return 0;
    return DM1->Venda["Codigo"].asInt64();
}

// Searches the loaded rows by value, without moving the dataset's cursor. It returns -1 when the
// code is not listed, which selectRow takes as "select nothing".
int rowOfCode(qint64 code) {
    if (!listHasRows()) return -1;
    const int field = DM1->Venda2.fieldIndex(QStringLiteral("Codigo"));
    for (int r = 0; r < DM1->Venda2.recordCount(); ++r)
        if (DM1->Venda2.valueAt(r, field).toLongLong() == code) return r;
    return -1;
}

// Keeps the dataset's cursor and the grid's highlight on the same row, since the list's actions
// read the cursor and the operator sees the highlight. A negative row clears only the highlight;
// the cursor stays where it is. A row of 0 or more must come from the loaded list, which also
// means that DM1 exists.
void selectRow(QTableView* grid, int row) {
    if (row >= 0) {
        DM1->Venda2.moveTo(row);
        grid->selectRow(row);
    } else {
        grid->clearSelection();
    }
}

// The order of the list's row makes the current sale: its items, payments
// and totals on the sale screen, its customer in the customer query.
void makeCurrent(const SaleScreenHooks& hooks, qint64 code) {
    hooks.run([&] {
        // Venda is about to be opened on another order, so an edit still pending on the present
        // sale is posted first.
        if (DM1->Venda.isEditing()) DM1->Venda.post();
        DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", code}});
        hooks.reloadSale();
        hooks.calculate();
        // Comes after Venda is opened, because the customer code is read from the new sale. If the
        // order has vanished in the meantime, Venda is empty and the query looks for id 0.
        DM1->CadCliFornec.open(QStringLiteral("select * from cli_fornec where id = :PAR1"),
                               {{"PAR1", DM1->Venda.isEmpty() ? 0 : DM1->Venda["CodCli"].asInt64()}});
    });
}

// The sale that was current when the page was shown becomes current again.
void backToStoredSale(const SaleScreenHooks& hooks) {
    hooks.run([&] {
        const qint64 back = hooks.storedSale().toLongLong();
        // Cancels where makeCurrent posts: this runs after a deletion or a finishing, when the
        // sale under edit may be the very order that was deleted or finished, and its old values
        // must not be written back.
        if (DM1->Venda.isEditing()) DM1->Venda.cancel();
        DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", back}});
        hooks.showTotals();
    });
}

// "Excluir Entrega", "Excluir Retirada", "Excluir IFood": the list's
// current order, with the operator's right to delete or the password of a
// user who has it; `remove` deletes it while it is still listed. True when
// it was deleted.
bool deleteFromList(const std::function<bool(qint64)>& remove, const SaleScreenHooks& hooks) {
    if (!DM1 || !zv::requireOpenRegister()) return false;
    zv::Dataset& list = DM1->Venda2;
    // Read once, before any dialog. The number and customer stay empty when nothing is listed, so
    // the history line can still be written without touching a missing row.
    const bool any = listHasRows();
    const QString number = any ? QString::number(list["Valor5"].asInt64()) : QString();
    const QString customer = any ? list["Cliente"].asString() : QString();
    const QString user = zv::loginState().user;
    if (!zv::orders::mayDeleteOrders(zv::operatorRecord())) {
        dialogs::warning(
            QStringLiteral("Você não tem permissão para excluir a mesa. Solicite a senha do administrador"));
        // The attempt goes into the history before the password is asked for, so it is recorded
        // whatever the answer turns out to be.
        hooks.run([&] {
            DM1->writeHistory(user, QStringLiteral(" Tentou excluir a mesa: ") + number +
                                        QStringLiteral(" do cliente ") + customer);
        });
        const zv::DialogAnswer pw =
            dialogs::password(QStringLiteral("Senha do administrador para excluir o pedido"));
        // Stays false when the password dialog is cancelled and when the check does not run to its
        // end; only a completed check can approve the deletion.
        bool approved = false;
        if (pw.accepted()) hooks.run([&] { approved = zv::orders::approvesDeletion(deliveryDb(), pw.text); });
        if (!approved) {
            dialogs::error(QStringLiteral("Você não pode mais excluir itens já impressos."));
            return false;
        }
    }
    if (!any) {
        dialogs::error(QStringLiteral("Você não possui nenhuma mesa aberta"));
        return false;
    }
    // Number and customer go into one arg call, which fills both places in a single pass. With two
    // chained calls, a "%2" inside the first text would be taken for the second place.
    if (dialogs::ask(zv::DialogKind::Warning,
                     QStringLiteral("Deseja excluir a mesa %1 do cliente %2?").arg(number, customer)) !=
        zv::DialogButton::Ok)
        return false;
    const qint64 code = list["Codigo"].asInt64();
    // Two flags, because remove can fail in two ways that need different words: it returns false
    // for an order that is no longer open, and it throws OrderRefused for one that must stay.
    bool deleted = false, refused = false;
    hooks.run([&] {
        try {
            deleted = remove(code);
        } catch (const zv::orders::OrderRefused& e) {
            // It holds money: said, and the order stays.
            refused = true;
            dialogs::error(e.message());
        }
    });
    if (!deleted && !refused)
        dialogs::information(
            QStringLiteral("Esse pedido não está mais aberto: foi finalizado ou excluído em outra estação."));
    // Done whether or not the order was deleted, so past the question the sale screen ends on the
    // stored sale and not on the order just handled.
    backToStoredSale(hooks);
    hooks.backToEntry();
    // The customer query has to follow the sale that has just come back, so this stands after
    // backToStoredSale. A sale without a known customer, or no sale at all, falls back to the
    // customer named "Consumidor".
    hooks.run([] {
        const qint64 customerId = DM1->Venda.isEmpty() ? 0 : DM1->Venda["CodCli"].asInt64();
        DM1->CadCliFornec.open(QStringLiteral("select * from cli_fornec where id = :PAR1"),
                               {{"PAR1", customerId}});
        if (DM1->CadCliFornec.isEmpty())
            DM1->CadCliFornec.open(QStringLiteral("select * from cli_fornec where nome = :PAR1"),
                                   {{"PAR1", QStringLiteral("Consumidor")}});
    });
    return deleted;
}

// "O pedido nº 12 ficou" / "Os pedidos nº 12, 14 ficaram".
QString ordersNamed(const std::vector<qint64>& codes, const QString& one, const QString& many) {
    QStringList numbers;
    for (const qint64 code : codes) numbers << QString::number(code);
    // The singular needs exactly one code. The callers leave out an empty list, which would give a
    // plural sentence without numbers.
    if (codes.size() == 1) return QStringLiteral("O pedido nº %1 %2").arg(numbers.first(), one);
    return QStringLiteral("Os pedidos nº %1 %2").arg(numbers.join(QStringLiteral(", ")), many);
}

// "Finalizar todas": every order the list shows, paid in cash. On a
// station that issues NFC-e, the orders whose note became due (the method
// marked fiscal, or a station that issues always) are named, to be issued
// from "Gerar NFCE".
// `orders` names the list's orders in the question ("de entrega", "de
// retirada"); `method` the payment line they are finished on ("em
// dinheiro", "iFood").
void finishAllListed(const SaleScreenHooks& hooks, const QString& orders, const QString& method,
                     const std::function<zv::orders::FinishOutcome(const std::vector<qint64>&)>& finishAndRelist) {
    if (!DM1 || !zv::requireOpenRegister()) return;
    if (dialogs::ask(zv::DialogKind::Warning,
                     QStringLiteral("Essa ação finalizará todas as comandas abertas %1. Continuar mesmo?").arg(orders)) !=
        zv::DialogButton::Ok)
        return;
    // The codes are copied out before finishing starts, because finishAndRelist reloads the same
    // dataset. They also limit the work to orders the operator could see: one that arrived at
    // another station after the list was loaded is not among them.
    std::vector<qint64> codes;
    if (listHasRows()) {
        const int field = DM1->Venda2.fieldIndex(QStringLiteral("Codigo"));
        for (int r = 0; r < DM1->Venda2.recordCount(); ++r)
            codes.push_back(DM1->Venda2.valueAt(r, field).toLongLong());
    }
    const qint64 current = currentSaleCode();
    // Set only after finishAndRelist has returned. If it throws, done stays false, so neither the
    // success message nor the reports below are shown and the current sale is left alone.
    bool done = false;
    zv::orders::FinishOutcome outcome;
    hooks.run([&] {
        outcome = finishAndRelist(codes);
        done = true;
    });
    // The current sale, when it was one of them, is finished: the sale of
    // before the page comes back.
    if (done && std::find(codes.begin(), codes.end(), current) != codes.end()) backToStoredSale(hooks);
    if (!done) return;
    dialogs::information(QStringLiteral("Processo concluido"));
    // Orders the list showed that stay open are named with the reason, so
    // that none is taken for finished.
    auto leftOpen = [&](const std::vector<qint64>& codes, const QString& reason) {
        if (codes.empty()) return;
        const bool one = codes.size() == 1;
        dialogs::warning(QStringLiteral("%1 em aberto: %2. %3 pela tela de recebimento ([F7] Receber).")
                             .arg(ordersNamed(codes, QStringLiteral("ficou"), QStringLiteral("ficaram")), reason,
                                  one ? QStringLiteral("Receba-o") : QStringLiteral("Receba-os")));
    };
    leftOpen(outcome.leftWithAmount,
             QStringLiteral("já há um valor lançado na linha de pagamento %1").arg(method));
    leftOpen(outcome.leftWithoutCash, QStringLiteral("falta a forma de pagamento %1").arg(method));
    // The others each with what keeps it open.
    if (!outcome.leftWithReason.empty()) {
        // These orders can each have a different reason, so they get one line each, gathered in a
        // single dialog.
        QStringList lines;
        for (const auto& [code, reason] : outcome.leftWithReason)
            lines << QStringLiteral("O pedido nº %1 ficou em aberto: %2.").arg(code).arg(reason);
        dialogs::warning(lines.join(QLatin1Char('\n')) +
                         QStringLiteral("\nReceba-os pela tela de recebimento ([F7] Receber)."));
    }
    // Without an NFC-e issuer on the station there is no note to ask for, and the reminder is left
    // out.
    if (!zv::nfceIssuerPlugged()) return;
    // A station that issues always owes a note for each order finished here; otherwise only the
    // orders in notesDue count. The reference avoids a copy and stays valid because outcome lives
    // to the end of the function.
    const std::vector<qint64>& due = zv::PaymentForm::emitsAlways() ? outcome.finishedOrders : outcome.notesDue;
    if (due.empty()) return;
    QStringList numbers;
    for (const qint64 code : due) numbers << QString::number(code);
    dialogs::warning(QStringLiteral("A NFC-e %1 ainda não foi emitida: emita-a pela tela \"Gerar NFCE\".")
                         .arg(due.size() == 1 ? QStringLiteral("do pedido nº ") + numbers.first()
                                              : QStringLiteral("dos pedidos nº ") + numbers.join(QStringLiteral(", "))));
}

// "Finalizar todas" of the delivery or pickup list: paid in cash.
std::function<zv::orders::FinishOutcome(const std::vector<qint64>&)> placeFinisher(PlaceList place) {
    // The place is captured by value because the returned function outlives this call. Finishing
    // and reloading are one step, so that both run under the same hooks.run and the list no longer
    // shows what was finished.
    return [place](const std::vector<qint64>& codes) {
        const zv::orders::FinishOutcome out = zv::orders::finishListed(deliveryDb(), place, codes, zv::loginState().user);
        // Loads the plain list of the place, without the text of a search; the deliveries page
        // clears its search afterwards to match.
        zv::orders::loadPlaceList(DM1->Venda2, place);
        return out;
    };
}

// The customer of the current sale in the customer query.
void loadSaleCustomer() {
    DM1->CadCliFornec.open(QStringLiteral("select * from cli_fornec where id = :PAR1"),
                           {{"PAR1", DM1->Venda.isEmpty() ? 0 : DM1->Venda["CodCli"].asInt64()}});
}

// Carries the place along with the deletion, so deleteFromList can serve the lists without knowing
// which one it works on.
std::function<bool(qint64)> listedOrderRemover(PlaceList place) {
    return [place](qint64 code) { return zv::orders::deleteListedOrder(deliveryDb(), code, place); };
}

// "Reimprimir 1ª via": the delivery ticket of the current sale again.
void reprintFirstCopy(const SaleScreenHooks& hooks) {
    if (!DM1 || !zv::requireOpenRegister()) return;
    const qint64 code = currentSaleCode();
    if (!code) return;
    hooks.run([&] {
        // The customer query may stand on someone else by now, so it is brought to the current
        // sale before the ticket is printed.
        loadSaleCustomer();
        zv::orders::printDeliveryTicket(deliveryDb(), code, zv::orders::ticketItemsOf(DM1->VendaDados),
                                        zv::orders::ticketStation());
    });
}

// "Imprimir itens (novos)": the current sale's items not yet printed, on
// their production printers.
void printNewItems(const SaleScreenHooks& hooks) {
    if (!DM1 || !zv::requireOpenRegister()) return;
    const qint64 code = currentSaleCode();
    if (!code) return;
    hooks.run([&] {
        loadSaleCustomer();
        zv::orders::printProductionRound(deliveryDb(), code, zv::orders::ticketStation());
        // The items are read again after the round, so that the sale screen shows them as printing
        // has left them.
        hooks.reloadSale();
    });
    // Outside the run, so the operator returns to the entry field even when printing did not go
    // through.
    hooks.backToEntry();
}

// "Reimprimir 2ª via (Todos)": every item of the list's order prints again.
void reprintAll(const SaleScreenHooks& hooks) {
    if (!listHasRows()) return;
    if (dialogs::ask(zv::DialogKind::Warning, QStringLiteral("Confirma a reimpressão de todos os itens?")) !=
        zv::DialogButton::Ok)
        return;
    const qint64 code = DM1->Venda2["Codigo"].asInt64();
    // The order under the list's cursor need not be the current sale. It is made current first, so
    // that the customer loaded and the items reloaded below belong to the order being printed.
    makeCurrent(hooks, code);
    hooks.run([&] {
        loadSaleCustomer();
        // Has to come before the round, which prints the items not yet printed; without the flags,
        // items already printed would be left out.
        zv::orders::flagForReprint(deliveryDb(), code);
        zv::orders::printProductionRound(deliveryDb(), code, zv::orders::ticketStation());
        hooks.reloadSale();
    });
    hooks.showCodePage();
}

// The list's columns as wide as their texts but those `stretched`, which
// share the rest and wrap; each row as tall as its longest cell, at least a
// finger's height.
void stretchGrid(QTableView* grid, std::initializer_list<int> stretched) {
    // Needs the grid's model to be set already, since the stretched columns are addressed by index
    // and Qt expects such a section to exist. The 40-pixel minimum holds the row height even where
    // the contents would need less.
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setMinimumSectionSize(40);
    grid->verticalHeader()->setDefaultSectionSize(40);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->setWordWrap(true);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Comes after the call for the whole header, which would otherwise set these columns back to
    // the width of their contents.
    for (int column : stretched) grid->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
}

}  // namespace

// ================================================================ deliveries

TFrameEntregas::TFrameEntregas(SaleScreenHooks hooks, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TFrameEntregas>()), hooks_(std::move(hooks)) {
    ui->setupUi(this);
    using C = zv::DatasetTableModel::Column;
    using K = zv::DatasetTableModel::Kind;
    // Two lines to a row, so that the whole order is seen at the counter's
    // width without scrolling sideways.
    model_ = new zv::orders::DeliveryListModel(
        {C{QStringLiteral("Numero10"), QStringLiteral("Conf.")},
         C{QStringLiteral("AutoSenha"), QStringLiteral("Cód.\nAtend.")},
         C{QStringLiteral("Cliente"), QStringLiteral("Cliente")},
         C{QStringLiteral("HoraEntrada"), QStringLiteral("Entrada\nPrevisão")},
         C{QStringLiteral("TotalGeral"), QStringLiteral("Total"), K::Money},
         C{QStringLiteral("StatusEntrega"), QStringLiteral("Situação\nEntregador"), K::Text, false,
           QStringLiteral("Entregador")},
         C{QStringLiteral("HoraSaida"), QStringLiteral("Saída\nEntrega")}},
        this);
    // The field names Numero10, HoraEntrada and HoraSaida are the ones DeliveryListModel::data
    // tests for; a column under another name would show the base model's plain text.
    if (DM1) model_->setDataset(&DM1->Venda2);
    ui->DBGridEntregas->setModel(model_);
    // The positions count from 0 in the column list above: 2 is the customer and 5 the status with
    // the courier. They have to be changed when a column is added or moved before them.
    stretchGrid(ui->DBGridEntregas, {2, 5});
    labels_ = new zv::DatasetLabels(this);
    // The labels are only tied to field names here. They get their dataset from showCustomer,
    // which gives it or takes it away according to the current sale.
    labels_->bind(ui->DBText3, QStringLiteral("Cliente"));
    labels_->bind(ui->DBText4, QStringLiteral("Endereco"));
    labels_->bind(ui->DBText5, QStringLiteral("Observacao"));
    labels_->bind(ui->DBText6, QStringLiteral("PontoRef"));
    labels_->bind(ui->DBText7, QStringLiteral("Bairro"));
    labels_->bind(ui->DBText8, QStringLiteral("FoneCliente"));
    labels_->bind(ui->DBText9, QStringLiteral("Celular"));
    labels_->bind(ui->DBText10, QStringLiteral("Cidade"));
    colours_ = new QTimer(this);
    // Every 30 seconds the colours are worked out again, so a change of colour appears at most
    // about that long after it is due.
    colours_->setInterval(30000);
    connect(colours_, &QTimer::timeout, model_, &zv::orders::DeliveryListModel::repaint);
    colours_->start();

    connect(ui->DBGridEntregas, &QTableView::clicked, this,
            [this](const QModelIndex& i) { DBGridEntregasCellClick(i.row()); });
    connect(ui->DBGridEntregas, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { DBGridEntregasDblClick(i.row()); });
    connect(ui->Image43, &QPushButton::clicked, this, &TFrameEntregas::Image43Click);
    connect(ui->Edit4, &QLineEdit::returnPressed, this, &TFrameEntregas::Image43Click);
    connect(ui->Button13, &QPushButton::clicked, this, &TFrameEntregas::Button13Click);
    connect(ui->SpeedButton37, &QPushButton::clicked, this, &TFrameEntregas::SpeedButton37Click);
    connect(ui->SpeedButton18, &QPushButton::clicked, this, &TFrameEntregas::SpeedButton18Click);
    connect(ui->SpeedButton39, &QPushButton::clicked, this, &TFrameEntregas::SpeedButton39Click);
    connect(ui->SpeedButton23, &QPushButton::clicked, this, &TFrameEntregas::SpeedButton23Click);
    connect(ui->SpeedButton17, &QPushButton::clicked, this, &TFrameEntregas::SpeedButton17Click);
    connect(ui->SpeedFinalizar, &QPushButton::clicked, this, &TFrameEntregas::SpeedFinalizarClick);
}

TFrameEntregas::~TFrameEntregas() {
    // Venda2 and Venda belong to DM1 and not to this page, so the model and the labels let go of
    // them before the page is destroyed.
    model_->setDataset(nullptr);
    labels_->setDataset(nullptr);
}

int TFrameEntregas::rowOf(qint64 code) const { return rowOfCode(code); }

// Starts the page afresh: a search left from before is dropped, the full list is loaded, and the
// current sale's row is selected if it is a listed delivery.
void TFrameEntregas::TabSheet4Show() {
    if (!DM1) return;
    search_.reset();
    zv::emptyField(ui->Edit4);
    hooks_.run([] { zv::orders::loadDeliveries(DM1->Venda2); });
    selectRow(ui->DBGridEntregas, rowOf(currentSaleCode()));
    showCustomer();
}

// Loads the list again as the operator last had it, with the search if there is one. The cursor's
// order is remembered by code and not by row number, since rows can move or vanish on reloading;
// if the order is gone, nothing stays selected.
void TFrameEntregas::relist() {
    const qint64 on = listHasRows() ? DM1->Venda2["Codigo"].asInt64() : 0;
    hooks_.run([this] {
        if (search_)
            zv::orders::searchDeliveries(DM1->Venda2, *search_);
        else
            zv::orders::loadDeliveries(DM1->Venda2);
    });
    selectRow(ui->DBGridEntregas, rowOf(on));
    showCustomer();
}

void TFrameEntregas::DBGridEntregasCellClick(int row) {
    // The clicked row comes from the view, so it is checked against the dataset as it is now
    // before the cursor moves.
    if (!listHasRows() || row < 0 || row >= DM1->Venda2.recordCount()) return;
    DM1->Venda2.moveTo(row);
    makeCurrent(hooks_, DM1->Venda2["Codigo"].asInt64());
    showCustomer();
}

// The box shows the customer of the current sale while it is one of the
// listed deliveries, and nobody's otherwise (a counter sale is nobody's
// delivery).
void TFrameEntregas::showCustomer() {
    // Tests the current sale and not the list's cursor, so the box follows the sale on the screen
    // even when the cursor stands on another order.
    labels_->setDataset(DM1 && rowOf(currentSaleCode()) >= 0 ? &DM1->Venda : nullptr);
}

// Qt sends the first click before the double click, so the order has usually become the current
// sale by the time its tick changes.
void TFrameEntregas::DBGridEntregasDblClick(int row) {
    if (!listHasRows() || row < 0 || row >= DM1->Venda2.recordCount()) return;
    DM1->Venda2.moveTo(row);
    const qint64 code = DM1->Venda2["Codigo"].asInt64();
    bool ticked = false;
    hooks_.run([&] { ticked = zv::orders::toggleTick(deliveryDb(), code); });
    // Comes before the message, so the operator reads that the delivery is no longer open with the
    // refreshed list already behind it.
    relist();
    if (!ticked)
        dialogs::information(QStringLiteral(
            "Essa entrega não está mais aberta: foi finalizada ou excluída em outra estação."));
}

void TFrameEntregas::Image43Click() {
    if (!DM1) return;
    // Assigning makes search_ hold a value even when the box is empty, so relist repeats this same
    // search until search_ is reset.
    search_ = ui->Edit4->text();
    hooks_.run([this] { zv::orders::searchDeliveries(DM1->Venda2, *search_); });
    selectRow(ui->DBGridEntregas, rowOf(currentSaleCode()));
    showCustomer();
}

void TFrameEntregas::Button13Click() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    TabSheet4Show();
}

void TFrameEntregas::SpeedButton37Click() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    // Taken once before the dialog opens, so the order sent out and the one reopened afterwards
    // are the same. With no current sale it is 0.
    const qint64 code = currentSaleCode();
    TFormEntregador couriers(code, this);
    couriers.exec();
    // The dialog also closes when nothing was dispatched, so sent() is asked and not the result of
    // exec.
    if (!couriers.sent()) return;
    hooks_.run([&] {
        // dispatch works on the database and not through this dataset, so Venda is opened again to
        // show the sale with its courier.
        DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", code}});
        hooks_.reloadSale();
    });
    relist();
}

void TFrameEntregas::SpeedButton18Click() { reprintFirstCopy(hooks_); }

void TFrameEntregas::SpeedButton39Click() { reprintAll(hooks_); }

void TFrameEntregas::SpeedButton23Click() { printNewItems(hooks_); }

void TFrameEntregas::SpeedButton17Click() {
    deleteFromList(listedOrderRemover(PlaceList::Deliveries), hooks_);
    // Runs whatever the outcome, as the order may turn out to have been finished or deleted at
    // another station.
    relist();
}

void TFrameEntregas::SpeedFinalizarClick() {
    finishAllListed(hooks_, QStringLiteral("de entrega"), QStringLiteral("em dinheiro"),
                    placeFinisher(PlaceList::Deliveries));
    // placeFinisher reloads the deliveries without the search, so the search and its box are
    // cleared to agree with what the grid shows.
    search_.reset();
    zv::emptyField(ui->Edit4);
    selectRow(ui->DBGridEntregas, -1);
    showCustomer();
}

// ================================================================ pickups

TFrameRetirada::TFrameRetirada(SaleScreenHooks hooks, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TFrameRetirada>()), hooks_(std::move(hooks)) {
    ui->setupUi(this);
    using C = zv::DatasetTableModel::Column;
    using K = zv::DatasetTableModel::Kind;
    model_ = new zv::DatasetTableModel({C{QStringLiteral("Cliente"), QStringLiteral("Cliente")},
                                        C{QStringLiteral("Data"), QStringLiteral("Data")},
                                        C{QStringLiteral("HoraEntrada"), QStringLiteral("Entrada")},
                                        C{QStringLiteral("TotalGeral"), QStringLiteral("Total"), K::Money},
                                        C{QStringLiteral("Status"), QStringLiteral("Situação")}},
                                       this);
    if (DM1) model_->setDataset(&DM1->Venda2);
    ui->DBGrid5->setModel(model_);
    // Column 0 is the customer, which takes the width the other columns leave.
    stretchGrid(ui->DBGrid5, {0});
    connect(ui->DBGrid5, &QTableView::clicked, this,
            [this](const QModelIndex& i) { DBGrid5CellClick(i.row()); });
    connect(ui->SpeedButton25, &QPushButton::clicked, this, &TFrameRetirada::TabSheet9Show);
    connect(ui->SpeedButton40, &QPushButton::clicked, this, &TFrameRetirada::SpeedButton40Click);
    connect(ui->SpeedButton21, &QPushButton::clicked, this, &TFrameRetirada::SpeedButton21Click);
    connect(ui->SpeedButton19, &QPushButton::clicked, this, &TFrameRetirada::SpeedButton19Click);
    connect(ui->SpeedButton26, &QPushButton::clicked, this, &TFrameRetirada::SpeedButton26Click);
}

TFrameRetirada::~TFrameRetirada() { model_->setDataset(nullptr); }

int TFrameRetirada::rowOf(qint64 code) const { return rowOfCode(code); }

// Also the slot of SpeedButton25. Other pages fill the same Venda2, so the pickups are loaded each
// time the page is shown, and the current sale's row is selected if it is among them.
void TFrameRetirada::TabSheet9Show() {
    if (!DM1) return;
    hooks_.run([] { zv::orders::loadPickups(DM1->Venda2); });
    selectRow(ui->DBGrid5, rowOf(currentSaleCode()));
}

void TFrameRetirada::DBGrid5CellClick(int row) {
    if (!listHasRows() || row < 0 || row >= DM1->Venda2.recordCount()) return;
    DM1->Venda2.moveTo(row);
    makeCurrent(hooks_, DM1->Venda2["Codigo"].asInt64());
}

void TFrameRetirada::SpeedButton40Click() { reprintAll(hooks_); }

void TFrameRetirada::SpeedButton21Click() { printNewItems(hooks_); }

void TFrameRetirada::SpeedButton19Click() {
    deleteFromList(listedOrderRemover(PlaceList::Pickups), hooks_);
    TabSheet9Show();
}

void TFrameRetirada::SpeedButton26Click() {
    finishAllListed(hooks_, QStringLiteral("de retirada"), QStringLiteral("em dinheiro"),
                    placeFinisher(PlaceList::Pickups));
    // The finisher has already reloaded the pickups, so only the highlight is cleared here.
    selectRow(ui->DBGrid5, -1);
}

// ================================================================ iFood

TFrameIfood::TFrameIfood(SaleScreenHooks hooks, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TFrameIfood>()), hooks_(std::move(hooks)) {
    ui->setupUi(this);
    using C = zv::DatasetTableModel::Column;
    using K = zv::DatasetTableModel::Kind;
    model_ = new zv::DatasetTableModel(
        {C{QStringLiteral("AutoSenha"), QStringLiteral("Cód.\nAtend.")},
         C{QStringLiteral("Cliente"), QStringLiteral("Cliente")},
         C{QStringLiteral("Data"), QStringLiteral("Data")},
         C{QStringLiteral("HoraEntrada"), QStringLiteral("Entrada\nPrevisão"), K::Text, false,
           QStringLiteral("PrevisaoSaida")},
         C{QStringLiteral("TotalGeral"), QStringLiteral("Total"), K::Money},
         C{QStringLiteral("Status"), QStringLiteral("Situação")},
         C{QStringLiteral("CodCli"), QStringLiteral("Cód.\nCliente")}},
        this);
    if (DM1) model_->setDataset(&DM1->Venda2);
    ui->DBGrid5->setModel(model_);
    // Column 1 is the customer; column 0 here is the service code.
    stretchGrid(ui->DBGrid5, {1});
    connect(ui->DBGrid5, &QTableView::clicked, this, [this](const QModelIndex& i) { DBGrid5CellClick(i.row()); });
    connect(ui->SpeedButton52, &QPushButton::clicked, this, &TFrameIfood::TabSheet12Show);
    connect(ui->SpeedButton51, &QPushButton::clicked, this, &TFrameIfood::SpeedButton51Click);
    connect(ui->SpeedButton35, &QPushButton::clicked, this, &TFrameIfood::SpeedButton35Click);
    connect(ui->SpeedButton48, &QPushButton::clicked, this, &TFrameIfood::SpeedButton48Click);
    connect(ui->SpeedButton50, &QPushButton::clicked, this, &TFrameIfood::SpeedButton50Click);
}

TFrameIfood::~TFrameIfood() { model_->setDataset(nullptr); }

int TFrameIfood::rowOf(qint64 code) const { return rowOfCode(code); }

// Loads the iFood orders into the shared list; the clicks and deletions below rely on Venda2
// holding this page's orders.
void TFrameIfood::TabSheet12Show() {
    if (!DM1) return;
    hooks_.run([] { zv::orders::loadIfoodOrders(DM1->Venda2); });
    selectRow(ui->DBGrid5, rowOf(currentSaleCode()));
}

void TFrameIfood::DBGrid5CellClick(int row) {
    if (!listHasRows() || row < 0 || row >= DM1->Venda2.recordCount()) return;
    DM1->Venda2.moveTo(row);
    makeCurrent(hooks_, DM1->Venda2["Codigo"].asInt64());
}

void TFrameIfood::SpeedButton51Click() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    const qint64 code = currentSaleCode();
    if (!code) return;
    hooks_.run([&] {
        // The order's customer, by its code or else by its name.
        DM1->CadCliFornec.open(QStringLiteral("select * from cli_fornec where id = :PAR1"),
                               {{"PAR1", DM1->Venda["CodCli"].asInt64()}});
        // More than one customer can match by name or razaosocial, and the order by id puts the
        // lowest id first, so the same one is picked each time.
        if (DM1->CadCliFornec.isEmpty())
            DM1->CadCliFornec.open(QStringLiteral("select * from cli_fornec where nome = :PAR1 or "
                                                  "razaosocial = :PAR1 order by id"),
                                   {{"PAR1", DM1->Venda["Cliente"].asString()}});
    });
    const zv::orders::TicketStation station = zv::orders::ticketStation();
    for (int printer = 1; printer <= 3; ++printer) {
        // The try stands inside the loop so that an error on one of the three printers is shown
        // and the next printer still gets its ticket.
        try {
            zv::orders::printProductionTicket(deliveryDb(), code, printer, station);
        } catch (const std::exception& e) {
            // DbError brings its own message as a QString, which is preferred; other exceptions
            // give only what(), read as UTF-8.
            const QString reason = dynamic_cast<const zv::DbError*>(&e)
                                       ? static_cast<const zv::DbError&>(e).message()
                                       : QString::fromUtf8(e.what());
            dialogs::error(QStringLiteral("Erro ao imprimir (print%1)").arg(printer + 1) + QLatin1Char('\n') +
                           reason);
        }
    }
    dialogs::information(QStringLiteral("Impressão enviada"));
}

void TFrameIfood::SpeedButton35Click() { reprintFirstCopy(hooks_); }

void TFrameIfood::SpeedButton48Click() {
    deleteFromList(
        [](qint64 code) { return zv::orders::deleteIfoodOrder(deliveryDb(), code, zv::loginState().user); }, hooks_);
    // Loads the list again after a refusal or a cancelled question too, and selects by the current
    // sale, which deleteFromList may have changed.
    TabSheet12Show();
}

void TFrameIfood::SpeedButton50Click() {
    // Differs from placeFinisher in finishing the orders through the iFood function and reloading
    // the iFood list, while the question, the reports and the NFC-e reminder stay the same.
    finishAllListed(hooks_, QStringLiteral("de entrega"), QStringLiteral("iFood"), [](const std::vector<qint64>& codes) {
        const zv::orders::FinishOutcome out = zv::orders::finishIfoodOrders(deliveryDb(), codes, zv::loginState().user);
        zv::orders::loadIfoodOrders(DM1->Venda2);
        return out;
    });
    selectRow(ui->DBGrid5, -1);
}

// ================================================================ couriers

TFormEntregador::TFormEntregador(qint64 sale, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFormEntregador>()), sale_(sale) {
    ui->setupUi(this);
    using C = zv::DatasetTableModel::Column;
    model_ = new zv::DatasetTableModel({C{QStringLiteral("Nome"), QStringLiteral("Nome"), {}, true},
                                        C{QStringLiteral("Telefone"), QStringLiteral("Telefone"), {}, true},
                                        C{QStringLiteral("Endereco"), QStringLiteral("Endereço"), {}, true},
                                        C{QStringLiteral("CPF"), QStringLiteral("CPF"), {}, true},
                                        C{QStringLiteral("RG"), QStringLiteral("RG"), {}, true}},
                                       this);
    ui->DBGrid1->setModel(model_);
    stretchGrid(ui->DBGrid1, {0});
    if (DM1) {
        // The grid and the navigator share one dataset, so a step on the navigator and a click in
        // the grid move the same cursor, the one Button1Click reads the courier from.
        model_->setDataset(&DM1->Entregador);
        ui->DBNavigator1->setDataset(&DM1->Entregador);
    }
    connect(ui->DBGrid1, &QTableView::clicked, this, [](const QModelIndex& i) {
        if (DM1 && i.row() < DM1->Entregador.recordCount()) DM1->Entregador.moveTo(i.row());
    });
    // textEdited reacts to typing and not to text set by the program, so emptying the box after a
    // dispatch does not start a search.
    connect(ui->Edit1, &QLineEdit::textEdited, this, &TFormEntregador::Edit1KeyUp);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormEntregador::Button1Click);
    // Called here so that the couriers are already loaded when the caller runs exec.
    FormShow();
}

TFormEntregador::~TFormEntregador() {
    ui->DBNavigator1->setDataset(nullptr);
    model_->setDataset(nullptr);
}

void TFormEntregador::FormShow() {
    if (!DM1) return;
    try {
        DM1->Entregador.open(QStringLiteral("select * from Entregador order by nome, id"));
    } catch (const zv::DbError& e) {
        dialogs::error(e.message());
    }
}

void TFormEntregador::Edit1KeyUp() {
    if (!DM1) return;
    try {
        // Runs on each edit of the box. The column name is built into the SQL by the dialect,
        // while the typed text travels as a parameter, so quotes in it cannot break the statement.
        // The order is the same as in FormShow, so rows keep their relative places as the list
        // narrows.
        DM1->Entregador.open(
            QStringLiteral("select * from Entregador where %1 order by nome, id")
                .arg(deliveryDb().dialect().likeFolded(QStringLiteral("nome"), QStringLiteral(":PAR1"))),
            {{"PAR1", zv::likeContains(ui->Edit1->text())}});
    } catch (const zv::DbError& e) {
        dialogs::error(e.message());
    }
}

void TFormEntregador::Button1Click() {
    if (!DM1) return;
    zv::Dataset& couriers = DM1->Entregador;
    try {
        // A courier still being typed in is posted first, so that the name read next is the stored
        // one and a failed post stops the dispatch.
        if (couriers.isEditing()) couriers.post();
        const QString courier =
            couriers.isOpen() && !couriers.isEmpty() ? couriers["Nome"].asString() : QString();
        // The sale's pending edits have to be in the database before dispatch works on that sale
        // there.
        if (DM1->Venda.isEditing()) DM1->Venda.post();
        // Keeps the outcome for the caller: a refusal or database error returns early with the
        // dialog still open, while false closes it after the message below. With no courier
        // listed, the name passed is empty.
        sent_ = zv::orders::dispatch(deliveryDb(), sale_, courier);
    } catch (const zv::orders::OrderRefused& e) {
        dialogs::error(e.message());
        return;
    } catch (const zv::DbError& e) {
        dialogs::error(e.message());
        return;
    }
    if (!sent_)
        dialogs::information(
            QStringLiteral("Toque numa entrega aberta da lista antes de indicar o entregador: a venda atual "
                           "não é uma entrega "
                           "aberta (pode ter sido finalizada ou excluída em outra estação)."));
    zv::emptyField(ui->Edit1);
    FormShow();
    accept();
}

// ================================================================ neighbourhoods

zv::ScreenInstance<TFrmBairro> FrmBairro;

TFrmBairro::TFrmBairro(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmBairro>()) {
    ui->setupUi(this);
    using C = zv::DatasetTableModel::Column;
    using K = zv::DatasetTableModel::Kind;
    model_ = new zv::DatasetTableModel(
        {C{QStringLiteral("Bairro"), QStringLiteral("Bairro"), K::Text, true},
         C{QStringLiteral("Valor"), QStringLiteral("Taxa de entrega"), K::Money, true}},
        this);
    ui->DBGrid1->setModel(model_);
    stretchGrid(ui->DBGrid1, {0});
    if (DM1) {
        model_->setDataset(&DM1->Bairro);
        ui->DBNavigator1->setDataset(&DM1->Bairro);
    }
    connect(ui->DBGrid1, &QTableView::clicked, this, [](const QModelIndex& i) {
        // Moves the dataset's cursor with the grid, since done() takes the chosen neighbourhood
        // from the cursor.
        if (DM1 && i.row() < DM1->Bairro.recordCount()) DM1->Bairro.moveTo(i.row());
    });
    connect(ui->BtnFechar, &QPushButton::clicked, this, &TFrmBairro::accept);
}

TFrmBairro::~TFrmBairro() {
    // The shared pointer is cleared only if it still points to this instance, so destroying one
    // dialog does not drop another that has taken its place.
    if (FrmBairro == this) FrmBairro = nullptr;
    ui->DBNavigator1->setDataset(nullptr);
    model_->setDataset(nullptr);
}

void TFrmBairro::showEvent(QShowEvent* event) {
    // The same instance can be shown more than once; without this, a choice from the last time
    // would remain if the table could not be opened.
    chosen_.clear();
    if (DM1) {
        try {
            DM1->Bairro.open(QStringLiteral("select * from Bairro order by bairro, id"));
        } catch (const zv::DbError& e) {
            dialogs::error(e.message());
        }
    }
    QDialog::showEvent(event);
}

// accept and reject both end here, so a pending edit is posted and the choice taken however the
// dialog is closed. The post comes before the reading, so chosen_ gets the name from the row after
// that attempt. With the table closed, chosen_ stays empty.
void TFrmBairro::done(int result) {
    if (DM1 && DM1->Bairro.isOpen()) {
        zv::datasetAction([] {
            if (DM1->Bairro.isEditing()) DM1->Bairro.post();
        });
        chosen_ = DM1->Bairro.isEmpty() ? QString() : DM1->Bairro["Bairro"].asString();
    }
    QDialog::done(result);
}

void TFrmBairro::keyReleaseEvent(QKeyEvent* event) {
    // Acts when Escape is released, and returns at once so that the event is not handled a second
    // time by the base class. Since reject goes through done(), leaving this way fills chosen_
    // too.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyReleaseEvent(event);
}
