// The start of a station whose SQLite file is damaged: a page of an index
// of the sale's items overwritten (a disk that failed, a copy cut short).
// After a use that did not end normally (the station killed, or the mark of
// a process that is gone) the whole file is checked before anything writes
// to it: the start is refused with what to do, the file is left as it was,
// and support finds what was found in the support log. After a normal end
// the file is not read: the start does not grow with it. The marks of
// processes still running (a second instance, a tool) are no bad end.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/startup.h"
#include "app/startup_steps.h"
#include "platform/core/station_folder.h"
#include "platform/db/database.h"
#include "platform/db/sqlite_check.h"
#include "platform/db/sqlite_use_mark.h"
#include "platform/support_log.h"
#include "support/dialog_script.h"
#include "station/dm1.h"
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
        TDM1::destroy();
        for (const pid_t child : children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        setStationFolder(previous);
    }

    // A station killed while it had the file open: a process of its own
    // opens it, reads it and is killed (no normal end).
    void killedStation() {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                auto db = Database::open(s);
                db->scalar(QStringLiteral("select count(*) from VendaDados"));
                ::kill(::getpid(), SIGKILL);
            } catch (...) {
            }
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    }
    // The mark of a process of ours that is gone without closing the file.
    void markOfEndedProcess() {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const auto mark = markSqliteFileInUse(file);
            ::_exit(0);
        }
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    }
    // Another process of ours that has the file open and keeps running
    // until the test ends: its mark is on the disk when this returns.
    pid_t liveProcess() {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        EXPECT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            const auto mark = markSqliteFileInUse(file);
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write(ready[1], &byte, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        children.push_back(child);
        return child;
    }
    void endProcess(pid_t child) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        std::erase(children, child);
    }
    QStringList marksBeside() const {
        return QDir(station.path()).entryList({QStringLiteral("Zovar.db-em-uso-*")}, QDir::Files);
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
    ConnectionSettings s;
    std::vector<pid_t> children;
    std::string previous;
    QString file;
    qint64 indexPage = 0;
    qint64 pageSize = 0;
};

}  // namespace

TEST_F(DamagedFile, AStartAfterTheStationWasKilledOnAFileWithADamagedIndexPageIsRefusedAndWritesNothing) {
    killedStation();
    ASSERT_EQ(sqliteMarksOfEndedProcesses(file).size(), 1);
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
    // The splash said why the start waits.
    EXPECT_TRUE(runner.texts().contains(QString::fromUtf8(kSqliteCheckNotice)))
        << runner.texts().join(u'|').toStdString();
    // What SQLite found is for support, with the check's time.
    const QString log = supportLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("não terminou normalmente"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("danificado (verificação completa,"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("page"), Qt::CaseInsensitive)) << log.toStdString();
    // The bad end stays marked: the next start checks again.
    EXPECT_EQ(sqliteMarksOfEndedProcesses(file).size(), 1);
    EXPECT_THROW(refuseDamagedSqliteFile(file), DbError);
    EXPECT_EQ(digest(), before);
}

TEST_F(DamagedFile, AStartAfterANormalEndDoesNotReadTheFileAndOneAfterABadEndReadsItOnce) {
    // The file was closed normally (the fixture's connection): no mark left.
    EXPECT_TRUE(marksBeside().isEmpty()) << marksBeside().join(u' ').toStdString();
    QStringList shown;
    auto tell = [&](const QString& text) { shown << text; };
    TDM1::create(tell);
    ASSERT_NE(DM1, nullptr);
    // Open, the station marks the file; a normal end takes the mark away.
    EXPECT_EQ(marksBeside().size(), 1);
    TDM1::destroy();
    EXPECT_TRUE(marksBeside().isEmpty()) << marksBeside().join(u' ').toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_FALSE(supportLogText().contains(QStringLiteral("verificação completa"))) << supportLogText().toStdString();

    // A process that had it open is gone: the next start reads it whole.
    killedStation();
    TDM1::create(tell);
    ASSERT_NE(DM1, nullptr);
    TDM1::destroy();
    EXPECT_EQ(shown, QStringList{QString::fromUtf8(kSqliteCheckNotice)});
    EXPECT_EQ(supportLogText().count(QStringLiteral("verificação completa terminada em")), 1)
        << supportLogText().toStdString();
    EXPECT_TRUE(supportLogText().contains(QStringLiteral("arquivo íntegro"))) << supportLogText().toStdString();
    // Found sound, the bad end's mark is gone: the start after is plain again.
    EXPECT_TRUE(marksBeside().isEmpty()) << marksBeside().join(u' ').toStdString();
    TDM1::create(tell);
    TDM1::destroy();
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(supportLogText().count(QStringLiteral("verificação completa terminada em")), 1);
}

TEST_F(DamagedFile, TheMarksOfProcessesStillRunningAreNoBadEnd) {
    // This process holds the file twice (one mark), another process once.
    auto first = Database::open(s);
    auto second = Database::open(s);
    const pid_t other = liveProcess();
    EXPECT_EQ(marksBeside().size(), 2) << marksBeside().join(u' ').toStdString();
    EXPECT_TRUE(sqliteMarksOfEndedProcesses(file).isEmpty());
    QStringList shown;
    TDM1::create([&](const QString& text) { shown << text; });
    TDM1::destroy();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_FALSE(supportLogText().contains(QStringLiteral("verificação completa"))) << supportLogText().toStdString();
    // One of this process's connections closing keeps its mark for the other.
    first.reset();
    EXPECT_EQ(marksBeside().size(), 2);
    // The other process killed: its mark alone tells a bad end.
    endProcess(other);
    const QStringList ended = sqliteMarksOfEndedProcesses(file);
    ASSERT_EQ(ended.size(), 1);
    EXPECT_TRUE(ended[0].endsWith(QStringLiteral("-em-uso-%1").arg(other))) << ended[0].toStdString();
    second.reset();
    EXPECT_EQ(marksBeside().size(), 1);
    // A mark cut short (a power cut while it was written) counts as a bad end.
    QFile cut(file + QStringLiteral("-em-uso-999999"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write("zovar: arq");
    cut.close();
    EXPECT_EQ(sqliteMarksOfEndedProcesses(file).size(), 2);
}

TEST_F(DamagedFile, TheCheckTellsASoundFileFromADamagedOne) {
    const SqliteFileCheck sound = checkSqliteFile(file);
    EXPECT_EQ(sound.outcome, SqliteFileCheck::Outcome::Sound);
    EXPECT_TRUE(sound.complete);
    EXPECT_NO_THROW(refuseDamagedSqliteFile(file));
    damageIndexLeaf();
    const SqliteFileCheck damaged = checkSqliteFile(file);
    EXPECT_EQ(damaged.outcome, SqliteFileCheck::Outcome::Damaged);
    EXPECT_FALSE(damaged.findings.isEmpty());
    // After a normal end the start does not read the file; after a bad end
    // it finds the damage.
    EXPECT_NO_THROW(refuseDamagedSqliteFile(file));
    markOfEndedProcess();
    EXPECT_THROW(refuseDamagedSqliteFile(file), DbError);
    // A file that is no database at all.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(8192, 'x'));
    f.close();
    EXPECT_EQ(checkSqliteFile(file).outcome, SqliteFileCheck::Outcome::Damaged);
    EXPECT_THROW(refuseDamagedSqliteFile(file), DbError);
}

#endif
