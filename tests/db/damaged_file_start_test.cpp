// The start of a station whose SQLite file is damaged: a page of an index
// of the sale's items overwritten (a disk that failed, a copy cut short).
// The file is checked before anything writes to it: the start is refused
// with what to do, the file is left as it was, and support finds what was
// found in the support log. A sound file, and one too large to be read
// through in the time given, start as before.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "app/startup_steps.h"
#include "platform/core/station_folder.h"
#include "platform/db/database.h"
#include "platform/db/sqlite_check.h"
#include "platform/support_log.h"
#include "support/dialog_script.h"
#include "support/main_database.h"
#include "test_db.h"

#ifndef ZV_TEST_PG

namespace {

using namespace zv;

class DamagedFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(station.isValid());
        previous = stationFolder();
        setStationFolder(station.path().toStdString());
        file = QDir(station.path()).filePath(QStringLiteral("Zovar.db"));
        test::copyMainDatabase(file, test::MainContent::SchemaAndDemo);
        ConnectionSettings s;
        s.file = file;
        s.source = QStringLiteral("Vorna.udl");
        writeConnectionFile(QStringLiteral("Vorna.udl"), s);
        // A station that sold: items enough for the items' indexes to have
        // pages of their own; closed, everything in the main file.
        auto db = Database::open(s);
        db->setGuarded(false);
        db->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        Transaction tx(*db);
        for (int sale = 0; sale < 40; ++sale) {
            const qint64 code = db->insert(QStringLiteral("Venda"), {{"Status", QStringLiteral("Faturada")},
                                                                     {"Data", QDateTime::currentDateTime()}})
                                    .toLongLong();
            for (int item = 0; item < 5; ++item)
                db->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", code},
                                                          {"CodigoProduto", QString::number(item + 1)},
                                                          {"Descricao", QStringLiteral("ITEM %1").arg(item)},
                                                          {"Quant", 1.0},
                                                          {"ValorUnit", 2.5},
                                                          {"ValorTotal", 2.5}});
        }
        tx.commit();
        indexPage = db->scalar(QStringLiteral("select rootpage from sqlite_master where type = 'index' and "
                                              "tbl_name = 'VendaDados' and sql is not null order by name"))
                        .toLongLong();
        pageSize = db->scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        db->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    void TearDown() override {
        destroyScreens();
        setStationFolder(previous);
    }

    // The index's leaf overwritten, its page type kept (a leaf of an index):
    // what a failing disk leaves behind.
    void damageIndexLeaf() {
        ASSERT_GT(indexPage, 1);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek((indexPage - 1) * pageSize));
        QByteArray garbage(static_cast<int>(pageSize), '\0');
        for (int i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 131 + 7) % 251);
        garbage[0] = 0x0a;  // a leaf page of an index
        ASSERT_EQ(f.write(garbage), garbage.size());
    }
    QByteArray digest() const {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    QString supportLogText() const {
        QFile f(supportLogFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir station;
    std::string previous;
    QString file;
    qint64 indexPage = 0;
    qint64 pageSize = 0;
};

}  // namespace

TEST_F(DamagedFile, AStartOnAFileWithADamagedIndexPageIsRefusedAndWritesNothing) {
    damageIndexLeaf();
    const QByteArray before = digest();
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    StartupRunner runner(programSteps(dataModuleSteps()));
    EXPECT_FALSE(runner.run()) << "the station started on a damaged file";
    const QString told = script.texts().join(u'|');
    EXPECT_TRUE(told.contains(QStringLiteral("está danificado"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("cópia de segurança"))) << told.toStdString();
    EXPECT_TRUE(told.contains(supportLogFile())) << told.toStdString();
    EXPECT_TRUE(told.contains(file)) << told.toStdString();
    EXPECT_EQ(digest(), before) << "the damaged file was written";
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")) && QFile(file + QStringLiteral("-wal")).size() > 0);
    // What SQLite found is for support.
    const QString log = supportLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("danificado"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("page"), Qt::CaseInsensitive)) << log.toStdString();
}

TEST_F(DamagedFile, TheCheckTellsASoundFileADamagedOneAndOneItHadNoTimeFor) {
    EXPECT_EQ(checkSqliteFile(file).outcome, SqliteFileCheck::Outcome::Sound);
    EXPECT_NO_THROW(refuseDamagedSqliteFile(file));
    // No time at all: the check stops at once, and the start goes on.
    EXPECT_EQ(checkSqliteFile(file, 0).outcome, SqliteFileCheck::Outcome::Unfinished);
    EXPECT_NO_THROW(refuseDamagedSqliteFile(file, 0));
    EXPECT_TRUE(supportLogText().contains(QStringLiteral("interrompida"))) << supportLogText().toStdString();
    damageIndexLeaf();
    const SqliteFileCheck damaged = checkSqliteFile(file);
    EXPECT_EQ(damaged.outcome, SqliteFileCheck::Outcome::Damaged);
    EXPECT_FALSE(damaged.findings.isEmpty());
    // A file that is no database at all.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(8192, 'x'));
    f.close();
    EXPECT_EQ(checkSqliteFile(file).outcome, SqliteFileCheck::Outcome::Damaged);
}

#endif
