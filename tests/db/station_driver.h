// One station of the stations suite, run as the program runs: the start-up
// steps of zovar on a station folder of its own, the main window shown and
// activated (the login and its new sale), items typed into the code field,
// F7, the amounts typed on the payment form's lines and its finishing
// button. The operator's answers come from OperatorDialogs, which keeps
// every text the station showed.
//
// The suite runs several of these at once, one per process (the program's
// screens and data module are one per process): test_db --station-child
// FOLDER SALES SEED [continue|discard] prints what its station did on
// standard output (see runStationChild).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "platform/core/currency.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/dialogs.h"

namespace zv {
class Dataset;
}

namespace zvtest {

// The answers of an operator who finishes every sale: the cash line takes a
// shortfall, no CPF on the note, no tickets, the proposed first due date, an
// interrupted sale continued or discarded as told. Message boxes are
// acknowledged. Every text shown is kept (and handed to `onShown`).
class OperatorDialogs : public zv::DialogBackend {
public:
    OperatorDialogs();
    ~OperatorDialogs() override;
    zv::DialogAnswer show(const zv::DialogRequest& request) override;

    enum class Interrupted { Continue, Discard };
    Interrupted interrupted = Interrupted::Continue;
    // Texts the operator types into the next input boxes, in order (then
    // each box keeps its proposed text; a box that comes back with a text
    // just refused is cancelled).
    QStringList typed;
    // What the operator types into every password box (a supervisor's
    // approval; the cashier's own for a closing).
    QString password = QStringLiteral("4321");
    QStringList shown;
    std::function<void(const QString&)> onShown;

private:
    zv::DialogBackend* previous_;
    QString lastTyped_;     // the last text given to an input box
    bool refused_ = false;  // an error shown since then
};

// The products a station sells in the suite, by barcode.
struct SuiteProduct {
    QString barcode;
    QString description;
};
const std::vector<SuiteProduct>& suiteProducts();

// How a sale is paid: the payment form's lines filled from the sale's total.
enum class PayKind { Cash, CashWithChange, Card, Credit, CardAndCash };
const char* payKindName(PayKind kind);

// Prepares `folder` as a station of the database `settings`: its connection
// file, the demo station files, stock control on ("Estoque.tvk") and no
// tickets ("CHNaoImprimir.tvk").
void prepareStationFolder(const QString& folder, const zv::ConnectionSettings& settings);

// Brings the database of the suite up: tables, the demo data, a generous
// credit limit for the walk-in customer and a composition of raw materials
// for the first suite product.
void prepareSuiteDatabase(zv::Database& db);

class StationDriver {
public:
    // The station folder must be this process's (setStationFolder) already.
    explicit StationDriver(OperatorDialogs& dialogs);
    ~StationDriver();
    StationDriver(const StationDriver&) = delete;
    StationDriver& operator=(const StationDriver&) = delete;

    // Start-up as zovar runs it, then the main window shown and activated:
    // the login window answered with `user` and `password`. False when the
    // start-up failed.
    bool start(const QString& user = QStringLiteral("caixa"),
               const QString& password = QStringLiteral("1234"));
    // The current sale's code (0 when none).
    qint64 currentSale() const;
    // The units of the current sale's items, as its list on the screen holds them.
    Currency units() const;
    // The product of `barcode` typed into the code field, Enter, the
    // quantity typed, Enter.
    void addItem(const QString& barcode, int quantity);
    // F7 on the current sale, the lines filled for `kind`, then "[F9]
    // Fechar/Receb. venda - NFC-e". The finished sale's code, 0 when the
    // payment form stayed open (the finish stopped).
    qint64 receive(PayKind kind);
    // The same with the lines filled by `type` (DM1->TabPagamentos, the
    // sale's total) as the operator types them on the grid.
    qint64 receive(const std::function<void(zv::Dataset& lines, Currency total)>& type);
    // Types `value` on the line of `method` (and its instalment plan).
    static void typeLine(zv::Dataset& lines, const QString& method, Currency value, const QString& plan = {});

private:
    OperatorDialogs& dialogs_;
    bool started_ = false;
};

// The child process of the suite: a station on `folder` that logs in and
// sells `sales` sales drawn from `seed`, printing one line per event:
//   READY <station name>
//   OFFER <sale>            an interrupted sale offered back
//   SALE <sale> <kind> <barcode>:<quantity>,...   a finished sale
//   STOPPED <sale>          the payment form stayed open
//   MISSED <barcode>        an item typed that a fault kept off the sale
//   DIALOG <text>           every text shown (line breaks as " | ")
//   DONE
// Returns the process's exit status.
int runStationChild(const QString& folder, int sales, unsigned seed,
                    OperatorDialogs::Interrupted interrupted);

}  // namespace zvtest
