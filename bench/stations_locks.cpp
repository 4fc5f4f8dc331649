// Many stations finishing at once on one PostgreSQL database: how many of
// their sessions wait on a lock, and how many sales they finish per second.
// Each station is a process of this program running the stations suite's
// station (tests/db/station_driver.h: the program's start-up, its screens,
// items typed, F7 and the payment form), all of them selling the same four
// products. While they sell, a connection of its own samples the server
// every ZV_BENCH_SAMPLE_MS (default 200) milliseconds:
//   - the stations' sessions waiting on a lock (pg_stat_activity,
//     wait_event_type 'Lock'), and what each one waits for (the lock not
//     granted in pg_locks: its kind, its table, its mode);
// and at the end it prints per sample the mean and the largest number of
// sessions waiting, the share of samples with any, what was waited for
// most, and the sales finished per second from the first station's first
// item to the last station's end.
//
//   ZV_BENCH_PG=<connection string> build/bench/stations_locks [stations] [sales]
// (defaults 32 stations of 20 sales each; the connection string as
// scripts/pg-test-server.sh writes it). The database is made for the run
// and dropped at its end.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "app/application.h"
#include "bench_screens.h"
#include "platform/core/station_folder.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "station_driver.h"

namespace {

using zv::Database;

int stationChild(const QStringList& args, int at) {
    return zvtest::runStationChild(args[at + 1], args[at + 2].toInt(), args[at + 3].toUInt(),
                                   zvtest::OperatorDialogs::Interrupted::Continue);
}

struct Sample {
    int waiting = 0;
    std::map<QString, int> on;  // what is waited for -> sessions
};

Sample sample(Database& db, const QString& database) {
    Sample s;
    s.waiting = db.scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = :D and "
                                         "wait_event_type = 'Lock' and pid <> pg_backend_pid()"),
                          {{"D", database}})
                    .toInt();
    if (s.waiting == 0) return s;
    QSqlQuery q = db.run(QStringLiteral("select l.locktype, coalesce(c.relname, ''), l.mode, count(*) from pg_locks l "
                                        "left join pg_class c on c.oid = l.relation where not l.granted "
                                        "group by 1, 2, 3 order by 4 desc"));
    while (q.next())
        s.on[QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString())] +=
            q.value(3).toInt();
    return s;
}

int run(int stations, int sales) {
    const QString connection = qEnvironmentVariable("ZV_BENCH_PG");
    if (connection.isEmpty()) {
        std::fprintf(stderr, "ZV_BENCH_PG não definido: diga a conexão do servidor PostgreSQL "
                             "(scripts/pg-test-server.sh start escreve uma).\n");
        return 2;
    }
    const int sampleMs = std::max(20, qEnvironmentVariableIntValue("ZV_BENCH_SAMPLE_MS") > 0
                                          ? qEnvironmentVariableIntValue("ZV_BENCH_SAMPLE_MS")
                                          : 200);
    zv::ConnectionSettings admin = zv::ConnectionSettings::parse(connection, QStringLiteral("ZV_BENCH_PG"));
    zv::ConnectionSettings settings = admin;
    const QString name = QStringLiteral("zv_bench_locks_%1").arg(QCoreApplication::applicationPid());
    Database::open(admin)->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(name));
    settings.database = name;
    QTemporaryDir root;
    int status = 0;
    {
        auto db = Database::open(settings);
        zvtest::prepareSuiteDatabase(*db);
        std::vector<QString> folders;
        for (int n = 0; n < stations; ++n) {
            const QString folder = root.filePath(QStringLiteral("estacao%1").arg(n));
            QDir().mkpath(folder);
            zvtest::prepareStationFolder(folder, settings);
            folders.push_back(folder);
        }
        zv::setStationFolder(root.path().toStdString());
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int n = 0; n < stations; ++n) {
            auto p = std::make_unique<QProcess>();
            p->setProgram(QCoreApplication::applicationFilePath());
            p->setArguments({QStringLiteral("--station-child"), folders[n], QString::number(sales),
                             QString::number(5000 + n)});
            p->setStandardOutputFile(QDir(folders[n]).filePath(QStringLiteral("saida.txt")));
            p->setStandardErrorFile(QDir(folders[n]).filePath(QStringLiteral("erros.txt")));
            p->start();
            procs.push_back(std::move(p));
        }
        // The clock runs from the first item on the day's first sale.
        QElapsedTimer clock;
        qint64 firstItem = -1;
        clock.start();
        std::vector<Sample> samples;
        for (;;) {
            int running = 0;
            for (auto& p : procs)
                if (p->state() != QProcess::NotRunning && !p->waitForFinished(0)) ++running;
            if (running == 0) break;
            if (firstItem < 0 &&
                db->scalar(QStringLiteral("select count(*) from VendaDados")).toLongLong() > 0)
                firstItem = clock.elapsed();
            if (firstItem >= 0) samples.push_back(sample(*db, name));
            QThread::msleep(static_cast<unsigned long>(sampleMs));
            if (clock.elapsed() > 3 * 3600 * 1000) {
                std::fprintf(stderr, "as estações não terminaram em 3 horas: paradas\n");
                for (auto& p : procs) p->kill();
                status = 1;
                break;
            }
        }
        const double seconds = static_cast<double>(clock.elapsed() - std::max<qint64>(firstItem, 0)) / 1000.0;
        const qint64 finished =
            db->scalar(QStringLiteral("select count(*) from Venda where Status = 'Faturada'")).toLongLong();
        int failed = 0;
        for (auto& p : procs)
            if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) ++failed;
        long total = 0;
        int largest = 0, any = 0;
        std::map<QString, long> on;
        for (const Sample& s : samples) {
            total += s.waiting;
            largest = std::max(largest, s.waiting);
            if (s.waiting > 0) ++any;
            for (const auto& [what, n] : s.on) on[what] += n;
        }
        const double n = samples.empty() ? 1.0 : static_cast<double>(samples.size());
        std::printf("estações %d, vendas por estação %d, estações que falharam %d\n", stations, sales, failed);
        std::printf("vendas finalizadas %lld em %.1f s: %.2f vendas/s\n", static_cast<long long>(finished), seconds,
                    static_cast<double>(finished) / std::max(seconds, 0.001));
        std::printf("amostras %zu (a cada %d ms): sessões esperando um lock por amostra: média %.2f, maior %d; "
                    "amostras com alguma: %.0f%%\n",
                    samples.size(), sampleMs, static_cast<double>(total) / n, largest, 100.0 * any / n);
        std::vector<std::pair<long, QString>> ranked;
        for (const auto& [what, count] : on) ranked.emplace_back(count, what);
        std::sort(ranked.rbegin(), ranked.rend());
        for (size_t i = 0; i < std::min<size_t>(ranked.size(), 8); ++i)
            std::printf("  esperando %-60s %.2f por amostra\n", ranked[i].second.toUtf8().constData(),
                        static_cast<double>(ranked[i].first) / n);
        std::fflush(stdout);
        if (failed > 0) status = 1;
    }
    Database::open(admin)->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    useOffscreenScreens();
    zv::Application app(argc, argv);
    installSaleLedgerAsTheProgram();
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QCoreApplication::arguments();
    const int child = args.indexOf(QStringLiteral("--station-child"));
    if (child >= 0 && child + 3 < args.size()) return stationChild(args, child);
    try {
        return run(args.size() > 1 ? std::max(1, args[1].toInt()) : 32, args.size() > 2 ? std::max(1, args[2].toInt()) : 20);
    } catch (const zv::DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
