// Orders from outside the counter: the online-ordering service ("Zarpo"),
// whose own database the link polls, the shop's ordering app and the iFood
// marketplace, whose programs write their orders straight into the shop's
// database.
//
// The link. The service keeps one database per shop, named by the shop's
// client name (station file ZP.txt), on a server "host, port" (HostZP.txt),
// with the tables venda, vendadados, cli_fornec and empresa laid out like
// the shop's own. The login to it is an installation setting: the
// connection file "Zarpo.udl" of the station folder (Engine, User, a
// protected Password; Host and Port there are the default server). The
// engine is SQL Server unless the file says otherwise.
//
// One poll takes in the waiting orders ("AGUARDANDO ACEITE") in three
// passes: deliveries ("Entrega"), table orders ("Remoto" / "Remoto -
// fechar", valor5 above 0), then one pickup ("Balcão"). Each order goes in
// as a local sale in one local transaction with its items and customer, and
// only then is accepted in the service ("PEDIDO ACEITO"). The local table
// PedidosImportados remembers every order and table-order item taken in, by
// its key in the service, so an order is taken in once whatever happened in
// between: two stations polling together (the key is claimed inside the
// import's transaction), a poll cut short, or the service gone between the
// import and its accept (the next poll finds the order already in and only
// accepts it). An order that cannot be taken in (online_set_aside.h) is
// set aside, said once, and passed over by the next polls; the others go
// on being taken in.
//
//   OnlineLink link(localDb);
//   link.open(onlineLinkSettings(clientName, hostText));  // shop "Aberto"
//   PollReport r = link.poll();                            // every 15 s
//   link.close();                                          // shop "Fechado"
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "orders/online_import.h"
#include "orders/online_set_aside.h"
#include "orders/ticket_station.h"
#include "platform/clock.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"

namespace zv {
class Dataset;
}

namespace zv::orders {

// The installation file with the login to the service's database.
inline constexpr const char* kOnlineLinkFile = "Zarpo.udl";
// The longest a connection attempt or a statement of the link may take.
inline constexpr int kOnlineLinkTimeoutSeconds = 5;

// The connection to the service's database of the shop `clientName` on the
// server `hostText` ("host, port"; empty: the server of Zarpo.udl, port
// 1433). Throws DbError with a Portuguese message when Zarpo.udl is missing
// or wrong.
ConnectionSettings onlineLinkSettings(const QString& clientName, const QString& hostText);

// Copies the current row of `source` into a new row for `table` of `target`:
// the columns of an order (onlineOrderColumns) that the source has (same
// name, any case), never any other; a null stays null, other values are
// converted to the column's kind (a text or date that does not convert is
// left out). A value that cannot be kept whole raises RefusedValue: a text
// longer than its column or holding a NUL, a number that is none, beyond
// ±1e12 or against its column's rule. `overrides` come last and win.
ColumnValues copyRecordFields(Dataset& source, Database& target, const QString& table,
                              const ColumnValues& overrides = {});

// Why an order holding `e` is set aside: "a observação de um item tem 300
// caracteres e aqui cabem 200".
QString refusedValueReason(const RefusedValue& e);

// What one poll did.
struct PollReport {
    int imported = 0;     // orders taken in as new local sales
    int accepted = 0;     // orders marked "PEDIDO ACEITO" in the service
    int reopened = 0;     // table orders taken again with new items or a close request
    int sounds = 0;       // alert sounds due
    bool alert = false;   // the alert panel is due
    QString lastKind;     // "Entrega", "Mesa" or "Retirada": the last pass that found orders
    qint64 deliveryToPrint = 0;  // the last delivery taken in (its customer copy), 0: none
    qint64 deliveryCustomer = 0;  // its local customer (Cli_fornec.ID), 0: none
    int invoiced = 0;     // paid table orders marked "Faturada" in the service this time
    // The orders this poll set aside (each said once: on the screen and in
    // the support log), and every order set aside now, as a poll that ran
    // whole leaves them (none: the poll was cut short).
    std::vector<SetAsideOrder> setAsideNow;
    std::optional<std::vector<SetAsideOrder>> setAside;
    QString error;        // the service's failure that cut the poll short; empty: none
    // How the poll failed: the service out of reach (the link is down), a
    // database another connection held a moment (the next poll goes on
    // from what is committed), or anything else.
    enum class Failure { None, LinkDown, Busy, Other };
    Failure failure = Failure::None;
};

// Whether a sale's ObservacaoComercial names an order of the online service
// (a counter sale has none; "ZARPO" and "MESA" mark no order of its own).
bool namesOnlineOrder(const QString& observacaoComercial);

class OnlineLink {
public:
    explicit OnlineLink(std::shared_ptr<Database> local);
    ~OnlineLink();
    OnlineLink(const OnlineLink&) = delete;
    OnlineLink& operator=(const OnlineLink&) = delete;

    // Connects (bounded by kOnlineLinkTimeoutSeconds) and marks the shop
    // "Aberto" in the service. Throws DbError; the settings are kept, so a
    // later poll tries again.
    void open(const ConnectionSettings& settings);
    // Marks the shop "Fechado" and disconnects. Throws DbError when the
    // service cannot be told (the link is closed all the same).
    void close();
    bool isOn() const { return on_; }
    bool connected() const { return remote_ != nullptr; }

