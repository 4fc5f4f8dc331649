// The table and fixture the dataset tests share: a test table of every
// column kind on the engine under test, rows put in directly, and a server
// that ends a connection.
#pragma once

#include <QThread>

#include <gtest/gtest.h>

#include "platform/db/dataset.h"
#include "platform/db/schema.h"
#include "test_db.h"

namespace zvtest {

using namespace zv;

inline TableDef testTable() {
    return {QStringLiteral("Teste"),
            {identity("ID"), text("Nome", 100), integer("Numero"), decimal("Valor"), floating("Taxa"),
             dateTime("Quando"), longText("Nota"), text("CPF-CNPJ", 20), blob("Foto")},
            {},
            {}};
}

class DatasetTest : public ::testing::Test {
protected:
    void SetUp() override { ensureTable(*t.db, testTable()); }

    qint64 insertRow(const QString& nome, int numero, const char* valor = "0") {
        return t.db
            ->insert(
                QStringLiteral("Teste"),
                {{"Nome", nome}, {"Numero", numero}, {"Valor", QVariant::fromValue(*Currency::parse(valor))}})
            .toLongLong();
    }
    void insertFive() {
        for (int i = 1; i <= 5; ++i) insertRow(QStringLiteral("nome %1").arg(i), i * 10);
    }
    qint64 count(const QString& where = QStringLiteral("1 = 1"), const Params& p = {}) {
        return t.db->scalar(QStringLiteral("SELECT COUNT(*) FROM Teste WHERE ") + where, p).toLongLong();
    }
    // The server ends the connection of `pid` (as a restart does), seen
    // from `admin`: true once the server no longer lists it.
    static bool endConnection(Database& admin, const QVariant& pid) {
        admin.scalar(QStringLiteral("select pg_terminate_backend(:P)"), {{"P", pid}});
        for (int i = 0; i < 500; ++i) {
            if (admin.scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = :P"), {{"P", pid}})
                    .toLongLong() == 0)
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    TestDatabase t;
};

}  // namespace zvtest
