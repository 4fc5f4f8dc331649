// zovar-cep-stand-in: the postal-code lookup stand-in as a program of its
// own (scripts/cep-stand-in.sh starts and stops it).
//
//   zovar-cep-stand-in serve STATE_DIR
//       serves until SIGTERM or SIGINT; writes into STATE_DIR the authority
//       its certificate chains to (ca.pem) and, last, its base address (url).
#include <csignal>
#include <iostream>
#include <string>

#include <pthread.h>

#include "support/cep_stand_in.h"
#include "support/stand_in_state.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "serve") {
        std::cerr << "uso: zovar-cep-stand-in serve PASTA\n";
        return 2;
    }
    const std::string dir = argv[2];
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // Blocked before the server's thread starts, so that only sigwait sees them.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    standin::CepStandIn cep;
    if (!standin::writeStateFile(dir + "/ca.pem", standin::CepStandIn::authorityPem()) ||
        !standin::writeStateFile(dir + "/url", cep.url() + "\n")) {
        std::cerr << "Não foi possível escrever em " << dir << "\n";
        return 1;
    }
    std::cout << "Consulta de CEP de testes em " << cep.url() << std::endl;
    int sig = 0;
    sigwait(&set, &sig);
    return 0;
}
