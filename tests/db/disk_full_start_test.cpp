// The start of a station whose database file lies on a full disk: the
// operator reads that the disk is full, not that the database refused an
// operation. The disk is a small memory file system mounted for the test
// (only the superuser can).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include "app/startup.h"
#include "app/startup_steps.h"
#include "platform/core/station_folder.h"
#include "platform/db/database.h"
#include "support/dialog_script.h"
#include "support/main_database.h"
#include "test_db.h"

#ifndef ZV_TEST_PG

namespace {

// A file system of `kilobytes` at a folder of its own, gone with the object.
class SmallDisk {
public:
    explicit SmallDisk(int kilobytes) {
        if (::geteuid() != 0 || !folder_.isValid()) return;
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        mounted_ = ::mount("tmpfs", QFile::encodeName(folder_.path()).constData(), "tmpfs", 0,
                           options.constData()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    QString path() const { return folder_.path(); }
    // Fills what is left of it.
    void fill() const {
        QFile f(QDir(path()).filePath(QStringLiteral("enche.bin")));
        if (!f.open(QIODevice::WriteOnly)) return;
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size()) {
        }
        f.write(QByteArray(1, 'x'));
    }

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
};

}  // namespace

TEST(DiskFull, AStartOnAFullDiskSaysTheDiskIsFull) {
    SmallDisk disk(8 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "só o superusuário monta o disco pequeno do teste";
    QTemporaryDir station;
    zv::setStationFolder(disk.path().toStdString());
    // A station that worked: its database in write-ahead mode, closed.
    const QString file = QDir(disk.path()).filePath(QStringLiteral("Zovar.db"));
    zv::test::copyMainDatabase(file, zv::test::MainContent::Schema);
    {
        zv::ConnectionSettings s;
        s.file = file;
        s.source = QStringLiteral("Vorna.udl");
        zv::writeConnectionFile(QStringLiteral("Vorna.udl"), s);
        auto db = zv::Database::open(s);
        db->scalar(QStringLiteral("select count(*) from Venda"));
    }
    QFile::remove(file + QStringLiteral("-shm"));
    disk.fill();

    zv::test::ScriptedDialogs script;
    script.acknowledgeMessages();
    zv::StartupRunner runner(zv::programSteps(zv::dataModuleSteps()));
    EXPECT_FALSE(runner.run());
    const QString told = script.texts().join(u'|');
    EXPECT_TRUE(told.contains(QStringLiteral("O disco do banco de dados está cheio"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("recusou a operação"))) << told.toStdString();
    zv::destroyScreens();
    zv::setStationFolder(station.path().toStdString());
}

#endif
