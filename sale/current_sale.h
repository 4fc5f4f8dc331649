// The current sale of the main screen: the current row of DM1->Venda, its
// items (DM1->VendaDados) and its payment rows (DM1->TabPagamentos). The
// operations here start a new sale, reload it and total it; the main screen
// calls them from its buttons and keys, and so does every screen that has
// changed the sale.
//
// The main screen's own values that these operations read and write (money
// labels, the default customer, a few options) live in SaleScreenState; the
// screen shows them after each operation.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "books/money_rules.h"
#include "payment/payment_lines.h"
#include "platform/core/currency.h"
#include "platform/db/database.h"
#include "station/sale_reread.h"
#include "stock/quantity_text.h"

namespace zv {

class CallNumbers;
class Dataset;

struct SaleScreenState {
    QString subtotal = QStringLiteral("0,00");  // Subtotal: sum of the items
    QString desc = QStringLiteral("0,00");      // Desc: money discount
    QString advance = QStringLiteral("0,00");   // Adiant: a tab's advances, paid and applied
    QString parcial = QStringLiteral("0,00");   // Parcial: partial payment (tabs)
    QString resto = QStringLiteral("0,00");     // RESTO: rest after a partial payment
    QString quantity = QStringLiteral("0");     // Label32: quantity of the items
    QString defaultCustomer;                    // Memo3: customer of new sales (Cli.txt)
    bool anchorPayments = false;                // LbAncoraMesa "1": keep the payment amounts
    bool usePrice2 = false;                     // ChPreco "Usar preço 2"
    // Label32 counts quantities ("Somar quantidades", SomaQtd.tvk) or item lines.
    bool sumQuantities = true;
    bool codeFieldEnabled = true;  // DBEdit6
};

// The amount to pay of a sale (amountToPay) is the books' (books/money_rules.h).

// Posts the sale row being appended to `venda` together with its payment
// rows (createPaymentRows, payment/payment_lines.h): both or neither. On a
// failure the dataset is read again and the error is raised.
void postNewSale(Dataset& venda);

// The values every new counter sale starts with (QuemAtende, Data, times,
// CFOP, customer, seller, branch, Status "Efetuada" when `withStatus`).
void setNewSaleDefaults(Dataset& venda, const SaleScreenState& state, const QDateTime& now, bool withStatus);

// What the receive needs of the main screen beyond the sale state.
struct ReceiveOptions {
    bool sumSubgroups = false;        // "Somar subgrupos" (ChSomarSub)
    std::function<void()> askSeller;  // "Solicitar vendedor" (CHVend) on: the seller dialog
};

// "Valores por subgrupo": the rows of DM1->TempProd are deleted and, when
// `on`, every item's total is added to the row of its product's subgroup.
void sumSubgroups(bool on);

// The current sale's item rows were just written through DM1->VendaDados
// itself (rows posted or deleted one by one, each posted row read back with
// Dataset::rereadRow), so that the dataset holds them as stored: the next
// reload of the same sale keeps them, and the item lists follow those rows
// alone, when one query finds the stored rows the same (count, codes,
// quantities, prices, totals); otherwise, as after any other change, every
// row is read again.
void itemsWrittenByRow();

// "Nenhuma venda ativa. Inicie uma nova venda (F5).": an operation on the
// current sale with none.
QString noActiveSaleText();

// Whether the connection of `db` is open: false from the moment it was
// found lost until it is opened again.
bool connectionUp(Database& db);

// The first sale of an opened register, appended to DM1->Venda with its
// payment rows (one transaction): the new-sale defaults of the screen's
// state without a Status, TotalGeral 0 and formapgto "MULTIPLO". Returns its
// Codigo. Needs a logged-in operator.
qint64 createOpeningSale(const SaleScreenState& state);

// Open counter sales belong to the station that opened them (Venda.Estacao,
// written with the new-sale defaults): a station makes current, continues
// or deletes only its own. Tables, tabs and tokens stay shared.
//
// Whether the current row of `venda` is a counter sale still open (no
// status or "Efetuada") that this station opened.
bool openedHere(Dataset& venda);

// This station's counter sales left empty (no status or "Efetuada", no
// item, no payment holding money, no PIX charge, no record of a finish or
// a note), other than `keep`, deleted: a start, a login, a new sale or the
// register's opening leaves none of them behind. Each is read again under
// its lock before it goes.
void dropEmptyCounterSales(Database& db, qint64 keep);

// A counter sale of this station left open with items or a payment line
// typed, e.g. by a program that ended in the middle of a finish, or an
// operation cut by a lost connection.
struct InterruptedSale {
    qint64 code = 0;
    Currency total;
    QDateTime date;
};
// This station's interrupted sales, newest first.
std::vector<InterruptedSale> interruptedSales(Database& db);
// The offer of them all at once, with what happened to each as far as this
// run of the program knows it (a connection lost while it was current, left
// open here, or left by an earlier run), and its entries: one "Continuar a
// venda Nº n" per sale, then "Excluir todas" ("Excluir a venda Nº n" for a
// single one).
QString interruptedPrompt(const std::vector<InterruptedSale>& sales);
QStringList interruptedChoices(const std::vector<InterruptedSale>& sales);
QString whatHappenedTo(qint64 code);
// How many sales this run remembers as had current here: those not yet done
// with, a bounded handful however many sales the day has.
std::size_t salesRememberedHere();

// What a fresh counter sale follows: the ordinary new sale, or the sale
// that a finish starts at once (its own defaults: CFOP1 "Venda de
// Mercadorias - DE", FormaPGTO "DINHEIRO", TotalGeral 0, the walk-in
// customer looked up again, and the totals worked out).
enum class FreshSale { Counter, AfterFinish };

// The visible item rows of a sale as stored, in the figures a list of them
// is compared by: how many, their codes' sum and highest, and the sums of
// their quantities, prices and totals.
struct StoredItemFigures {
    qint64 rows = 0, codes = 0, highest = 0;
    Currency quant, unit, total;
};

class CurrentSale {
public:
    // `sums`: the main screen's own connection, on which the totals are
    // summed; `numbers`: its call numbers.
    CurrentSale(SaleScreenState& state, CallNumbers& numbers, std::shared_ptr<Database> sums);

