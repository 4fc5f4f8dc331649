/*
 * Keeps the list of orders passed over by the polls in PedidosSeparados, matched by order code. A
 * row holds the fingerprint the order had when it was set aside, so a changed order no longer
 * matches and can be tried again. Rows leave one by one through clearSetAside, or in a sweep once
 * their orders are no longer waiting.
 */
#include "orders/online_set_aside.h"

#include <QSqlQuery>

#include "platform/db/database.h"
#include "platform/db/db_error.h"

namespace zv::orders {

namespace {

// The reason as the table keeps it: one line of printable text.
QString storedReason(const QString& reason) {
    QString out = reason;
    // A line break or tab turns into one space, so the length stays the same until the cut at 500.
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
    return out.left(500);
}

}  // namespace

bool stillSetAside(Database& db, const QString& order, const QString& fingerprint) {
    return db.scalar(QStringLiteral("select count(*) from PedidosSeparados where Pedido = :P and Assinatura = :A"),
                     {{"P", order}, {"A", fingerprint}})
               .toLongLong() > 0;
}

bool setAsideOrder(Database& db, const SetAsideOrder& o, const QString& fingerprint) {
    bool fresh = false;
    try {
        runTransaction(db, [&] {
            const QVariant known = db.scalar(
                QStringLiteral("select Assinatura from PedidosSeparados where Pedido = :P"), {{"P", o.order}});
            // With "x1" stored, "x1" again gives false and "x2" gives true; a missing row or a
            // null fingerprint also counts as new.
            fresh = !known.isValid() || known.isNull() || known.toString() != fingerprint;
            const Params values{{"P", o.order}, {"M", storedReason(o.reason)}, {"A", fingerprint}, {"D", o.when}};
            // The row is rewritten even when the fingerprint is the same, which moves Data
            // forward; the insert runs only when no row was updated.
            if (db.execute(QStringLiteral("update PedidosSeparados set Motivo = :M, Assinatura = :A, Data = :D "
                                          "where Pedido = :P"),
                           values) == 0)
                db.execute(QStringLiteral("insert into PedidosSeparados (Pedido, Motivo, Assinatura, Data) "
                                          "values (:P, :M, :A, :D)"),
                           values);
        });
    } catch (const DbError& e) {
        // Another station set it aside at the same moment: said there.
        if (!e.isUniqueViolation()) throw;
        // The other station's row stands, and this call's reason and fingerprint are not kept.
        return false;
    }
    return fresh;
}

void clearSetAside(Database& db, const QString& order) {
    db.execute(QStringLiteral("delete from PedidosSeparados where Pedido = :P"), {{"P", order}});
}

void dropSetAsideNotWaiting(Database& db, const QStringList& waiting, const QDateTime& before) {
    QStringList gone;
    // Both conditions must hold: with `before` at 10:00, an absent order marked at 09:59 goes and
    // one marked at 10:00 stays. An empty `waiting` drops every mark older than `before`.
    for (const SetAsideOrder& o : setAsideOrders(db))
        if (o.when < before && !waiting.contains(o.order)) gone << o.order;
    for (const QString& order : gone) clearSetAside(db, order);
}

std::vector<SetAsideOrder> setAsideOrders(Database& db) {
    std::vector<SetAsideOrder> out;
    // Pedido settles the order of marks with the same Data.
    QSqlQuery q = db.run(QStringLiteral("select Pedido, Motivo, Data from PedidosSeparados order by Data, Pedido"));
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString(),
                       Dialect::normalize(q.value(2), FieldKind::DateTime).toDateTime()});
    return out;
}

QString setAsideText(const SetAsideOrder& o) {
    return QStringLiteral("O pedido %1 do Zarpo foi separado: %2.").arg(o.order, o.reason);
}

QString setAsideAdvice() {
    return QStringLiteral(
        "Um pedido separado continua aguardando no Zarpo e não é buscado de novo enquanto não mudar. "
        "Corrija-o no Zarpo (alterado lá, ele é buscado na próxima busca), ou corrija aqui o que o motivo "
        "indica (um produto no cadastro, o produto de ProdutoZP.txt) e escolha o pedido abaixo para buscá-lo "
        "de novo; ou lance-o à mão no caixa.");
}

}  // namespace zv::orders
