// zovar-psp-stand-in: the PIX provider stand-in as a program of its own
// (scripts/psp-stand-in.sh starts, drives and stops it).
//
//   zovar-psp-stand-in serve STATE_DIR
//       serves until SIGTERM or SIGINT; writes into STATE_DIR the authority
//       its certificate chains to (ca.pem), a client certificate the banks'
//       side accepts (cliente.pfx, password in cliente.senha), the control
//       address (controle) and, last, the provider address (url).
//   zovar-psp-stand-in STATE_DIR COMMAND [TXID]
//       pagar|expirar|concluir-sem-pagamento [TXID|ultima], pagar-parcial VALOR/[TXID|ultima],
//       recusar, aceitar, travar, destravar, ilegivel, normal,
//       devolucao-liquidar|pendente|falhar, cobrancas: sends the command to the running
//       stand-in and prints its answer; exit status 0 when it was taken.
// With ZOVAR_PSP_STAND_IN_OWNER set to a process id, "serve" ends when that
// process does (a test that crashes leaves no stand-in behind).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "support/psp_stand_in.h"
#include "support/stand_in_state.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

int serve(const std::string& dir) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // Blocked before the servers' threads start, so that only sigwait sees them.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    standin::PspStandIn psp;
    const standin::Pki& pki = standin::pki();
    if (!standin::writeStateFile(dir + "/ca.pem", pki.caPem) ||
        !standin::writeStateFile(dir + "/cliente.pfx", pki.clientPfx) ||
        !standin::writeStateFile(dir + "/cliente.senha", standin::kPfxPassword) ||
        !standin::writeStateFile(dir + "/controle", psp.controlUrl() + "\n") ||
        !standin::writeStateFile(dir + "/url", psp.url() + "\n")) {
        std::cerr << "Não foi possível escrever em " << dir << "\n";
        return 1;
    }
    std::cout << "Provedor PIX de testes em " << psp.url() << " (controle: " << psp.controlUrl() << ")"
              << std::endl;
    // Started for a test: it ends with the test's process, however that ends.
    std::thread watch;
    if (const char* owner = std::getenv("ZOVAR_PSP_STAND_IN_OWNER")) {
        const pid_t pid = static_cast<pid_t>(std::atol(owner));
        watch = std::thread([pid] {
            while (pid > 0 && ::kill(pid, 0) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ::kill(::getpid(), SIGTERM);
        });
        watch.detach();
    }
    int sig = 0;
    sigwait(&set, &sig);
    return 0;
}

int command(const std::string& dir, const std::string& cmd, const std::string& arg) {
    std::string control = readFile(dir + "/controle");
    const std::size_t colon = control.rfind(':');
    if (colon == std::string::npos) {
        std::cerr << "O provedor de testes não está rodando (" << dir << "/controle não encontrado)\n";
        return 2;
    }
    const int port = std::stoi(control.substr(colon + 1));
    const bool get = cmd == "cobrancas";
    const std::string target = "/" + cmd + (arg.empty() || get ? std::string() : "/" + arg);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::cerr << "O provedor de testes não responde em " << control;
        ::close(fd);
        return 2;
    }
    const std::string request =
        std::string(get ? "GET " : "POST ") + target +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    [[maybe_unused]] auto w = ::write(fd, request.data(), request.size());
    std::string answer;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    const std::size_t body = answer.find("\r\n\r\n");
    std::cout << (body == std::string::npos ? answer : answer.substr(body + 4));
    return answer.rfind("HTTP/1.1 200", 0) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "serve") return serve(argv[2]);
    if (argc >= 3) return command(argv[1], argv[2], argc >= 4 ? argv[3] : "");
    std::cerr << "Uso: zovar-psp-stand-in serve PASTA | zovar-psp-stand-in PASTA COMANDO [TXID]\n";
    return 2;
}
