#include "platform/db/codes.h"

#include <QSqlQuery>

#include <algorithm>

#include "platform/db/database.h"
#include "platform/db/db_error.h"

namespace zv {

namespace {

// The highest code of the table (0 for none), locked as the engine locks it
// for the rest of the transaction.
qint64 highestCode(Database& db, const QString& table, const QString& column) {
    const Dialect& d = db.dialect();
    QString select = QStringLiteral("SELECT MAX(%1) FROM %2").arg(d.name(column), d.name(table));
    if (db.engine() == Engine::SqlServer) select += QStringLiteral(" WITH (UPDLOCK, HOLDLOCK)");
    if (db.engine() == Engine::PostgreSQL)
        db.execute(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(d.name(table)));
    const QVariant highest = db.scalar(select);
    return std::max<qint64>(highest.isValid() ? highest.toLongLong() : 0, 0);
}

}  // namespace

QString codeSequence(const QString& table, const QString& column) {
    return QStringLiteral("zv_%1_%2").arg(table.toLower(), column.toLower());
}

bool numberedBySequence(Database& db, const QString& table, const QString& column) {
    return db.engine() == Engine::PostgreSQL && db.tableInfo(codeSequence(table, column)).exists;
}

std::vector<qint64> takeCodes(Database& db, const QString& table, const QString& column, int count) {
    std::vector<qint64> codes;
    if (count <= 0) return codes;
    codes.reserve(static_cast<size_t>(count));
    if (numberedBySequence(db, table, column)) {
        const Dialect& d = db.dialect();
        const QString sequence = codeSequence(table, column);
        // The sequence's next code, or the one after the table's highest
        // when another program numbered past the sequence (the sequence then
        // goes on from there). The highest read is of committed rows only:
        // this program's own codes are always behind the sequence, so
        // stations numbering at once never meet here.
        codes.push_back(
            db.scalar(QStringLiteral("WITH n AS (SELECT nextval(CAST(:SEQ AS regclass)) AS v), "
                                     "m AS (SELECT COALESCE(MAX(%1), 0) + 1 AS v FROM %2) "
                                     "SELECT CASE WHEN m.v > n.v THEN setval(CAST(:SEQ AS regclass), m.v) "
                                     "ELSE n.v END FROM n, m")
                          .arg(d.name(column), d.name(table)),
                      {{"SEQ", sequence}})
                .toLongLong());
        if (count > 1) {
            QSqlQuery q = db.run(QStringLiteral("SELECT nextval(CAST(:SEQ AS regclass)) FROM generate_series(2, :N)"),
                                 {{"SEQ", sequence}, {"N", count}});
            while (q.next()) codes.push_back(q.value(0).toLongLong());
            db.checkFetched(q, sequence);
        }
        std::sort(codes.begin(), codes.end());
        return codes;
    }
    if (db.transactionDepth() == 0)
        throw DbError(DbError::Kind::Usage, QStringLiteral("A numeração de %1 pede uma transação aberta.").arg(table));
    const qint64 highest = highestCode(db, table, column);
    for (int i = 1; i <= count; ++i) codes.push_back(highest + i);
    return codes;
}

void catchUpCodes(Database& db, const QString& table, const QString& column) {
    if (!numberedBySequence(db, table, column)) return;
    const Dialect& d = db.dialect();
    // Never back: a code the sequence handed out is never handed out again.
    db.scalar(QStringLiteral("SELECT setval(CAST(:SEQ AS regclass), GREATEST((SELECT COALESCE(MAX(%1), 0) FROM %2), "
                             "(SELECT last_value FROM %3)))")
                  .arg(d.name(column), d.name(table), codeSequence(table, column)),
              {{"SEQ", codeSequence(table, column)}});
}

void createCodeSequence(Database& db, const QString& table, const QString& column) {
    if (db.engine() != Engine::PostgreSQL) return;
    const Dialect& d = db.dialect();
    const QString sequence = codeSequence(table, column);
    db.execute(QStringLiteral("CREATE SEQUENCE IF NOT EXISTS %1 AS bigint MINVALUE 1").arg(sequence));
    // The next code is the one after the highest the table holds.
    db.scalar(QStringLiteral("SELECT setval(CAST(:SEQ AS regclass), GREATEST((SELECT COALESCE(MAX(%1), 0) FROM %2), "
                             "(SELECT last_value FROM %3), 1), (SELECT COUNT(*) FROM %2) > 0 OR "
                             "(SELECT is_called FROM %3))")
                  .arg(d.name(column), d.name(table), sequence),
              {{"SEQ", sequence}});
    db.forgetTables();
}

}  // namespace zv
