#include "platform/core/secret_box.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace secret = zv::secret;

namespace {

class SecretBox : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zv-secret-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        keyFile_ = dir_ + "/conf/zovar/secret.key";
        secret::setKeyFile(keyFile_);
    }
    void TearDown() override {
        secret::setKeyFile("");
        fs::remove_all(dir_);
    }
    mode_t modeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
    std::string dir_;
    std::string keyFile_;
};

// Decoded payload of a protected value, and back.
std::vector<unsigned char> payload(const std::string& stored) {
    std::string b64 = stored.substr(secret::kPrefix.size());
    std::vector<unsigned char> out(b64.size());
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(b64.data()),
                            static_cast<int>(b64.size()));
    std::size_t pad = 0;
    for (char c : b64) pad += c == '=';
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}
std::string storedFrom(const std::vector<unsigned char>& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                            static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return std::string(secret::kPrefix) + out;
}

TEST_F(SecretBox, RoundTripsAnyTextWithAFreshNonceEachTime) {
    const std::string values[] = {"1",
                                  "senha",
                                  "S3nh@;Password=x;\"'",
                                  "ação ÇÃO € 中文",
                                  "linha 1\nlinha 2\r\n",
                                  std::string(1000, 'x'),
                                  std::string("nul\0byte", 8)};
    for (const std::string& v : values) {
        std::string a = secret::protect(v);
        std::string b = secret::protect(v);
        EXPECT_TRUE(secret::isProtected(a));
        EXPECT_NE(a, b) << "same nonce twice for " << v;
        if (v.size() > 4) {
            EXPECT_EQ(a.find(v), std::string::npos);
        }
        EXPECT_EQ(a.find('\n'), std::string::npos) << "stored form must fit on one line";
        EXPECT_EQ(secret::reveal(a), v);
        EXPECT_EQ(secret::reveal(b), v);
    }
    EXPECT_EQ(secret::protect(""), "");
}

TEST_F(SecretBox, ClearValuesAreReadAsTheyStand) {
    for (const char* v : {"", "senha", "zv1", "ZV1:abc", " zv1:abc", "zv2:abc", "postgres"}) {
        EXPECT_FALSE(secret::isProtected(v)) << v;
        EXPECT_EQ(secret::reveal(v), v);
    }
    EXPECT_FALSE(fs::exists(keyFile_)) << "reading clear values needs no key";
}

TEST_F(SecretBox, AlteredOrMalformedValuesAreRefusedNeverReturned) {
    const std::string stored = secret::protect("segredo-do-banco");
    std::vector<unsigned char> bytes = payload(stored);
    // Every single flipped bit, in nonce, ciphertext or tag, is detected.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (int bit : {0, 7}) {
            std::vector<unsigned char> altered = bytes;
            altered[i] ^= static_cast<unsigned char>(1 << bit);
            EXPECT_THROW(secret::reveal(storedFrom(altered)), secret::Error) << "byte " << i;
        }
    }
    std::vector<unsigned char> cut(bytes.begin(), bytes.end() - 1);
    std::vector<unsigned char> longer = bytes;
    longer.push_back(0);
    const std::string bad[] = {"zv1:",
                               "zv1:!!!!",
                               "zv1:abc",
                               stored + "A",
                               stored + "\n",
                               storedFrom(cut),
                               storedFrom(longer),
                               "zv1:AAAA",
                               stored.substr(0, stored.size() - 4)};
    for (const std::string& b : bad) EXPECT_THROW(secret::reveal(b), secret::Error) << b;
    EXPECT_EQ(secret::reveal(stored), "segredo-do-banco");
}

TEST_F(SecretBox, ValueOfAnotherInstallationIsRefused) {
    const std::string stored = secret::protect("abc");
    secret::setKeyFile(dir_ + "/other.key");
    EXPECT_THROW(secret::reveal(stored), secret::Error) << "no key file at all";
    EXPECT_FALSE(fs::exists(dir_ + "/other.key")) << "reading must not create a key";
    secret::protect("x");  // creates the other key
    try {
        secret::reveal(stored);
        FAIL() << "read with a foreign key";
    } catch (const secret::Error& e) {
        EXPECT_NE(std::string(e.what()).find("outra instalação"), std::string::npos) << e.what();
    }
}

TEST_F(SecretBox, KeyFileIsPrivateAndKeptAcrossRuns) {
    const std::string stored = secret::protect("abc");
    ASSERT_TRUE(fs::exists(keyFile_));
    EXPECT_EQ(modeOf(keyFile_), 0600u);
    EXPECT_EQ(modeOf(dir_ + "/conf/zovar"), 0700u);
    std::ifstream in(keyFile_);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.size(), 44u) << "base64 of 32 bytes";

    // A new process (cache dropped) reads the same key back.
    secret::setKeyFile(keyFile_);
    secret::protect("again");
    std::ifstream in2(keyFile_);
    std::string line2;
    std::getline(in2, line2);
    EXPECT_EQ(line, line2) << "the key must never be replaced";
    EXPECT_EQ(secret::reveal(stored), "abc");

    // A key file other users could read is refused.
    ::chmod(keyFile_.c_str(), 0644);
    secret::setKeyFile(keyFile_);
    EXPECT_THROW(secret::reveal(stored), secret::Error);
    EXPECT_THROW(secret::protect("x"), secret::Error);
    ::chmod(keyFile_.c_str(), 0600);

    // A damaged key file is reported, not replaced.
    {
        std::ofstream out(keyFile_, std::ios::trunc);
        out << "not a key\n";
    }
    secret::setKeyFile(keyFile_);
    EXPECT_THROW(secret::protect("x"), secret::Error);
}

// Without HOME the key goes to the account's own folder, never to a folder
// every account shares; a key file of another account is never used.
TEST_F(SecretBox, TheKeyFileIsTheAccountsOwn) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::unsetenv("HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("ZOVAR_KEY_FILE");
        secret::setKeyFile("");
        const passwd* pw = ::getpwuid(::geteuid());
        const std::string file = secret::keyFile();
        ::_exit(pw && file == std::string(pw->pw_dir) + "/.config/zovar/secret.key" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::string stored = secret::protect("abc");
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give the file to another account";
    ASSERT_EQ(::chown(keyFile_.c_str(), 65534, 65534), 0);
    secret::setKeyFile(keyFile_);
    try {
        secret::reveal(stored);
        ADD_FAILURE() << "a key file of another account was used";
    } catch (const secret::Error& e) {
        EXPECT_NE(std::string(e.what()).find("pertence a outro usuário"), std::string::npos) << e.what();
    }
}

TEST_F(SecretBox, ProcessesStartingTogetherShareOneKey) {
    constexpr int kProcesses = 8;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    for (int i = 0; i < kProcesses; ++i) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            std::string s = secret::protect("p" + std::to_string(i)) + "\n";
            ssize_t w = ::write(fds[1], s.data(), s.size());
            ::_exit(w == static_cast<ssize_t>(s.size()) ? 0 : 1);
        }
    }
    ::close(fds[1]);
    std::string all;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) all.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    for (int i = 0; i < kProcesses; ++i) {
        int status = 0;
        ::wait(&status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    secret::setKeyFile(keyFile_);
    std::vector<std::string> seen;
    std::size_t pos = 0;
    for (std::size_t nl; (nl = all.find('\n', pos)) != std::string::npos; pos = nl + 1)
        seen.push_back(secret::reveal(all.substr(pos, nl - pos)));
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kProcesses));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ + "/conf/zovar"), fs::directory_iterator()), 1)
        << "no temporary files left behind";
}

}  // namespace
