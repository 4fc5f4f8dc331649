// Tables and tabs: a sale parked on a table number ("Mesa") until it is paid.
//
// A table is an ordinary Venda row whose number is written three times
// (Mesa and Comanda as text, Valor5 as a number), with Status "Aberta"
// ("Enviada" once the bill was asked for) and Status2 "Mesa". Its items are
// the VendaDados rows whose CodigoVenda is its Codigo; moving an item to
// another sale changes only CodigoVenda, so its print mark (Local "*"), its
// stock mark and its add-ons (TempAdicional) follow it.
//
// Every operation that takes, changes or frees a table number runs in one
// transaction that first locks the one row of TravaMesas: two stations
// working on table numbers at the same moment take turns, and the second
// sees what the first wrote.
//
// The functions work on the database given and show nothing; the sale
// screen asks the questions and shows the messages around them.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

#include "books/sale_ledger.h"
#include "platform/clock.h"
#include "platform/core/currency.h"
#include "platform/core/exceptions.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"

namespace zv::orders {

// A refusal with the message to show the operator.
class OrderRefused : public EZvException {
public:
    explicit OrderRefused(const QString& message) : EZvException(message.toStdString()) {}
    QString message() const { return QString::fromStdString(Message()); }
};

// The table number typed by the operator as a whole number in its plain
// decimal form ("007" -> "7", "+3" -> "3"). Blanks around it are ignored.
// Anything else (empty, letters, decimals, out of the 32-bit range) raises
// EZvConvertError "'<text>' não é um número inteiro válido".
QString tableNumber(const QString& typed);

// Locks the table numbers until the transaction open on `db` ends.
// Must be called inside a transaction.
void lockTableNumbers(Database& db);

// The sale's lock and whether it is finished belong to the sale
// (books/sale_ledger.h); the orders name them as their own.
using ::zv::isFinishedSale;
using ::zv::lockSale;

// An order still open in the lists: Status "Aberta" or "Enviada".
bool isOpenOrder(const QString& status);
// Locks the sale and refuses (OrderRefused) when it is gone or, with
// `openOrder`, no longer an open order, or else finished. Inside a transaction.
void requireSale(Database& db, qint64 sale, bool openOrder);

// The sale's TotalGeral from its rows as they stand now, as the sale screen
// totals it (every item, hidden add-on rows included, less the discounts
// and the tab's advance payments; no visible item: nothing to pay, the
// discounts and advances kept for the items that come back); written, and
// returned.
Currency recomputeTotal(Database& db, qint64 sale);

// What was paid in advance on a tab (books/sale_ledger.h).
using ::zv::tabAdvances;

// Joins the open order `from` into `into` (both locked by the caller): its
// items, its advance payments, the amounts composed on its payment rows and
// its discounts (a percentage worked out in money on its items) go to
// `into`; its payment rows and its row are deleted; `into` is totalled again.
// Refused (OrderRefused) when `from` has a PIX charge that may be paid.
void absorbSale(Database& db, qint64 from, qint64 into);

// A new open sale beside a table (a partial receipt, a tab's payment):
// released, table `mesa`, started `now` and due 40 minutes later, nothing on
// it yet. `extra` columns (e.g. the tab's Valor5) follow the common ones.
qint64 insertSaleBesideTable(Database& db, const QVariant& mesa, const QString& customer,
                             const QDateTime& now, const QString& seller, const QString& branch,
                             const ColumnValues& extra = {});

// Appends `text` to the sale's DadosAdicionais (its running notes of
// partial payments); the oldest characters give way when the column is full.
void appendSaleNote(Database& db, qint64 sale, const QString& text);

// The lists of open tables and tabs (DM1->Venda2 and the dialogs' lists).
enum class TableList {
    Open,          // the tables page, "Desfazer filtro", "Agrupar mesas nº igual"
    Search,        // the same, with the customer containing a text
    Registration,  // table registration and the sale that follows it
    Tables,        // "Abrir mesa vazia", after a transfer or a merge
    Refresh,       // the refresh button: open tables only, by time
    Transfer,      // the transfer and merge dialogs: open tables by time
};
void loadTableList(Dataset& list, TableList which, const QString& search = {});

// The open order (table, tab or delivery; never a pickup) that carries the
// number `number`, other than `except`; nullopt when none.
std::optional<qint64> findOpenTable(Database& db, const QString& number, qint64 except = 0);

// The columns of every order parked at the counter (a table, a pickup, a
// delivery) on the row `sale` is editing: "Sim" for both releases, CFOP
// 5102 "Vendas", the entry time of `now` and the expected exit 40 minutes
// later (hh:mm:ss), the seller, and `number` as Mesa, Valor5 and Comanda.
void setOrderColumns(Dataset& sale, const QString& number, const QString& seller, const QDateTime& now);

// One payment row of 0 per method for the sale, unless it has rows already.
void ensurePaymentRows(Database& db, qint64 sale);

// Whether the sale already is a table (it has a Valor5).
bool isTable(Database& db, qint64 sale);

// Hook of the production tickets: prints the items of `sale` not yet printed
// and marks them printed. Called on the same connection, after the
// registration's transaction has ended. Unset: nothing is printed.
using ProductionPrinter = std::function<void(Database& db, qint64 sale)>;

struct RegisterRequest {
    qint64 sale = 0;
    QString number;               // tableNumber() of the answer; ignored when the sale is a table already
    QString customer;             // first registration of a new table only
    bool keepItemsApart = false;  // "Não agrupar na mesa"
    QString seller;               // LbVendedor
    QDateTime now = zv::currentDateTime();
};

struct RegisterResult {
    bool joined = false;  // the items went to another open table
    qint64 table = 0;     // the table that holds the items now
    QString number;
};

// Registers the sale as a table, or moves its items to the open order that
// has the number already. In one transaction under the table-number lock.
// A new or renumbered table gets the table columns and its payment rows when
// it has none; a joined table gets the sale's items (same product and not
// kept apart: the quantity is added to the table's row). Once committed, the
// table's items not yet printed go to the production printers.
RegisterResult registerTable(Database& db, const RegisterRequest& request,
                             const ProductionPrinter& print = {});

// "Abrir mesa vazia": a new open table without items. Refused with
// "Mesa já aberta" when an open order has the number.
qint64 openEmptyTable(Database& db, const QString& number, const QString& customer, const QString& user,
                      const QString& seller, const QDateTime& now = zv::currentDateTime());

// "Indicar mesa já impressa": every visible item of the sale is to be
// printed again (hidden add-on rows print with their items, never alone).
int flagForReprint(Database& db, qint64 sale);

// Transfer: gives the table `sale` the number `number`. Refused with "Você
// não pode transferir mesa inteira para mesa já existente" when an open table
// has it. Returns the table's former number.
QString transferTable(Database& db, qint64 sale, const QString& number);

// Merge: joins `from` into `into` (absorbSale: its items, hidden rows too,
// its advances and discounts) and deletes the sale row of `from`. Refused with "Você não
// pode importar a mesma comanda" when both are the same sale, and (checked
// under the locks) when `from` is no longer an open order or `into` is
// gone or finished: another station may have received one of them.
void mergeInto(Database& db, qint64 from, qint64 into);

// The merge dialog's search: the open sales not yet transmitted whose Mesa
// is `number`; when there is none, every open sale not yet transmitted.
// False when nothing matched the number.
bool searchMergeList(Dataset& list, const QString& number);

// "Agrupar mesas nº igual": the open tables that share a number are joined
// into the first of them in the list's order, whose total is worked out
// again; one with a PIX charge that may be paid is left apart. The number
// of sales removed.
int joinEqualNumbers(Database& db);

}  // namespace zv::orders
