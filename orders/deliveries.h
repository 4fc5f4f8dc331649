// Pickups ("Retirada", Status2 "Balcão") and deliveries ("Entrega"): a
// counter sale handed over as an open order that waits in its list until it
// is paid on the payment form, finished in bulk or deleted.
//
// An order is an ordinary Venda row with Status "Aberta" that carries its own
// code as table, tab and order number (Mesa, Valor5, Comanda). A delivery
// starts "Em preparo" (StatusEntrega) and becomes "Enviada" / "Saiu para
// entrega" when a courier takes it. Every station lists and acts on every
// order: the writes here touch an order only while it is still open, so an
// order that another station has finished or deleted meanwhile is left alone
// and the caller says so.
//
// The functions work on the database given and show nothing; the sale
// screen asks the questions and shows the messages around them.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "orders/open_orders.h"
#include "platform/clock.h"
#include "platform/core/currency.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"

namespace zv::orders {

// "Balcão" or "Entrega" (Status2 of the list's orders).
QString placeName(PlaceList place);

// ------------------------------------------------------------ change

// How a delivery's customer pays the courier, as the registration notes it.
// `typed` is the answer of the payment choice dialog: the cash amount the
// customer hands over ("50,00") or the name of another payment method; the
// change is typed − total when `typed` is a number, else 0 (an amount below
// the total gives a negative change).
struct DeliveryChange {
    bool given = false;  // "Informar o troco?" answered OK
    QString typed;       // as typed; "0" when no change is given
    QString method;      // the method the dialog's list stood on
    Currency change;

    // The change with the decimal comma and two decimals: "12,30", "-2,50".
    QString changeText() const;
    // The amount handed over as money ("100" typed: "100,00"); a method's
    // name as typed.
    QString paidText() const;
    // Venda.VTroco: "Forma pgto. / Troco para " + paidText + CR + " Valor do troco: " + change;
    // "0,00" when no change is given.
    QString vTroco() const;
    // The lines appended to Venda.Observacao, each after a CR: "Forma pgto.: ",
    // "A pagar (cliente): ", "Valor do troco: "; empty when no change is given.
    QString observationLines() const;

    // What a registered delivery keeps of its change: the amount handed over
    // as its VTroco holds it (paidText), and the change of its Troco column;
    // nothing when no change was given ("0,00").
    static std::optional<std::pair<QString, QString>> stored(const QString& vTroco, Currency troco);
};

// The largest amount taken as a cash amount handed over; a bigger number is
// refused by deliveryChange.
inline constexpr Currency kMaxHandedOver = Currency(99'999'999);

// Throws OrderRefused with a Portuguese message for a number beyond
// kMaxHandedOver or one with a fraction of a cent ("O valor pago (50,005)
// tem mais de duas casas decimais ...").
DeliveryChange deliveryChange(const QString& typed, const QString& method, Currency total);
DeliveryChange noDeliveryChange();

// ------------------------------------------------------- registration

struct PlaceRegistration {
    qint64 sale = 0;
    PlaceList place = PlaceList::Pickups;
    QString callNumber;     // AutoSenha: the call number shown (DBText1)
    QString seller;         // LbVendedor
    DeliveryChange change;  // deliveries only
    QDateTime now = zv::currentDateTime();
};

// Registers the sale as an open pickup or delivery, in one transaction: the
// order columns (Status "Aberta", Status2, the date: the day alone for a
// pickup, date and time for a delivery; CFOP, times, seller, its own code as
// Mesa, Valor5 and Comanda, or the call number when it has no code), for a
// delivery StatusEntrega "Em preparo", ObservacaoComercial "MESA", the change
// (Troco, VTroco, the lines appended to Observacao), and one payment row per
// method when it has none. A sale that is gone raises DbError.
void registerPlace(Database& db, const PlaceRegistration& r);

// ---------------------------------------------------------------- lists

// The page's list: open and sent deliveries ("Aberta", "Enviada") by time;
// open pickups by time. Ties by code, so a list reads the same on every
// engine and never shows an order twice.
void loadDeliveries(Dataset& list);
void loadPickups(Dataset& list);
// The delivery list's search: open and sent deliveries whose customer or
// courier contains `text` (taken literally: "%" and "_" are no wildcards),
// by customer.
void searchDeliveries(Dataset& list, const QString& text);

// The colour of a delivery's row by its waiting time (now − Data): orange
// after 20 minutes, red after 30, unless it was sent ("Enviada"); lime green
// once a courier is named, whatever its age.
enum class WaitColour { None, Orange, Red, Lime };
WaitColour waitColour(const QDateTime& registered, const QString& status, const QString& courier,
                      const QDateTime& now = zv::currentDateTime());

// ------------------------------------------------------------- actions

// The delivery list's tick ("Conf.", Numero10 "*"): set when it was anything
// else, emptied when it was "*". False when the order is no longer open.
bool toggleTick(Database& db, qint64 sale);

// "Indicar entregador": the open delivery goes out with `courier` (empty
// when the list had none): Entregador, Status "Enviada", HoraSaida (date and
// time, "dd/MM/yyyy hh:mm:ss"), StatusEntrega "Saiu para entrega". False when
// the order is no longer an open delivery (finished or deleted elsewhere).
bool dispatch(Database& db, qint64 sale, const QString& courier,
              const QDateTime& now = zv::currentDateTime());

// Deletes the order while it is still an open order of its list, with its
// items and payment rows (removeOrderRows: nothing of it stays behind).
// False when it no longer was. Refused (OrderRefused) while it holds money,
// as a table is (refuseHeldMoney).
bool deleteListedOrder(Database& db, qint64 sale, PlaceList place);

}  // namespace zv::orders
