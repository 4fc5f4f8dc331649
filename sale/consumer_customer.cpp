#include "sale/consumer_customer.h"

#include <QSqlQuery>

#include <map>
#include <utility>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/dataset.h"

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

QVariant lastCustomerId(Database& db) { return db.scalar(QStringLiteral("select max(ID) from cli_fornec")); }

}  // namespace

void openConsumerCustomers(Dataset& customers, const QString& pattern) {
    Database& db = *customers.database();
    const QString matches = db.dialect().likeFolded(QStringLiteral("nome"), QStringLiteral(":PAR1"));
    const QVariant lastId = lastCustomerId(db);
    Found& f = found()[{&db, pattern}];
    if (!f.ids.empty() && f.lastId == lastId) {
        QStringList keys;
        Params params{{"PAR1", pattern}};
        for (size_t i = 0; i < f.ids.size(); ++i) {
            keys << QStringLiteral(":K%1").arg(i);
            params.set(QStringLiteral("K%1").arg(i), f.ids[i]);
        }
        customers.open(QStringLiteral("select * from cli_fornec where ID in (%1) and %2 order by ID")
                           .arg(keys.join(QStringLiteral(", ")), matches),
                       params);
        if (customers.recordCount() == static_cast<int>(f.ids.size())) return;
    }
    customers.open(QStringLiteral("select * from cli_fornec where %1 order by ID").arg(matches),
                   {{"PAR1", pattern}});
    f.lastId = lastId;
    f.ids.clear();
    for (customers.first(); !customers.eof(); customers.next()) f.ids.push_back(customers["ID"].asInt64());
    customers.first();
}

}  // namespace zv
