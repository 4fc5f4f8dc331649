// Files written whole and private: the new content replaces the old in one
// step, nothing is left beside it, and a file is never readable by another
// account, not even while it is being written (the mode is read at the
// moment the file appears, under the most permissive umask).
#include "platform/core/whole_file.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class WholeFile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zv-whole-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        previousMask_ = ::umask(0);
    }
    void TearDown() override {
        ::umask(previousMask_);
        fs::remove_all(dir_);
    }
    static mode_t modeOf(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    static std::string read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string dir_;
    mode_t previousMask_ = 022;
};

}  // namespace

TEST_F(WholeFile, ReplacesTheContentInOneStepAndLeavesNothingBeside) {
    const std::string path = dir_ + "/nova/pasta/nota.xml";
    zv::writeWholeFile(path, "<a>1</a>");
    EXPECT_EQ(read(path), "<a>1</a>");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(dir_ + "/nova/pasta"), 0700u);
    EXPECT_EQ(modeOf(dir_ + "/nova"), 0700u);
    zv::writeWholeFile(path, "<a>22</a>", 0644);
    EXPECT_EQ(read(path), "<a>22</a>");
    EXPECT_EQ(modeOf(path), 0644u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ + "/nova/pasta"), fs::directory_iterator()), 1);
    EXPECT_THROW(zv::writeWholeFile(dir_ + "/nova/pasta/nota.xml/dentro", "x"), std::runtime_error);
    EXPECT_EQ(read(path), "<a>22</a>");
}

TEST_F(WholeFile, AFileIsNeverReadableByOthersFromTheMomentItExists) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_CREATE), 0);
    std::atomic<bool> done{false};
    std::vector<mode_t> seen;
    std::thread watcher([&] {
        alignas(inotify_event) char buf[4096];
        while (!done) {
            pollfd p{watch, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::read(watch, buf, sizeof buf);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if (e->len > 0)
                    if (const mode_t m = modeOf(dir_ + "/" + e->name)) seen.push_back(m);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    });
    const std::string big(1 << 20, 'k');
    for (int i = 0; i < 40; ++i) zv::writeWholeFile(dir_ + "/chave.pem", big);
    done = true;
    watcher.join();
    ::close(watch);
    ASSERT_FALSE(seen.empty()) << "no file was caught while being written";
    for (const mode_t m : seen) EXPECT_EQ(m & 077, 0u) << std::oct << m;
    EXPECT_EQ(modeOf(dir_ + "/chave.pem"), 0600u);
}

TEST_F(WholeFile, AnOpenFolderOfThisAccountIsClosedToOthers) {
    const std::string folder = dir_ + "/estacao";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    EXPECT_TRUE(zv::makeOwnerOnlyFolder(folder));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_TRUE(zv::makeOwnerOnlyFolder(dir_ + "/a/b/c"));
    EXPECT_EQ(modeOf(dir_ + "/a"), 0700u);
    EXPECT_EQ(modeOf(dir_ + "/a/b/c"), 0700u);
}

// An answer and the envelope that holds it, the answer left to the
// envelope's sync: both take their names together, each whole and private.
TEST_F(WholeFile, AFileOfTheSetLeftUnsyncedTakesItsNameWithTheOthers) {
    const std::string a = dir_ + "/Docs/1-pro-lot.xml", b = dir_ + "/Docs/1-pro-lot-soap.xml";
    zv::writeWholeFiles({{a, "<ret/>", zv::FileSync::Unsynced}, {b, "<env><ret/></env>"}});
    EXPECT_EQ(read(a), "<ret/>");
    EXPECT_EQ(read(b), "<env><ret/></env>");
    EXPECT_EQ(modeOf(a), 0600u);
    EXPECT_EQ(modeOf(b), 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ + "/Docs"), fs::directory_iterator()), 2)
        << "no temporary";
}

// Several files at once (a request and its envelope): each whole and
// private, in folders made for them; when one of them cannot be written
// none takes its name and no temporary file is left, so each file keeps its
// old content.
TEST_F(WholeFile, SeveralFilesAreWrittenTogetherOrNoneTakesItsName) {
    const std::string a = dir_ + "/Docs/1-env-lot.xml", b = dir_ + "/Docs/soap/1-env-lot-soap.xml";
    for (const zv::FileSync sync : {zv::FileSync::Synced, zv::FileSync::Unsynced}) {
        const std::string texto = sync == zv::FileSync::Synced ? "<a>sync</a>" : "<a>sem sync</a>";
        zv::writeWholeFiles({{a, texto}, {b, texto + "!"}}, 0600, sync);
        EXPECT_EQ(read(a), texto);
        EXPECT_EQ(read(b), texto + "!");
        EXPECT_EQ(modeOf(a), 0600u);
        EXPECT_EQ(modeOf(dir_ + "/Docs/soap"), 0700u);
    }
    std::ofstream(dir_ + "/ocupado") << "um arquivo no lugar da pasta";
    EXPECT_THROW(zv::writeWholeFiles({{a, "<novo/>"}, {dir_ + "/ocupado/b.xml", "<novo/>"}}), std::runtime_error);
    EXPECT_EQ(read(a), "<a>sem sync</a>") << "the file that could be written kept its old content";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ + "/Docs"), fs::directory_iterator()), 2)
        << "one file and the folder, no temporary";
}
