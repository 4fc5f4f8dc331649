// SQLite's zv_group_sums groups rows as GROUP BY groups them and sums each
// group as sum() sums it, in one pass: the closing's sums by method and its
// product ranking take their groups from it.
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <vector>

#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

// A value as the database compares it: null, a number or a text.
QString kindAndValue(const QVariant& v) {
    if (v.isNull()) return QStringLiteral("null");
    if (v.typeId() == QMetaType::QString) return QStringLiteral("text:") + v.toString();
    return QStringLiteral("number:") + QString::number(v.toDouble(), 'g', 17);
}

QString kindAndValue(const QJsonValue& v) {
    if (v.isNull()) return QStringLiteral("null");
    if (v.isString()) return QStringLiteral("text:") + v.toString();
    return QStringLiteral("number:") + QString::number(v.toDouble(), 'g', 17);
}

}  // namespace

TEST(GroupSums, GroupsAndSumsAsGroupByDoes) {
    TestDatabase t{zvtest::Content::Empty};
    if (t.db->engine() != Engine::SQLite) GTEST_SKIP() << "zv_group_sums é do SQLite";
    struct Case {
        const char* what;
        const char* rows;  // (A, B, V), columns without affinity: each value kept as written
    };
    const Case cases[] = {
        {"no row", ""},
        {"one group", "('DINHEIRO', '01', 10), ('DINHEIRO', '01', 2.5), ('DINHEIRO', '01', 0)"},
        {"the integer and the real of one value are one key, the text of it another",
         "('X', 1, 1), ('X', 1.0, 2), ('X', '1', 4), ('X', 2, 8), ('X', 2.5, 16), ('X', 2.50, 32)"},
        {"a null key is a group of its own, a group of null values sums to null",
         "(null, null, 1), (null, null, 2), ('A', null, null), ('A', null, null), (null, 'B', 0.25)"},
        {"texts by their bytes, whatever they hold",
         "('Ção \"aspas\" \\ barra', 1, 1), ('ção \"aspas\" \\ barra', 1, 2), ('Ção \"aspas\" \\ barra', 1, 4), "
         "('tab\tfim', 1, 8), ('😀', 1, 16), ('', 1, 32), (' ', 1, 64)"},
        {"keys that run on into the next one are other keys",
         "('a', 'bc', 1), ('ab', 'c', 2), ('a', 'bc', 4), ('', 'abc', 8), ('abc', '', 16)"},
        {"integers add exactly, reals as sum() adds them",
         "('I', 0, 4503599627370497), ('I', 0, 2), ('R', 0, 0.5), ('R', 0, 1e15), ('R', 0, 0.25), ('R', 0, -1e15), "
         "('R', 0, 0.125), ('M', 0, 3), ('M', 0, 0.5), ('N', 0, -0.0), ('N', 0, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.db->execute(QStringLiteral("drop table if exists G"));
        t.db->execute(QStringLiteral("create table G (A, B, V)"));
        if (*c.rows) t.db->execute(QStringLiteral("insert into G (A, B, V) values %1").arg(QString::fromUtf8(c.rows)));

        // The groups as GROUP BY makes them, in the order their first row came.
        std::vector<QStringList> expected;
        {
            QSqlQuery q = t.db->run(
                QStringLiteral("select A, B, sum(V), min(rowid) as Primeira from G group by A, B order by Primeira"));
            while (q.next())
                expected.push_back({kindAndValue(q.value(0)), kindAndValue(q.value(1)), kindAndValue(q.value(2))});
        }
        std::vector<QStringList> grouped;
        const QJsonDocument doc = QJsonDocument::fromJson(
            t.db->scalar(QStringLiteral("select zv_group_sums(V, A, B) from (select * from G order by rowid)"))
                .toString()
                .toUtf8());
        ASSERT_TRUE(doc.isArray());
        for (const QJsonValue& row : doc.array()) {
            const QJsonArray values = row.toArray();
            ASSERT_EQ(values.size(), 3);
            grouped.push_back({kindAndValue(values[0]), kindAndValue(values[1]), kindAndValue(values[2])});
        }
        EXPECT_EQ(grouped, expected);
    }
}