    // One poll; reconnects first when the last one lost the service. A
    // failure of the service ends the poll with its message in the report;
    // what was committed locally stays and the next poll goes on from there.
    // Local database errors propagate.
    PollReport poll(const QDateTime& now = zv::currentDateTime());

    // The paid local sale `sale` of a table order of the service: the
    // service's order becomes "Faturada". Nothing for a sale of no table
    // order. When the service cannot be reached the mark waits in
    // PedidosImportados and every poll tries it again; throws DbError then,
    // so the caller can say so.
    void markInvoiced(qint64 sale);
    // The marks waiting (noteInvoiceDue) sent to the service, when the link
    // is on. Throws DbError when the service cannot be reached.
    void sendInvoices();
    // The marks still waiting; the number done.
    int retryInvoices();

    Database* remote() { return remote_.get(); }

private:
    void connectRemote();
    void dropRemote();
    void setShopStatus(const QString& status);
    bool passDeliveries(PollReport& r, const QDateTime& now, bool pickups);
    void passTables(PollReport& r, const QDateTime& now);
    struct Imported {
        qint64 sale = 0;
        qint64 customer = 0;
        bool fresh = false;  // taken in by this call
    };
    // What the service holds for one order: its items (all, or those not
    // yet taken), its customer, and their fingerprint.
    struct RemoteOrder {
        std::unique_ptr<Dataset> items;
        std::unique_ptr<Dataset> customer;
        QString fingerprint;  // every column
        QString content;      // the order's own columns (onlineOrderColumns)
    };
    // Reads the order into `out`, its fingerprint made as it goes. Raises
    // RefusedValue, or DbError, for an order that cannot be read whole.
    void readOrder(Dataset& order, bool table, bool newItemsOnly, RemoteOrder& out);
    // The same, inside the step that sets an order aside: the reason why it
    // could not be read (empty: read whole). A failure of the service (the
    // link, not a value) still ends the poll.
    QString readOrderOrWhy(Dataset& order, bool table, bool newItemsOnly, RemoteOrder& out);
    Imported importOrder(Dataset& order, RemoteOrder& remote, const QString& kind, const QDateTime& now);
    qint64 takeOverCustomer(Dataset* remoteCustomer);
    void acceptOrder(const QVariant& code);
    // Sets the order `code` aside for `reason`; said in `r` when it is new.
    void setAside(PollReport& r, const QString& code, const QString& reason, const QString& fingerprint,
                  const QDateTime& now);

    std::shared_ptr<Database> local_;
    std::shared_ptr<Database> remote_;
    QStringList seen_;  // the orders of the poll under way still waiting in the service
    ConnectionSettings settings_;
    bool on_ = false;
};

// The first half of OnlineLink::markInvoiced, on the shop's database alone:
// the paid local sale `sale` of a table order of the service is noted in
// PedidosImportados as a mark to send. False for a sale of no table order.
bool noteInvoiceDue(Database& local, qint64 sale);

// The station file naming the shop's product (its code, Cad_prod.Codigo)
// that stands for an item of an order from outside whose product the
// catalogue here does not know.
inline constexpr const char* kOnlineProductFile = "ProdutoZP.txt";

// The shop's product (its Indice) for an item of an order from outside
// whose product code is `code`: the product whose code (Cad_prod.Codigo) it
// is, else the product that kOnlineProductFile names. Null when none: the item's note
// cannot be made until the catalogue or the file names one.
QVariant orderItemProduct(Database& db, const QString& code);

// An app order's items that name no product of the shop (by Indice) get
// the product orderItemProduct finds for their code.
void giveItemsTheirProducts(Database& db, qint64 sale);

// ------------------------------------------------------------- app orders

// One tick of the app-order timer: every local sale whose Status2 is
// "Remoto" (new items for the kitchen) or "Remoto - Fechar" (the table asks
// for its bill) gets its total recomputed (items − DescontoReal − Valor12 −
// DescontoCento % of the items, to the cent); a close request prints the
// table's bill through `printBill`, new items print their production
// tickets (printers 1, 2, 3, each failure ignored) when `printMobile`; the
// sale then goes back to "Mesa". A station takes a sale by turning its
// Status2 to "Mesa" before it prints, so two stations never print the same
// request; a bill that fails to print puts the request back for the next
// tick (and raises its failure). A failing total ends the tick.
struct AppOrdersReport {
    int bills = 0;
    int sent = 0;  // sales whose new items were handled
};
AppOrdersReport appOrdersTick(Database& db, const TicketStation& station, bool printMobile,
                              const std::function<void(qint64 sale)>& printBill);

// The customer copy of an order taken in from the service ("ENTREGA - Zarpo").
void printOnlineDeliveryCopy(Database& db, qint64 sale, qint64 customer, const TicketStation& station);

// ------------------------------------------------------------- iFood

// The iFood orders not yet finished (Status2 "IFOOD", Status3 empty), by code.
void loadIfoodOrders(Dataset& list);
// "Excluir IFood": deletes the order with its items and payment rows, the
// stock its items took given back in `user`'s name, while it is still a
// listed iFood order that nobody paid. False when it no longer was.
// Refused (OrderRefused) while it holds money (refuseHeldMoney).
bool deleteIfoodOrder(Database& db, qint64 sale, const QString& user = {});

}  // namespace zv::orders
