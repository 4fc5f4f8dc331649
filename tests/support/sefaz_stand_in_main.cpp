// The SEFAZ stand-in as a program of its own, for the demo and for trying
// the program by hand (scripts/sefaz-stand-in.sh starts and stops it):
//
//   zovar-sefaz --pasta DIR [--porta N] [--ca-clientes FILE] [--csc ID=CSC]...
//               [--certificado FILE --chave FILE] [--esquemas DIR]
//
// In DIR it writes "porta" (the port it listens on), "ca-sefaz.pem" (the
// authority of its certificate, for the station to trust) and
// "ZvNFeServicos.ini" (the service-address table pointing at it); it reads
// "modo" there twice a second: its first word is the mode ("autorizar",
// "recibo", "denegar", "rejeitar", "duplicidade", "lento", "fora",
// "perder"), the
// second, when given, the delay of "lento" in milliseconds. It runs until
// SIGTERM or SIGINT.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "nfe/transport/servicos_sefaz.h"
#include "support/sefaz_stand_in.h"

namespace {

volatile std::sig_atomic_t parar = 0;
void aoSinal(int) { parar = 1; }

std::string lerArquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    if (!f) throw std::runtime_error("Não foi possível ler " + caminho);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void gravar(const std::string& caminho, const std::string& texto) {
    const std::string temp = caminho + ".tmp";
    std::ofstream(temp, std::ios::binary) << texto;
    std::rename(temp.c_str(), caminho.c_str());
}

int uso() {
    std::cerr << "uso: zovar-sefaz --pasta DIR [--porta N] [--ca-clientes ARQ] [--csc ID=CSC]... "
                 "[--certificado ARQ --chave ARQ] [--esquemas DIR]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, aoSinal);
    std::signal(SIGINT, aoSinal);
    standin::SefazOptions o;
    std::string pasta;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            if (i + 1 >= argc) return uso();
            const std::string v = argv[++i];
            if (a == "--pasta")
                pasta = v;
            else if (a == "--porta")
                o.port = std::stoi(v);
            else if (a == "--ca-clientes")
                o.clientCaPem = lerArquivo(v);
            else if (a == "--certificado")
                o.serverCertPem = lerArquivo(v);
            else if (a == "--chave")
                o.serverKeyPem = lerArquivo(v);
            else if (a == "--esquemas")
                o.schemasDir = v;
            else if (a == "--csc" && v.find('=') != std::string::npos)
                o.csc[v.substr(0, v.find('='))] = v.substr(v.find('=') + 1);
            else
                return uso();
        }
        if (pasta.empty()) return uso();
        standin::SefazStandIn sefaz(o);
        if (!sefaz.serverCaPem().empty()) gravar(pasta + "/ca-sefaz.pem", sefaz.serverCaPem());
        gravar(pasta + "/ZvNFeServicos.ini",
               standin::sefazServiceTable(zv::TabelaServicosSefaz(), sefaz.url()));
        gravar(pasta + "/porta", std::to_string(sefaz.port()) + "\n");
        std::cout << "SEFAZ de teste em " << sefaz.url() << std::endl;
        std::string ultimo;
        while (!parar) {
            std::ifstream f(pasta + "/modo");
            std::string linha;
            if (f && std::getline(f, linha) && linha != ultimo) {
                std::istringstream in(linha);
                std::string nome;
                int atraso = 0;
                in >> nome >> atraso;
                if (auto m = standin::sefazModeFromName(nome)) {
                    sefaz.setMode(*m);
                    if (atraso > 0) sefaz.setDelay(atraso);
                    std::cout << "modo: " << standin::sefazModeName(*m) << std::endl;
                } else {
                    std::cerr << "modo desconhecido: " << nome << std::endl;
                }
                ultimo = linha;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    } catch (const std::exception& e) {
        std::cerr << "zovar-sefaz: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
