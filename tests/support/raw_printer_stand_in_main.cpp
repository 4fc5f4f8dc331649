// The receipt-printer stand-in as a program of its own: listens on a raw
// TCP port on loopback and writes every job it gets into the folder as
// "trabalho-0001.bin" ..., and the port into "porta". Runs until SIGTERM or
// SIGINT.
//
//   zovar-impressora --pasta DIR [--porta N]
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "support/raw_printer_stand_in.h"

namespace {
volatile std::sig_atomic_t parar = 0;
void aoSinal(int) { parar = 1; }
}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGTERM, aoSinal);
    std::signal(SIGINT, aoSinal);
    std::string pasta;
    int porta = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--pasta")
            pasta = argv[i + 1];
        else if (a == "--porta")
            porta = std::stoi(argv[i + 1]);
    }
    if (pasta.empty()) {
        std::cerr << "uso: zovar-impressora --pasta DIR [--porta N]\n";
        return 2;
    }
    try {
        standin::RawPrinter impressora(porta, pasta);
        std::ofstream(pasta + "/porta") << impressora.port() << "\n";
        std::cout << "Impressora de teste em " << impressora.address() << std::endl;
        while (!parar) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } catch (const std::exception& e) {
        std::cerr << "zovar-impressora: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
