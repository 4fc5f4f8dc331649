// The online-ordering service's database of one shop on the test run's
// PostgreSQL server, with the tables of scripts/online-order-tables.sql:
// orders written into it as the service does, its columns read back, and
// the service made to fail (a connection cut at a given write, the
// database unreachable). The service needs PostgreSQL: on SQLite the tests
// that use it are skipped.
#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/core/currency.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "test_db.h"

namespace zvtest {

using namespace zv;

inline bool onPostgres() { return zvtest::testEngine() == Engine::PostgreSQL; }

// The service's database of one shop on the test server, with the tables
// of scripts/online-order-tables.sql.
class ServiceDatabase {
public:
    struct Item {
        const char* description;
        int quant;
        int unit;
    };

    ServiceDatabase() {
        static std::atomic<int> counter{0};
        settings = zvtest::pgServer();
        name = QStringLiteral("zvsvc_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        Database::open(settings)->execute(
            QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(name));
        settings.database = name;
        db = Database::open(settings);
        QFile f(QStringLiteral(ZV_SOURCE_DIR "/scripts/online-order-tables.sql"));
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("online-order-tables.sql");
        QStringList lines;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QLatin1String("--"))) lines << line;
        for (const QString& statement : lines.join(QLatin1Char('\n')).split(QLatin1Char(';')))
            if (!statement.trimmed().isEmpty()) db->execute(statement);
    }
    ~ServiceDatabase() {
        db.reset();
        try {
            ConnectionSettings admin = settings;
            admin.database = QStringLiteral("postgres");
            Database::open(admin)->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        } catch (const DbError& e) {
            ADD_FAILURE() << e.what();
        }
    }

    qint64 customer(const QString& nome, const QString& fone) {
        return db
            ->insert(QStringLiteral("cli_fornec"), {{"nome", nome},
                                                     {"fone1", fone},
                                                     {"celular", QStringLiteral("44999990000")},
                                                     {"endereco", QStringLiteral("RUA DAS FLORES")},
                                                     {"numero", QStringLiteral("120")},
                                                     {"bairro", QStringLiteral("CENTRO")},
                                                     {"cidade", QStringLiteral("MARINGÁ")}})
            .toLongLong();
    }

    // A waiting order of the kind `status2` ("Entrega", "Balcão", "Remoto").
    qint64 order(const QString& status2, const QString& cliente, qint64 codcli, double table,
                 const std::vector<Item>& items) {
        int total = 0;
        for (const Item& i : items) total += i.quant * i.unit;
        const qint64 code =
            db->insert(QStringLiteral("venda"),
                       {{"data", QDateTime::currentDateTime()},
                        {"cliente", cliente},
                        {"codcli", codcli ? QVariant(codcli) : QVariant()},
                        {"status", QStringLiteral("Aberta")},
                        {"status2", status2},
                        {"observacaocomercial", QStringLiteral("AGUARDANDO ACEITE")},
                        {"valor5", table > 0 ? QVariant(table) : QVariant()},
                        {"totalgeral", QVariant::fromValue(Currency(total))},
                        {"observacao", QStringLiteral("Sem cebola")}})
                .toLongLong();
        addItems(code, items);
        return code;
    }
    void addItems(qint64 order, const std::vector<Item>& items) {
        for (const Item& i : items)
            db->insert(QStringLiteral("vendadados"),
                       {{"codigovenda", order},
                        {"descricao", QString::fromUtf8(i.description)},
                        {"quant", QVariant::fromValue(Currency(i.quant))},
                        {"valorunit", QVariant::fromValue(Currency(i.unit))},
                        {"valortotal", QVariant::fromValue(Currency(i.quant * i.unit))}});
    }
    // The service reopens a table order: new items, or the close request.
    void reopen(qint64 order, const QString& status2) {
        db->execute(QStringLiteral("update venda set observacaocomercial = 'AGUARDANDO ACEITE', status2 = :S "
                                   "where codigo = :C"),
                    {{"S", status2}, {"C", order}});
    }
    QString column(qint64 order, const char* col) {
        return db
            ->scalar(QStringLiteral("select %1 from venda where codigo = :C").arg(QString::fromLatin1(col)),
                     {{"C", order}})
            .toString();
    }
    qint64 count(const QString& sql) { return db->scalar(sql).toLongLong(); }
    // The service's connection drops the `n`-th time a row of `table` is
    // about to change (the connection ends inside the statement).
    void dropConnectionAt(const char* table, int n) {
        const QString t = QString::fromLatin1(table);
        db->execute(QStringLiteral("create sequence cortes_%1").arg(t));
        db->execute(QStringLiteral("create function cortar_%1() returns trigger language plpgsql as $$ begin "
                                   "if nextval('cortes_%1') = %2 then perform "
                                   "pg_terminate_backend(pg_backend_pid()); end if; return new; end $$")
                        .arg(t)
                        .arg(n));
        db->execute(QStringLiteral("create trigger cortar_%1 before update on %1 for each row execute "
                                   "function cortar_%1()")
                        .arg(t));
    }
    // The service stopped (no connection taken, the open ones ended) or back.
    void setReachable(bool on) {
        ConnectionSettings admin = settings;
        admin.database = QStringLiteral("postgres");
        auto a = Database::open(admin);
        a->execute(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2").arg(name, on ? "true" : "false"));
        if (on) {
            db = Database::open(settings);
            return;
        }
        a->execute(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname = :N "
                                      "and pid <> pg_backend_pid()"),
                       {{"N", name}});
    }

    ConnectionSettings settings;
    QString name;
    std::shared_ptr<Database> db;
};

inline qint64 scalarOf(Database& db, const QString& sql, const Params& p = {}) { return db.scalar(sql, p).toLongLong(); }

using Item = ServiceDatabase::Item;
inline const std::vector<Item> kPizzaOrder{{"PIZZA CALABRESA", 1, 52}, {"COCA-COLA LATA 350ML", 2, 6}};

}  // namespace zvtest
