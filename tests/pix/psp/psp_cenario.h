// A PIX client component and a provider against an HTTPS stand-in on
// loopback: the stand-in's authority is the only one trusted, the log is
// kept in memory at the highest level, and the answers come from a table
// of "METHOD path" routes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pix/psp/psp_bancos.h"
#include "pix/psp/zv_pixcd.h"
#include "pix/psp/zv_psp.h"
#include "platform/core/base64.h"
#include "support/https_stand_in.h"

namespace psp_teste {

inline constexpr const char* kClientID = "cliente-zovar-123";
inline constexpr const char* kClientSecret = "segredo-do-cliente-987";
inline constexpr const char* kToken = "token-de-acesso-555";
inline constexpr const char* kTxId = "ZovarTxid0000000000000000000001";  // 31 characters
inline constexpr const char* kChave = "12345678000195";                  // a CNPJ key

inline std::string basic(const std::string& credencial) {
    return "Basic " +
           zv::base64Encode(reinterpret_cast<const unsigned char*>(credencial.data()), credencial.size());
}

// The message of the PIX exception the call raises.
inline std::string mensagem(const std::function<void()>& f) {
    try {
        f();
    } catch (const zv::EZvPixException& e) {
        return e.what();
    }
    return "(sem exceção)";
}

inline standin::Answer json(int status, std::string body, std::string reason = {}) {
    standin::Answer a;
    a.status = status;
    a.reason = reason.empty() ? (status == 200 ? "OK" : status == 201 ? "Created" : "Erro") : reason;
    a.headers = {"Content-Type: application/json"};
    a.body = std::move(body);
    return a;
}

inline standin::Answer tokenOk(const std::string& token = kToken, int expiresIn = 3600) {
    return json(200, "{\"access_token\":\"" + token + "\",\"token_type\":\"Bearer\",\"expires_in\":" +
                         std::to_string(expiresIn) + ",\"refresh_token\":\"refresh-secreto-777\"}");
}

// An immediate charge as a provider answers it.
inline std::string cobGerada(const std::string& txid = kTxId,
                             const std::string& nomeCopiaECola = "pixCopiaECola") {
    return "{\"calendario\":{\"criacao\":\"2024-03-01T08:00:00.000Z\",\"expiracao\":3600},\"txid\":\"" +
           txid +
           "\",\"revisao\":0,\"location\":\"pix.exemplo.com.br/qr/v2/abc\",\"status\":\"ATIVA\","
           "\"valor\":{\"original\":\"12.34\"},\"chave\":\"" +
           std::string(kChave) + "\",\"" + nomeCopiaECola + "\":\"00020101021226850014br.gov.bcb.pix\"}";
}

class Cenario : public ::testing::Test {
protected:
    Cenario() {
        pixcd.SetNivelLog(4);
        pixcd.SetTimeOut(5000);
        pixcd.QuandoGravarLog = [this](const std::string& linha, bool& tratado) {
            log.push_back(linha);
            tratado = true;
        };
        server.setHandler([this](const standin::Request& r) { return responder(r); });
    }

    // The route of the request, else 404 with a problem.
    standin::Answer responder(const standin::Request& r) {
        const auto it = rotas.find(r.method + " " + r.path());
        if (it != rotas.end()) return it->second;
        return json(
            404,
            "{\"title\":\"Não encontrado\",\"status\":404,\"detail\":\"" + r.method + " " + r.path() + "\"}",
            "Not Found");
    }

    // Trusts the stand-in, binds the provider and sets its credentials.
    void ligar(zv::TZvPSP& psp) {
        psp.Http().CABundle = standin::pki().caPem;
        psp.SetZvPixCD(&pixcd);
        psp.SetClientID(kClientID);
        psp.SetClientSecret(kClientSecret);
    }

    std::string logTexto() const {
        std::string t;
        for (const std::string& l : log) t += l + "\n";
        return t;
    }

    // The requests of that "METHOD path".
    std::vector<standin::Request> pedidos(const std::string& rota) const {
        std::vector<standin::Request> out;
        for (const standin::Request& r : server.requests())
            if (r.method + " " + r.path() == rota) out.push_back(r);
        return out;
    }

    // Nothing secret may reach the log in clear.
    void esperarLogSemSegredos(const std::vector<std::string>& extras = {}) const {
        const std::string t = logTexto();
        for (const std::string& s : std::vector<std::string>{kClientSecret, kToken, "refresh-secreto-777"})
            EXPECT_EQ(t.find(s), std::string::npos) << s;
        for (const std::string& s : extras) EXPECT_EQ(t.find(s), std::string::npos) << s;
    }

    standin::Server server;
    std::map<std::string, standin::Answer> rotas;
    zv::TZvPixCD pixcd;
    std::vector<std::string> log;
};

}  // namespace psp_teste
