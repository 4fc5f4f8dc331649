// zovar-update-stand-in: the publisher's download server on loopback (HTTPS),
// for the demo and for trying "Atualizar sistema" by hand.
//
//   zovar-update-stand-in PASTA ARQUIVO [--resumo-errado|--assinatura-errada|--erro 404|--travar]
//
// Serves ARQUIVO as /zovar, its SHA-256 as /zovar.sha256 and its detached
// Ed25519 signature as /zovar.sig, each at https://127.0.0.1:PORT. Writes
// into PASTA the authority of the server's certificate (ac.pem), the
// publisher's public key (editor.pem) and, last, Atualizacao.ini pointing at
// both (copy it into the station folder). The options serve a wrong digest,
// a wrong signature, an HTTP error for the file, or a file that stops
// halfway. The stations take ARQUIVO only if it carries a newer version than
// theirs (a program built with a higher -DZOVAR_VERSION). It runs until it is interrupted (Ctrl+C, SIGTERM).
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "support/https_stand_in.h"

namespace {

bool writeFile(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
    return static_cast<bool>(f);
}

std::string sha256Hex(const std::string& data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : digest) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

struct Key {
    Key() : key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}
    std::string publicPem() const {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), key.get());
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio.get(), &data);
        return std::string(data, static_cast<std::size_t>(n));
    }
    std::string sign(const std::string& bytes) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        std::string out(64, '\0');
        size_t n = out.size();
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        out.resize(n);
        return out;
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "uso: zovar-update-stand-in PASTA ARQUIVO "
                     "[--resumo-errado|--assinatura-errada|--erro STATUS|--travar]\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "Não foi possível ler %s\n", argv[2]);
        return 1;
    }
    const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool wrongDigest = false, wrongSignature = false, stall = false;
    int status = 200;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--resumo-errado")
            wrongDigest = true;
        else if (a == "--assinatura-errada")
            wrongSignature = true;
        else if (a == "--travar")
            stall = true;
        else if (a == "--erro" && i + 1 < argc)
            status = std::atoi(argv[++i]);
    }

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // the server's thread inherits it
    std::signal(SIGPIPE, SIG_IGN);

    const Key publisher;
    const std::string digest = wrongDigest ? std::string(64, '0') : sha256Hex(program);
    const std::string signature = wrongSignature ? Key().sign(program) : publisher.sign(program);
    standin::Server server;
    server.setHandler([&](const standin::Request& r) {
        standin::Answer a;
        const std::string path = r.path();
        if (path == "/zovar") {
            a.body = program;
            if (status != 200) {
                a.status = status;
                a.reason = "Erro";
                a.body = "erro de teste";
            }
            if (stall) a.stallAfter = static_cast<long>(program.size() / 2);
        } else if (path == "/zovar.sha256") {
            a.body = digest + "  zovar\n";
        } else if (path == "/zovar.sig") {
            a.body = signature;
        } else {
            a.status = 404;
            a.reason = "Not Found";
        }
        std::printf("%s %s -> %d\n", r.method.c_str(), r.target.c_str(), a.status);
        std::fflush(stdout);
        return a;
    });
    const std::string base = server.url();
    std::ostringstream ini;
    ini << "[Atualizacao]\nEndereco=" << base << "/zovar\nChavePublica=" << dir << "/editor.pem\n"
        << "AutoridadesTLS=" << dir << "/ac.pem\n"
        << "; só o resumo, sem a assinatura do editor:\n"
        << "; Resumo=" << base << "/zovar.sha256\n; SomenteResumo=Sim\n";
    if (!writeFile(dir + "/ac.pem", standin::pki().caPem) ||
        !writeFile(dir + "/editor.pem", publisher.publicPem()) ||
        !writeFile(dir + "/Atualizacao.ini", ini.str())) {
        std::fprintf(stderr, "Não foi possível gravar em %s\n", dir.c_str());
        return 1;
    }
    std::printf("Servidor de atualização em %s (configuração em %s/Atualizacao.ini)\n", base.c_str(),
                dir.c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
