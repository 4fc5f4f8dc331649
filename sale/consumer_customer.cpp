#include "sale/consumer_customer.h"

#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/sqlite_functions.h"

namespace zv {

namespace {

struct Found {
    QVariant lastId;  // the highest customer ID when it was looked up
    std::vector<qint64> ids;
};

// By connection and pattern.
std::map<std::pair<const Database*, QString>, Found>& found() {
    static std::map<std::pair<const Database*, QString>, Found> f;
    return f;
}

// The highest key from the table's own order of keys (statistics that
// believe the table small make SQLite walk an index of names for it).
QVariant lastCustomerId(Database& db) {
    return db.scalar(QStringLiteral("select max(ID) from cli_fornec%1").arg(db.dialect().byKeysOnly()));
}

// The customers that may match `pattern`, as a condition on Cli_fornec that
// an index answers, or nothing. PostgreSQL's trigram index of the folded
// name answers the pattern itself. On SQLite the customers' full-text table
// gives those whose folded name holds the text between the pattern's
// wildcards (three characters at least), and the partial index of the names
// beyond its fold the rest.
QString candidates(Database& db, const QString& pattern, Params& params) {
    if (db.engine() != Engine::SQLite) return {};
    QString text = pattern;
    while (text.startsWith(u'%')) text.remove(0, 1);
    while (text.endsWith(u'%')) text.chop(1);
    const QString folded = foldedText(text);
    if (folded.toUcs4().size() < 3 || folded.contains(u'%') || folded.contains(u'_') || folded.contains(u'"'))
        return {};
    try {
        if (!db.tableExists(QStringLiteral("Cli_fornec_busca"))) return {};
    } catch (const DbError&) {
        return {};  // a SQLite without the full-text module
    }
    params.set(QStringLiteral("M"), QStringLiteral("{Nome} : \"%1\"").arg(folded));
    return QStringLiteral(
               "rowid in (select rowid from Cli_fornec_busca where Cli_fornec_busca match :M "
               "union all select rowid from Cli_fornec%1 where %2) and ")
        .arg(db.dialect().indexedBy(QStringLiteral("ix_cli_fornec_nome_sem_dobra")),
             db.dialect().beyondBuiltInFold(QStringLiteral("Nome")));
}

}  // namespace

void openConsumerCustomers(Dataset& customers, const QString& pattern) {
    Database& db = *customers.database();
    const QString matches = db.dialect().likeFolded(QStringLiteral("nome"), QStringLiteral(":PAR1"));
    const QVariant lastId = lastCustomerId(db);
    Found& f = found()[{&db, pattern}];
    // When none was found before, it is looked up whole again (through the
    // indexes): no key is there to check.
    if (!f.ids.empty()) {
        // The rows found before, read by their keys, and the customers added
        // since (the keys above the highest one then), all still checked
        // against the pattern. Each part is a seek of the keys' own index
        // (one condition "ID in (...) or ID > ..." is read as a walk of
        // every customer).
        QStringList keys;
        Params params{{"PAR1", pattern}, {"LAST", f.lastId.isNull() ? QVariant(0) : f.lastId}};
        for (size_t i = 0; i < f.ids.size(); ++i) {
            keys << QStringLiteral(":K%1").arg(i);
            params.set(QStringLiteral("K%1").arg(i), f.ids[i]);
        }
        const QString byKeys = db.dialect().byKeysOnly();
        customers.open(QStringLiteral("select * from cli_fornec%3 where ID in (select ID from cli_fornec%3 where ID in "
                                      "(%1) union all select ID from cli_fornec%3 where ID > :LAST) and %2 order by ID")
                           .arg(keys.join(QStringLiteral(", ")), matches, byKeys),
                       params);
        int stillThere = 0;
        std::vector<qint64> ids;
        for (customers.first(); !customers.eof(); customers.next()) {
            ids.push_back(customers["ID"].asInt64());
            if (std::find(f.ids.begin(), f.ids.end(), ids.back()) != f.ids.end()) ++stillThere;
        }
        customers.first();
        // A row found before that no longer matches may have been renamed
        // away or another renamed to match: looked up anew.
        if (stillThere == static_cast<int>(f.ids.size())) {
            f.ids = std::move(ids);
            f.lastId = lastId;
            return;
        }
    }
    Params params{{"PAR1", pattern}};
    const QString indexed = candidates(db, pattern, params);
    // Found through the indexes, the customers read by their keys alone.
    customers.open(QStringLiteral("select * from cli_fornec%3 where %1%2 order by ID")
                       .arg(indexed, matches, indexed.isEmpty() ? QString() : db.dialect().byKeysOnly()),
                   params);
    f.lastId = lastId;
    f.ids.clear();
    for (customers.first(); !customers.eof(); customers.next()) f.ids.push_back(customers["ID"].asInt64());
    customers.first();
}

}  // namespace zv