    void setSumsDatabase(std::shared_ptr<Database> sums) { sums_ = std::move(sums); }
    // The totals are summed on the connection that writes the sale's rows
    // (DM1's): inside its transaction they count the rows it wrote.
    bool sumsWithItems() const;
    // A current sale without its call number yet takes it now, in a
    // transaction of its own, before its first item's transaction
    // (CallNumbers::reserve). Nothing inside a transaction.
    void takeCallNumberAhead();

    // "NOVA VENDA" (F5). Guards: login, the open register, no partial
    // payment on the current tab. The current sale is deleted when it is an
    // unfinished counter sale of this station (its payment rows stay), after
    // "Você deseja mesmo iniciar uma nova venda?" when it has items; any
    // other current sale (finished, a table) simply gives way. True when a new sale became current (in edit,
    // no items, one payment row of 0 per method, money labels "0,00").
    // This station's interrupted sales (other than the current one) are
    // offered back all at once (interruptedPrompt), at login
    // (`offerInterrupted`) first of all, otherwise once the current sale
    // was dealt with: the one chosen becomes the current sale (no new sale
    // is made), "Excluir" deletes them with their items, payment rows and
    // open instalments, Cancelar leaves them for the next time.
    bool newSale(bool offerInterrupted = false);

    // A new counter sale without the guards, the question or the deletion
    // (the idle refresh, and the last steps of newSale). False when nobody
    // is logged in (nothing was created).
    bool startFresh(FreshSale kind = FreshSale::Counter);

    // Whether the current sale still takes items: not finished (no record
    // of its finish, no final status).
    bool currentTakesItems() const;
    // No sale current any more (nothing is read: the connection may be
    // lost): the sale, its items and payment lines are let go.
    void letGo();

    // The reopening of the day when the screen is first shown: with more
    // than one sale today, one more sale without status is appended, totalled
    // and logged, with its payment rows.
    void appendReopening();

    // "Show" of the main screen: DM1->Venda := today's sales of this
    // station, the newest current.
    void openTodaysSales();

    // Reload: the visible items of the current sale (hidden command rows
    // "(IA)" left out), the newest current, and its payment rows. The items
    // are kept, not read again, after itemsWrittenByRow() (see there).
    void reload();

    // "[F9] CALCULAR": the totals of the current sale into TotalGeral and the
    // screen's labels; the sale is posted and reloaded.
    void calculate();

    // The screen's labels (items counted, subtotal, discount) worked out for
    // the current sale as it is stored, writing nothing: a sale shown that is
    // not this station's to change (a finished sale, the sale brought back
    // after an order was deleted) shows its own figures, never those of the
    // sale shown before.
    void showTotals();

    // "[F7] Receber" up to the payment form. Guards: login, the open
    // register. A percentage discount becomes money; the payment rows are
    // reset to 0 (unless state.anchorPayments) or created; the receive
    // values are stamped; a sale without items ("NENHUM ITEM EXISTENTE PARA
    // FINALIZAR A COMANDA") or cancelled ("Comanda já finalizada") stops
    // there; otherwise the sale is totalled, the history gets "SALVOU UMA
    // VENDA" and the status becomes "Efetuada" (a table, tab, pickup or
    // delivery stays "Aberta", a table whose bill was asked for or a delivery
    // sent with its courier "Enviada"). The
    // rows are written in one transaction: on a database error nothing of it
    // stays and the error is raised. True when the payment form is to open.
    bool receive(const ReceiveOptions& options = {});

    // Makes the sale `code` current again when it is still this station's
    // open counter sale (the sale being rung up before a view showed
    // another): its items, totals and payment rows back on the screen.
    // False when it is gone, finished or another's (nothing changed).
    bool bringBack(qint64 code);

    // Whether DM1->Venda has a current row, and its code ("" when none).
    bool hasCurrentSale() const;
    QString currentCode() const;

private:
    // Deletes the current sale and its items when it is an unfinished
    // counter sale (no status or "Efetuada") of this station, with the
    // action-log sentences.
    void discardUnfinished();
    // Offers this station's interrupted sales but `except` back; true when
    // one became the current sale.
    bool offerInterrupted(qint64 except);
    // The sums of the current sale's rows: all item values, and the items
    // counted as the screen counts them.
    struct Sums {
        Currency items;
        Currency quantity;
        Currency tabAdvances;  // as zv::tabAdvances reads them
        // Read with them when they are summed on DM1's connection.
        std::optional<StoredItemFigures> visible;
    };
    Sums sums(qint64 codigo);

    SaleScreenState& state_;
    CallNumbers& numbers_;
    std::shared_ptr<Database> sums_;
};

}  // namespace zv
