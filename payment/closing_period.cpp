/*
 * Finds the earliest sale the closing filter matches after a chosen end and up to the present
 * moment, and words it as a refusal for the cashier; an empty string means there is no such sale.
 */
#include "payment/closing_period.h"

#include <QSqlQuery>

#include "platform/db/database.h"
#include "platform/db/dialect.h"

namespace zv {

QString closingPeriodRefusal(Database& db, const QString& user, const ClosingPeriod& period, const QDateTime& now) {
    if (!(period.end < now)) return {};
    Params params;
    // Starting one millisecond past the end keeps a sale stamped exactly at it out of the search.
    // This call also fills params for the query below.
    const QString filter =
        closingSalesFilter(db.dialect(), params, user, ClosingPeriod{period.end.addMSecs(1), now});
    QSqlQuery q = db.run(db.dialect().limitRows(
                             QStringLiteral("select v.Codigo, v.Data from Venda v where %1 order by v.Data").arg(filter), 1),
                         params);
    if (!q.next()) return {};
    const qint64 sale = q.value(0).toLongLong();
    const QDateTime at = Dialect::normalize(q.value(1), FieldKind::DateTime).toDateTime();
    const QString format = QStringLiteral("dd/MM/yyyy hh:mm:ss");
    return QStringLiteral("A venda %1 foi feita em %2, depois do fim escolhido para o fechamento (%3), com o caixa "
                          "ainda aberto: ela ficaria fora de todos os fechamentos. Escolha um fim a partir de %2.")
        .arg(sale)
        .arg(at.toString(format), period.end.toString(format));
}

}  // namespace zv
