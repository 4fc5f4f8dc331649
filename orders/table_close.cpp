/*
 * Takes a table's sale through the request for its bill and back to open, and keeps its
 * service-charge item in step with the goods. requestBill and reopenTable each run one transaction
 * and call the charge functions inside it; those open none themselves and rely on the caller's.
 * The charge is an ordinary VendaDados row found again by its description, so the queries here
 * must agree on that text and on leaving out rows whose ClassFiscal is "(IA)". A changed charge
 * only reaches the sale through recomputeTotal, which insertServiceCharge alone leaves to its
 * caller.
 */
#include "orders/table_close.h"

#include <QSqlQuery>

#include <algorithm>
#include <vector>

#include "books/tab_money_rules.h"
#include "orders/tables.h"
#include "platform/db/dataset.h"
#include "platform/db/dialect.h"

namespace zv::orders {

namespace {

QVariant moneyValue(Currency c) { return QVariant::fromValue(c); }

// Refused unless the sale is a table (it has a number) that is not finished.
void requireTable(Database& db, qint64 sale, const QString& refusal) {
    requireSale(db, sale, false);
    if (db.scalar(QStringLiteral("select Valor5 from Venda where Codigo = :PAR1"), {{"PAR1", sale}}).isNull())
        throw OrderRefused(refusal);
}

}  // namespace

QString chargeProduct(Database& db) {
    const QVariant v =
        db.scalar(db.dialect().limitRows(QStringLiteral("select Indice from Cad_prod order by Indice"), 1));
    // An empty catalogue gives no row and so an empty text, which insertServiceCharge stores as a
    // null product.
    return v.isValid() && !v.isNull() ? QString::number(v.toLongLong()) : QString();
}

std::optional<Currency> serviceRate(const QString& typed) {
    const std::optional<Currency> rate = Currency::parseAny(typed.trimmed().toStdString());
    // Text that is no number and a number out of range end the same way, as nothing; 0 and 100
    // themselves are accepted.
    if (!rate || *rate < Currency(0) || *rate > Currency(100)) return std::nullopt;
    return rate;
}

// Multiplied first, divided next and rounded to cents last: 12,5 on 33,35 is 416,875 before the
// division and 4,17 in the end.
Currency serviceCharge(Currency rate, Currency total) { return (rate * total / Currency(100)).rounded(2); }

Currency addServiceCharge(Database& db, qint64 sale, Currency rate, const QString& user,
                          const QDateTime& now) {
    // The rate of what is still to pay on the goods: a charge already on
    // the sale takes no part in it, and gives way to the one worked out now.
    const Currency total = recomputeTotal(db, sale);
    std::vector<QVariant> charges;
    Currency charged;
    // The null test is needed: in SQL a null ClassFiscal is not "different" from a text, so
    // without it a charge with no ClassFiscal would be missed and a second one added.
    QSqlQuery q = db.run(QStringLiteral("select CodigoItem, ValorTotal from VendaDados where CodigoVenda = :PAR1 "
                                        "and Descricao = :D and (ClassFiscal <> :H or ClassFiscal is null) "
                                        "order by CodigoItem"),
                         {{"PAR1", sale}, {"D", kServiceChargeText}, {"H", QStringLiteral("(IA)")}});
    while (q.next()) {
        charges.push_back(q.value(0));
        charged += Dialect::readDecimal(q.value(1)).orZero();
    }
    // next() also gives false when a fetch fails. Going on with a short list would leave part of
    // the old charge in the base of the new one.
    db.checkFetched(q, QStringLiteral("VendaDados"));
    // A total of 72,49 that holds a charge of 6,59 gives back 65,90, and at 10 % again 6,59. Where
    // the old charge is more than the total, the base is 0, so the charge is never negative.
    const Currency charge = serviceCharge(rate, std::max(total - charged, Currency()));
    if (!charges.empty()) {
        db.execute(QStringLiteral("update VendaDados set ValorUnit = :V, ValorTotal = :V, Quant = :Q where "
                                  "CodigoItem = :ID"),
                   {{"V", moneyValue(charge)}, {"Q", moneyValue(Currency(1))}, {"ID", charges.front()}});
        for (size_t i = 1; i < charges.size(); ++i)
            db.execute(QStringLiteral("delete from VendaDados where CodigoItem = :ID"), {{"ID", charges[i]}});
    } else {
        insertServiceCharge(db, sale, charge, user, now);
    }
    // The total taken at the start still counted the old charge, so it is worked out again once
    // the rows are written.
    recomputeTotal(db, sale);
    return charge;
}

void insertServiceCharge(Database& db, qint64 sale, Currency charge, const QString& user, const QDateTime& now) {
    const QString product = chargeProduct(db);
    // Only the row is written here: the caller totals the sale afterwards, as addServiceCharge
    // does.
    db.insert(QStringLiteral("VendaDados"),
              {{QStringLiteral("CodigoVenda"), sale},
               {QStringLiteral("CodigoProduto"), product.isEmpty() ? QVariant() : QVariant(product)},
               {QStringLiteral("Descricao"), kServiceChargeText},
               {QStringLiteral("Quant"), moneyValue(Currency(1))},
               {QStringLiteral("ValorUnit"), moneyValue(charge)},
               {QStringLiteral("ValorTotal"), moneyValue(charge)},
               {QStringLiteral("Local"), QStringLiteral("*")},
               {QStringLiteral("Estoque"), QStringLiteral("*")},
               {QStringLiteral("Operador"), user},
               {QStringLiteral("Data"), now}});
}

bool removeServiceCharge(Database& db, qint64 sale) {
    const QVariant item =
        db.scalar(db.dialect().limitRows(
                      QStringLiteral("select CodigoItem from VendaDados where CodigoVenda = :PAR1 and "
                                     "Descricao = :D and (ClassFiscal <> :H or ClassFiscal is null) "
                                     "order by CodigoItem"),
                      1),
                  {{"PAR1", sale}, {"D", kServiceChargeText}, {"H", QStringLiteral("(IA)")}});
    // Without a charge nothing is written, not even the total.
    if (!item.isValid() || item.isNull()) return false;
    db.execute(QStringLiteral("delete from VendaDados where CodigoItem = :PAR1"), {{"PAR1", item}});
    recomputeTotal(db, sale);
    return true;
}

std::optional<ServiceChargeBase> serviceChargeOf(Database& db, qint64 sale) {
    QSqlQuery q = db.run(db.dialect().limitRows(
                             QStringLiteral("select CodigoItem, ValorTotal from VendaDados where CodigoVenda = :PAR1 "
                                            "and Descricao = :D and (ClassFiscal <> :H or ClassFiscal is null) "
                                            "order by CodigoItem"),
                             1),
                         {{"PAR1", sale}, {"D", kServiceChargeText}, {"H", QStringLiteral("(IA)")}});
    if (!q.next()) return std::nullopt;
    ServiceChargeBase b;
    b.item = q.value(0);
    b.charge = Dialect::readDecimal(q.value(1)).orZero();
    // Only one row is read, so the statement is still active; it is released before tabMoney goes
    // to the same database.
    q.finish();
    b.base = tabMoney(db, sale).owed() - b.charge;
    return b;
}

Currency refitServiceCharge(Database& db, qint64 sale, const ServiceChargeBase& before) {
    // The item still holds its old value at this point, so that value is taken off: 13,00 of goods
    // with 6,59 on them owe 19,59, and the base is 13,00. The item must not be changed between
    // serviceChargeOf and this call.
    const Currency base = tabMoney(db, sale).owed() - before.charge;
    Currency charge;
    // Both bases must be above 0: the old one is the divisor, and with nothing left to pay the
    // charge falls to 0 while its item stays.
    if (before.base > Currency() && base > Currency())
        charge = (before.charge * base / before.base).rounded(2);
    db.execute(QStringLiteral("update VendaDados set ValorUnit = :V, ValorTotal = :V where CodigoItem = :ID"),
               {{"V", moneyValue(charge)}, {"ID", before.item}});
    recomputeTotal(db, sale);
    return charge;
}

BillOutcome requestBill(Database& db, qint64 sale, std::optional<Currency> rate, const QString& user,
                        const QDateTime& now) {
    BillOutcome out;
    runTransaction(db, [&] {
        // Emptied at the start of the block, so nothing of an earlier run of it could stay in the
        // result.
        out = {};
        // The status comes from the locking call, so of two stations asking at once the second
        // finds "Enviada" and is refused.
        const std::optional<QString> status = lockSale(db, sale);
        if (status && *status == QLatin1String("Enviada"))
            throw OrderRefused(QStringLiteral("Fechamento já  solicitado"));
        requireTable(db, sale, QStringLiteral("Selecione uma mesa com produtos para solicitar o fechamento"));
        if (*status != QLatin1String("Aberta")) requireSale(db, sale, true);
        db.execute(QStringLiteral("update Venda set Status = :S where Codigo = :PAR1"),
                   {{"S", QStringLiteral("Enviada")}, {"PAR1", sale}});
        if (rate) out.charge = addServiceCharge(db, sale, *rate, user, now);
        // Needed without a rate too, when addServiceCharge has not totalled the sale.
        out.total = recomputeTotal(db, sale);
    });
    return out;
}

ReopenOutcome reopenTable(Database& db, qint64 sale, bool dropCharge) {
    ReopenOutcome out;
    runTransaction(db, [&] {
        out = {};
        requireTable(db, sale, QStringLiteral("Selecione uma mesa com produtos para solicitar a reabertura"));
        db.execute(QStringLiteral("update Venda set Status = :S, FaxCliente = NULL where Codigo = :PAR1"),
                   {{"S", QStringLiteral("Aberta")}, {"PAR1", sale}});
        if (dropCharge) out.chargeRemoved = removeServiceCharge(db, sale);
        // removeServiceCharge totals only when it deleted an item, so the total is taken here for
        // both cases.
        out.total = recomputeTotal(db, sale);
        out.table = db.scalar(QStringLiteral("select Mesa from Venda where Codigo = :PAR1"), {{"PAR1", sale}})
                        .toString()
                        .trimmed();
    });
    return out;
}

// Three endings for the charge: taken off, asked for but not found, and no word of it when the
// operator did not ask.
QString reopenedText(const ReopenOutcome& outcome, bool dropCharge) {
    QString t = outcome.table.isEmpty() ? QStringLiteral("Mesa reaberta.")
                                        : QStringLiteral("Mesa %1 reaberta.").arg(outcome.table);
    if (outcome.chargeRemoved)
        t += QStringLiteral(" A taxa de serviço foi retirada.");
    else if (dropCharge)
        t += QStringLiteral(" Não havia taxa de serviço lançada.");
    return t + QStringLiteral(" Total: R$ %1.").arg(QString::fromStdString(outcome.total.formatBR(2)));
}

}  // namespace zv::orders
