// A postal-code lookup service of our own, over HTTPS on loopback, for the
// tests and the demo: it answers GET /ws/<8 digits>/json/ in the form of the
// public service the quick customer registration asks (an address object,
// or {"erro": true} for a CEP it does not know) from a small table of
// addresses; more can be added. It can also be told to answer 500, to
// answer what no client can read, or to answer as a hostile server would:
// a body without end, one byte at a time, or a small gzip body that
// inflates to 64 MB.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "support/https_stand_in.h"

namespace standin {

class CepStandIn {
public:
    enum class Mode { normal, failing, garbled, endless, trickling, gzipBomb };

    struct Address {
        std::string logradouro, complemento, bairro, localidade, uf, ibge;
    };

    // Listens on a free port of 127.0.0.1 with the test authority's certificate.
    CepStandIn();

    // "https://127.0.0.1:<port>/ws": the base address the station file CEP.txt takes.
    std::string url() const;
    // The authority the clients trust (PEM): the station file CEP.pem.
    static const std::string& authorityPem();

    void add(const std::string& cep, const Address& address);
    void setMode(Mode mode);
    std::size_t requests() const { return server_.count(); }

private:
    Answer answer(const Request& request);

    Server server_;
    mutable std::mutex mutex_;
    std::map<std::string, Address> addresses_;
    Mode mode_ = Mode::normal;
};

}  // namespace standin
