/*
 * Turns clear text into prefixed base64 and back with AES-256-GCM, under a key read from a file.
 * protect() and reveal() both get the key from loadKey(), which settles the path, looks in a
 * process-wide cache and then reads the file; only protect() lets it create a missing one. One
 * mutex guards the cache and the configured path. Failures to get the key or run the cipher are
 * thrown as Error, and the working copies of the key are wiped once the cipher has run.
 */
#include "platform/core/secret_box.h"

#include <fcntl.h>
#include <pwd.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/base64.h"
#include "platform/core/whole_file.h"

namespace zv::secret {
namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

using Key = std::array<unsigned char, kKeySize>;

// The path stays beside the key because the environment can change between calls: a key loaded
// from one path must not serve another.
struct KeyCache {
    std::mutex mutex;
    std::string configured;  // setKeyFile()
    std::string loadedFrom;  // path of `key`
    std::optional<Key> key;
};

KeyCache& cache() {
    static KeyCache c;
    return c;
}

std::string envOr(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The first non-empty source wins, so a variable that is set but empty counts as unset. With
// HOME=/home/u and nothing else set, the result is /home/u/.config/zovar/secret.key.
std::string defaultKeyFile() {
    std::string f = envOr("ZOVAR_KEY_FILE");
    if (!f.empty()) return f;
    std::string config = envOr("XDG_CONFIG_HOME");
    if (config.empty()) {
        std::string home = envOr("HOME");
        if (home.empty()) {
            // The account's own folder, never a folder others share.
            const passwd* pw = ::getpwuid(::geteuid());
            if (pw && pw->pw_dir && *pw->pw_dir) home = pw->pw_dir;
        }
        if (home.empty())
            throw Error("Pasta pessoal do usuário não encontrada para o arquivo de chave: defina HOME ou "
                        "ZOVAR_KEY_FILE.");
        config = home + "/.config";
    }
    return config + "/zovar/secret.key";
}

std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Reads the key; nullopt when the file does not exist.
std::optional<Key> readKeyFile(const std::string& path) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the path. The checks below use fstat
    // on the open descriptor, so they describe the very file that is read, even if the name is
    // replaced meanwhile.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // Other failures throw, so that loadKey() does not take an unreadable key for a missing
        // one and try to create it.
        if (errno == ENOENT) return std::nullopt;
        throw Error(systemError("Não foi possível ler o arquivo de chave", path));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error("O arquivo de chave " + path + " não é um arquivo comum.");
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        throw Error("O arquivo de chave " + path + " pertence a outro usuário e não é usado.");
    }
    // 077 covers the group and other bits: 0600 passes, while 0640 leaves 040 and is refused.
    if ((st.st_mode & 077) != 0) {
        ::close(fd);
        throw Error("O arquivo de chave " + path +
                    " pode ser lido por outros usuários. Corrija as permissões (chmod 600) e tente de novo.");
    }
    char buf[256];
    // 32 bytes make 44 base64 characters plus a newline, so one read into this buffer is enough. A
    // failed read gives an empty text, which is refused by the size check below.
    ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    std::string text(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    OPENSSL_cleanse(buf, sizeof buf);
    // createKeyFile() ends the line with a newline, and an editor may add more; they come off
    // before decoding.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    auto bytes = base64Decode(text);
    OPENSSL_cleanse(text.data(), text.size());
    if (!bytes || bytes->size() != kKeySize) throw Error("O arquivo de chave " + path + " está danificado.");
    Key key;
    std::memcpy(key.data(), bytes->data(), kKeySize);
    OPENSSL_cleanse(bytes->data(), bytes->size());
    return key;
}

// Creates the key file without ever replacing one another process made at
// the same moment: the key is written to a private temporary file that is
// then hard-linked to the final name (which fails when the name exists).
Key createKeyFile(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(path).parent_path();
    if (!dir.empty() && !fs::exists(dir) && !makeOwnerOnlyFolder(dir.string()))
        throw Error(systemError("Não foi possível criar a pasta da chave", dir.string()));
    Key key;
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
        throw Error("Não foi possível gerar a chave de proteção de senhas.");
    std::string line = base64Encode(key.data(), key.size()) + "\n";

    // The process id keeps two processes from using the same temporary name, and the mutex held by
    // loadKey() does so for threads. A leftover of that name is removed first, since O_EXCL would
    // fail on it.
    std::string tmp = path + ".tmp." + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    // Owner-only from its creation: never readable by another account.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw Error(systemError("Não foi possível criar o arquivo de chave", path));
    // A short write counts as a failure. The fsync comes before the link, so the final name is not
    // given to a file whose content has not been flushed.
    bool ok = ::fchmod(fd, 0600) == 0 &&
              ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    ::close(fd);
    OPENSSL_cleanse(line.data(), line.size());
    if (!ok) {
        ::unlink(tmp.c_str());
        throw Error(systemError("Não foi possível gravar o arquivo de chave", path));
    }
    int linked = ::link(tmp.c_str(), path.c_str());
    // Saved because unlink() may change errno before it is tested.
    int linkErrno = errno;
    ::unlink(tmp.c_str());
    if (linked != 0) {
        // Another process created the file first. Its key is adopted, so that both encrypt under
        // the same one; if the file is gone again, the link error is thrown.
        if (linkErrno == EEXIST) {
            OPENSSL_cleanse(key.data(), key.size());
            if (auto other = readKeyFile(path)) return *other;
        }
        errno = linkErrno;
        throw Error(systemError("Não foi possível criar o arquivo de chave", path));
    }
    return key;
}

// The key, from the cache or the file; created when `create` and missing.
std::optional<Key> loadKey(bool create) {
    KeyCache& c = cache();
    std::lock_guard lock(c.mutex);
    // Worked out on each call, so a change in the environment takes effect even after a key was
    // cached.
    std::string path = c.configured.empty() ? defaultKeyFile() : c.configured;
    // The caller gets a copy and can wipe it without harming the cached key.
    if (c.key && c.loadedFrom == path) return c.key;
    std::optional<Key> key = readKeyFile(path);
    if (!key && create) key = createKeyFile(path);
    // A missing key is not remembered: a file that appears later is found by the next call.
    if (key) {
        c.key = key;
        c.loadedFrom = path;
    }
    return key;
}

// Frees the context on each way out, exceptions included. The allocation may fail, so users test
// ctx first; a copy of this struct would free the same context twice.
struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

// substr() shortens the range to what is there, so a text shorter than the prefix simply compares
// unequal.
bool isProtected(std::string_view stored) { return stored.substr(0, kPrefix.size()) == kPrefix; }

std::string protect(std::string_view clear) {
    // Nothing to hide, so no key file is created for it. A value that already has the prefix is
    // not recognised here: it would be encrypted again and need two reveal() calls.
    if (clear.empty()) return std::string();
    // Dereferenced without a test because, with creation allowed, loadKey() returns a key or
    // throws.
    Key key = *loadKey(true);
    // GCM ciphertext is as long as the clear text. For "abc" the buffer is 12 + 3 + 16 = 31 bytes:
    // nonce at 0, ciphertext at 12, tag at 15.
    std::vector<unsigned char> out(kNonceSize + clear.size() + kTagSize);
    if (RAND_bytes(out.data(), kNonceSize) != 1) throw Error("Não foi possível proteger a senha.");
    CipherCtx c;
    int len = 0;
    // The order matters: the nonce length is set before key and nonce, the prefix is fed with a
    // null output so that it is authenticated but not encrypted, and the tag exists only after the
    // final step.
    bool ok = c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.data(), out.data()) == 1 &&
              EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kPrefix.data()),
                                static_cast<int>(kPrefix.size())) == 1 &&
              EVP_EncryptUpdate(c.ctx, out.data() + kNonceSize, &len,
                                reinterpret_cast<const unsigned char*>(clear.data()),
                                static_cast<int>(clear.size())) == 1 &&
              EVP_EncryptFinal_ex(c.ctx, out.data() + kNonceSize + len, &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize,
                                  out.data() + kNonceSize + clear.size()) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) throw Error("Não foi possível proteger a senha.");
    return std::string(kPrefix) + base64Encode(out.data(), out.size());
}

