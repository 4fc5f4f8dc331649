// Main of the database suite. Besides running the tests, the program serves
// as the second process of the SQLite numbering test:
//   test_db --numbering-child <database file> <count>
// takes <count> codes of LancBancario and prints them, one per line; and as
// a station issuing NFC-e (nfce_stations_test.cpp):
//   test_db --nfce-station <station folder> <station> <sales>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"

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
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int child = args.indexOf(QStringLiteral("--numbering-child"));
    if (child >= 0 && child + 2 < args.size())
        return numberingChild(args[child + 1], args[child + 2].toInt());
    const int station = args.indexOf(QStringLiteral("--nfce-station"));
    if (station >= 0) return nfceStationChild(args.mid(station + 1));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
