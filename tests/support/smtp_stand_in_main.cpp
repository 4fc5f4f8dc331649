// zovar-smtp-stand-in: the mail server of the tests on loopback, for trying
// the e-mail of a note by hand: STARTTLS with the test authority's
// certificate (written to PASTA/ca-smtp.pem for the program to trust), a
// user and password when given, every message kept as PASTA/N.eml. The port
// it took is written to PASTA/porta.
//
//   zovar-smtp-stand-in --pasta /tmp/smtp [--porta 2525] [--usuario U --senha S] [--tls]
//
// It runs until it is interrupted (Ctrl+C, SIGTERM).
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/https_stand_in.h"
#include "support/smtp_stand_in.h"

int main(int argc, char** argv) {
    standin::SmtpOptions o;
    std::string pasta = ".";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto valor = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--pasta")
            pasta = valor();
        else if (a == "--porta")
            o.port = std::atoi(valor().c_str());
        else if (a == "--usuario")
            o.user = valor();
        else if (a == "--senha")
            o.password = valor();
        else if (a == "--tls")
            o.implicitTls = true;
        else {
            std::fprintf(
                stderr,
                "uso: zovar-smtp-stand-in --pasta PASTA [--porta N] [--usuario U --senha S] [--tls]\n");
            return 2;
        }
    }
    std::filesystem::create_directories(pasta);
    o.folder = pasta;
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    standin::SmtpStandIn smtp(o);
    std::ofstream(pasta + "/ca-smtp.pem") << standin::pki().caPem;
    std::ofstream(pasta + "/porta") << smtp.port() << "\n";
    std::printf("SMTP de testes em 127.0.0.1:%d\n", smtp.port());
    std::fflush(stdout);
    int sinal = 0;
    sigwait(&stop, &sinal);
    return 0;
}
