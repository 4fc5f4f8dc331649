// Main of the database suite. Besides running the tests, the program serves
// as the other processes of the suite:
//   test_db --numbering-child <database file> <count>
// takes <count> codes of LancBancario and prints them, one per line;
//   test_db --station-child <station folder> <sales> <seed> [continue|discard]
// runs a station of the stations suite (station_driver.h);
//   test_db --nfce-station <station folder> <station> <sales>
// runs a station issuing NFC-e (nfce_stations_test.cpp).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>

#include "app/application.h"
#include "books/sale_ledger.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "station_driver.h"

namespace {

int numberingChild(const QString& file, int count) {
    try {
        zv::ConnectionSettings s;
        s.file = file;
        auto db = zv::Database::open(s);
        zv::Dataset lanc(db, QStringLiteral("Select TOP 0* from LancBancario"));
        lanc.open();
        for (int i = 0; i < count; ++i) {
            lanc.append();
            lanc["Historico"].setString(
                QStringLiteral("processo %1").arg(QCoreApplication::applicationPid()));
            const qint64 code = lanc.postNextCode(QStringLiteral("Codigo"));
            std::printf("%lld\n", static_cast<long long>(code));
        }
        std::fflush(stdout);
        return 0;
    } catch (const zv::DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

}  // namespace

int nfceStationChild(const QStringList& args);

int main(int argc, char** argv) {
    // The stations run their screens without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString dir = QDir::tempPath() + QStringLiteral("/zovar-test-runtime");
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toUtf8());
    }
    zv::Application app(argc, argv);
    // As the program starts: the sale ledger checks what every connection
    // writes (the stations run as children too).
    zv::installSaleLedger();
    const QStringList args = QCoreApplication::arguments();
    const int child = args.indexOf(QStringLiteral("--numbering-child"));
    if (child >= 0 && child + 2 < args.size())
        return numberingChild(args[child + 1], args[child + 2].toInt());
    const int station = args.indexOf(QStringLiteral("--station-child"));
    if (station >= 0 && station + 3 < args.size())
        return zvtest::runStationChild(args[station + 1], args[station + 2].toInt(),
                                       args[station + 3].toUInt(),
                                       args.value(station + 4) == QLatin1String("discard")
                                           ? zvtest::OperatorDialogs::Interrupted::Discard
                                           : zvtest::OperatorDialogs::Interrupted::Continue);
    const int nfceStation = args.indexOf(QStringLiteral("--nfce-station"));
    if (nfceStation >= 0) return nfceStationChild(args.mid(nfceStation + 1));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
