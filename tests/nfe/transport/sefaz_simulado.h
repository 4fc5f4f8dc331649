// A SEFAZ stand-in for the transmission tests: an HTTPS server on loopback,
// run by a thread of the test with OpenSSL, with a server certificate of its
// own test authority, that asks every client for its certificate and takes
// only certificates of the authority it is given (the test issuer's by
// default). Each request (one per connection) is handed to the test's
// handler, whose answer goes back as it stands; the requests are kept for
// the test to look at.
//
//   SefazSimulado sefaz;
//   sefaz.Tratador = [](const RequisicaoHttp& r) { return RespostaHttp{200, envelope(...)}; };
//   component's table: sefaz.Url("/ws/NFeStatusServico4")
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "certificado_teste.h"

struct RequisicaoHttp {
    std::string metodo;      // "POST"
    std::string caminho;     // "/ws/NFeStatusServico4"
    std::string cabecalhos;  // the header lines as received
    std::string corpo;
    std::string clienteCN;  // common name of the client's certificate
    // The value of a header (name compared without regard to case).
    std::string Cabecalho(const std::string& nome) const;
};

struct RespostaHttp {
    int status = 200;
    std::string corpo;
    std::string tipo = "application/soap+xml; charset=utf-8";
    int atrasoMs = 0;  // waits this long before answering
};

class SefazSimulado {
public:
    struct Opcoes {
        ServidorTlsTeste servidor = servidorPadrao();
        std::string caClientesPem = certificadoPadrao().caPem;
    };

    SefazSimulado();
    explicit SefazSimulado(Opcoes opcoes);
    ~SefazSimulado();
    SefazSimulado(const SefazSimulado&) = delete;
    SefazSimulado& operator=(const SefazSimulado&) = delete;

    int Porta() const { return porta_; }
    std::string Url(const std::string& caminho) const;

    // Set before the first request; called on the server's thread.
    void SetTratador(std::function<RespostaHttp(const RequisicaoHttp&)> t);

    std::vector<RequisicaoHttp> Requisicoes() const;
    // Connections whose TLS handshake failed (e.g. a client without an
    // accepted certificate).
    int FalhasDeHandshake() const { return falhasHandshake_; }

private:
    void servir();
    void atender(int cliente);

    Opcoes opcoes_;
    void* ctx_ = nullptr;  // SSL_CTX
    int escuta_ = -1;
    int porta_ = 0;
    std::atomic<bool> parar_{false};
    std::atomic<int> falhasHandshake_{0};
    mutable std::mutex m_;
    std::function<RespostaHttp(const RequisicaoHttp&)> tratador_;
    std::vector<RequisicaoHttp> requisicoes_;
    std::thread thread_;
};

// A free port of loopback on which nothing listens.
int PortaSemServidor();