std::string reveal(std::string_view stored) {
    if (!isProtected(stored)) return std::string(stored);
    auto bytes = base64Decode(stored.substr(kPrefix.size()));
    // 12 + 16 = 28 bytes is the least that can hold nonce and tag; the check also keeps the
    // subtraction below from wrapping.
    if (!bytes || bytes->size() < kNonceSize + kTagSize)
        throw Error("A senha protegida está danificada e não pode ser lida.");
    // No creation here: a new key could not open a value encrypted with the lost one.
    std::optional<Key> key = loadKey(false);
    // loadKey() has released the mutex by now, so keyFile() can take it again for the message.
    if (!key)
        throw Error("A senha protegida não pode ser lida: falta o arquivo de chave desta instalação (" +
                    keyFile() + ").");
    const std::size_t size = bytes->size() - kNonceSize - kTagSize;
    std::string clear(size, '\0');
    unsigned char* tag = bytes->data() + kNonceSize + size;
    CipherCtx c;
    int len = 0;
    // Mirrors the steps of protect(). The expected tag must be set before the final call, which
    // compares it; until that succeeds the decrypted bytes are unverified.
    bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key->data(), bytes->data()) == 1 &&
              EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kPrefix.data()),
                                static_cast<int>(kPrefix.size())) == 1 &&
              EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(clear.data()), &len,
                                bytes->data() + kNonceSize, static_cast<int>(size)) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
              EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(clear.data()) + len, &len) == 1;
    OPENSSL_cleanse(key->data(), key->size());
    // Bytes that failed the tag check are wiped and do not reach the caller.
    if (!ok) {
        OPENSSL_cleanse(clear.data(), clear.size());
        throw Error(
            "A senha protegida não pode ser lida: foi alterada ou protegida com a chave de outra "
            "instalação.");
    }
    return clear;
}

// Takes the cache mutex, which is not recursive, so it must not be called by code that already
// holds it.
std::string keyFile() {
    KeyCache& c = cache();
    std::lock_guard lock(c.mutex);
    return c.configured.empty() ? defaultKeyFile() : c.configured;
}

void setKeyFile(std::string path) {
    KeyCache& c = cache();
    std::lock_guard lock(c.mutex);
    c.configured = std::move(path);
    // Wiped before reset(), which would only mark the optional as empty and leave the bytes in
    // memory.
    if (c.key) OPENSSL_cleanse(c.key->data(), c.key->size());
    c.key.reset();
    c.loadedFrom.clear();
}

}  // namespace zv::secret
