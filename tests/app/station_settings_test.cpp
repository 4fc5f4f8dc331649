// The station files helper: flags, values, names without regard to case,
// writing failures.
#include "station/station_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/core/station_folder.h"

using namespace zv;

namespace {

// Each test gets its own temporary folder as the station folder, empty at the start and removed
// with the fixture.
class StationFiles : public ::testing::Test {
protected:
    void SetUp() override { setStationFolder(dir.path().toStdString()); }
    // Writes past the station helper, so a test can create names and contents as another program
    // would leave them.
    void write(const QString& name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Returns the names as spelled on disk, which shows whether a second spelling created a second
    // file. Folders are not listed.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }

    QTemporaryDir dir;
};

TEST_F(StationFiles, FlagsAreFilesWhateverTheirContentAndTheCaseOfTheirName) {
    EXPECT_FALSE(station::flag(QStringLiteral("ChVend.txt")));
    write(QStringLiteral("chVend.txt"), "");  // the writer of another program spells it so
    EXPECT_TRUE(station::flag(QStringLiteral("ChVend.txt")));
    station::removeFlag(QStringLiteral("CHVEND.TXT"));
    EXPECT_TRUE(files().isEmpty());
    station::removeFlag(QStringLiteral("ChVend.txt"));  // already absent: nothing happens

    station::setFlag(QStringLiteral("Pr.tvk"), true);
    station::setFlag(QStringLiteral("pr.TVK"), true);  // the same file, written again
    // The second call found the file under its first spelling and kept it. A lookup by exact name
    // would leave two entries on a file system that tells case apart.
    EXPECT_EQ(files(), QStringList{"Pr.tvk"});
    station::setFlag(QStringLiteral("PR.tvk"), false);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(StationFiles, ValuesAreTheTrimmedTextOrNothingWhenAbsent) {
    EXPECT_FALSE(station::value(QStringLiteral("Print1.txt")).has_value());
    // Name and content both differ from what is asked for: the name in case, the content by blanks
    // and line ends on both sides of the value.
    write(QStringLiteral("PRINT1.TXT"), "  /dev/usb/lp0 \r\n\r\n");
    EXPECT_EQ(station::value(QStringLiteral("Print1.txt")),
              std::optional<QString>(QStringLiteral("/dev/usb/lp0")));
    write(QStringLiteral("Cli.txt"), "CONSUMIDOR FINAL\n");
    EXPECT_EQ(*station::value(QStringLiteral("cli.txt")), "CONSUMIDOR FINAL");
    write(QStringLiteral("Serie.txt"), "");
    // An empty file still counts as a value, the empty text, whereas an absent file gives no value
    // at all.
    EXPECT_EQ(station::value(QStringLiteral("Serie.txt")), std::optional<QString>(QString()));
    station::writeValue(QStringLiteral("Col.tvk"), QStringLiteral("3"));
    EXPECT_EQ(*station::value(QStringLiteral("Col.tvk")), "3");
}

TEST_F(StationFiles, AFileThatCannotBeWrittenIsReportedInPortuguese) {
    // A folder where the file should be: no user, root included, can write it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("CH40.tvk")));
    try {
        // Opening a folder for writing fails, and the helper must throw instead of carrying on as
        // if the flag were set.
        station::writeFlag(QStringLiteral("CH40.tvk"));
        FAIL() << "no error";
    } catch (const station::StationFileError& e) {
        EXPECT_TRUE(QString::fromStdString(e.Message())
                        .startsWith(QStringLiteral("Não foi possível gravar o arquivo")));
        EXPECT_TRUE(QString::fromStdString(e.Message()).contains(QStringLiteral("CH40.tvk")));
    }
}

// Names are compared in lower case because the helper ignores case: two options whose files differ
// only in case would share one file. Radio options go into the same list since their files lie in
// the same folder.
TEST_F(StationFiles, EveryOptionHasOneFileAndEveryFileOneOption) {
    QStringList controls, fileNames;
    for (const station::FlagOption& o : station::flagOptions()) {
        controls << QString::fromLatin1(o.control);
        fileNames << QString::fromLatin1(o.file).toLower();
    }
    for (const station::RadioOption& o : station::radioOptions())
        fileNames << QString::fromLatin1(o.file).toLower();
    EXPECT_EQ(controls.size(), 34);  // with the four options of the extra sale tools
    // removeDuplicates() returns how many entries it removed, so 0 means that they were distinct.
    // It changes the list, which is why the size is checked first.
    EXPECT_EQ(controls.removeDuplicates(), 0);
    EXPECT_EQ(fileNames.removeDuplicates(), 0);
    ASSERT_NE(station::flagOption(QStringLiteral("CHCorte")), nullptr);
    EXPECT_STREQ(station::flagOption(QStringLiteral("CHCorte"))->file, "CorteIn.tvk");
    EXPECT_EQ(station::flagOption(QStringLiteral("Nada")), nullptr);
}

}  // namespace
