// Postal-code (CEP) lookup over the web: the addresses of a CEP from a
// lookup service that answers in the ViaCEP form (GET <base>/<8 digits>/json/,
// a JSON object with "logradouro", "bairro", "localidade", "uf" and "ibge",
// or {"erro": true} for a CEP that does not exist). One request at a time on
// the caller's thread, bounded in time and size; https only, TLS verified
// (http_send.h).
//
//   zv::TZvCEP cep;                                      // the public service
//   for (const zv::TZvCEPEndereco& e : cep.BuscarPorCEP("87013-010")) ...
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

struct TZvCEPEndereco {
    std::string CEP;              // as the service writes it ("87013-010")
    std::string Tipo_Logradouro;  // street type, when the service gives it apart
    std::string Logradouro;       // street
    std::string Complemento;
    std::string Bairro;
    std::string Municipio;
    std::string UF;
    std::string IBGE_Municipio;  // the municipality's IBGE code, 7 digits
};

class TZvCEP {
public:
    static constexpr const char* kServicoPadrao = "https://viacep.com.br/ws";

    // The service's base address (no trailing slash needed).
    std::string URL = kServicoPadrao;
    // Trusted authorities (PEM) instead of the system's store; tests.
    std::string CABundle;
    // The longest wait for the whole answer, in milliseconds.
    int TimeoutMs = 8000;
    // The largest answer taken (compressed or inflated): an address is a
    // few hundred bytes.
    static constexpr std::size_t kLimiteRespostaCEP = 256u << 10;

    // The addresses of `cep` (its digits; 8 are needed); empty when the
    // service knows no address for it. Throws EZvException with a Portuguese
    // message when the CEP is not 8 digits, the service cannot be reached or
    // answers something else than an address.
    std::vector<TZvCEPEndereco> BuscarPorCEP(std::string_view cep) const;
};

// The addresses of an answer body of the service (the JSON object, or an
// array of them). Throws EZvException for text that is no such answer.
std::vector<TZvCEPEndereco> LerRespostaCEP(std::string_view json);

}  // namespace zv
