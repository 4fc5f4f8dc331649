// A PIX payment-service provider of our own, over HTTPS on loopback, for the
// tests and the demo: it takes the logins and charges of the two API styles
// the counter uses (the central bank's PIX API, as the banks speak it, and
// the Shipay order API), answers consultations, cancels and refunds, and is
// told from outside to mark a charge paid, expire it, refuse every request
// (as if the token were refused), stall (take requests and never answer) or
// answer what no client can read.
//
// Routes are matched by the end of the path, so a provider's own prefix
// ("/v2", "/api/v1") changes nothing:
//   central bank:  POST */oauth/token, POST|GET */cob, PUT|GET|PATCH */cob/{txid},
//                  GET */pix, GET */pix/{e2eid}, PUT|GET */pix/{e2eid}/devolucao/{id}
//   Shipay:        POST /pdvauth, POST /refresh-token, GET /v1/wallets,
//                  POST /order, GET|DELETE /order/{id}, DELETE /order/{id}/refund
//
// The control side is plain HTTP on a port of its own (so a stalled provider
// still takes orders): POST /pagar/{txid|ultima}, /pagar-parcial/{valor}/...,
// /concluir-sem-pagamento/..., /expirar/..., /recusar,
// /aceitar, /travar, /destravar, /ilegivel, /normal, /repetir-txid (the next
// charge created gets the newest one's txid); GET /cobrancas (JSON)
// and GET / (a page with a button per charge, for the demo).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/https_stand_in.h"

namespace standin {

class PspStandIn {
public:
    enum class Mode { normal, refuse, stall, garble };
    // What becomes of a refund asked for: made after two consultations
    // (settle), kept in process (hold), or not made at the next one (fail).
    enum class RefundMode { settle, hold, fail };

    struct Refund {
        std::string id;
        std::string valor;  // "12.50"
        std::string natureza = "ORIGINAL";
        std::string status;  // EM_PROCESSAMENTO, DEVOLVIDO, NAO_REALIZADO
        int consultas = 0;   // consultations seen since it was asked
    };
    struct Charge {
        std::string txid;     // central bank txid, or the Shipay order id without dashes
        std::string orderId;  // Shipay order id (with dashes); empty for a bank charge
        std::string valor;    // "12.50"
        std::string status;   // ATIVA, CONCLUIDA, REMOVIDA_PELO_USUARIO_RECEBEDOR, REMOVIDA_PELO_PSP
        std::string e2e;      // set when paid
        std::string copiaECola;
        std::string chave;
        std::string devedorNome, devedorDoc;
        long long criacao = 0;  // seconds since the epoch
        int expiracao = 3600;
        long long pagamento = 0;
        std::string pago;  // what the payer paid, when it is not the charge's amount
        std::vector<Refund> devolucoes;
        bool shipay() const { return !orderId.empty(); }
    };

    // Starts both servers. The client certificate is asked for but not
    // required (Shipay presents none, the banks do).
    PspStandIn();
    ~PspStandIn();
    PspStandIn(const PspStandIn&) = delete;
    PspStandIn& operator=(const PspStandIn&) = delete;

    std::string url() const;         // "https://127.0.0.1:<port>"
    std::string controlUrl() const;  // "http://127.0.0.1:<port>"
    int controlPort() const;

    // ---- What the tests and the control side do
    // The charge of that txid, Shipay order id, or "ultima" (the newest);
    // false when there is none.
    bool pay(const std::string& which);
    // Paid with `amount` ("1.00"), short of the charge.
    bool payPart(const std::string& which, const std::string& amount);
    // Answered as concluded but with no payment (no endToEndId, no amount
    // paid): what a provider's faulty answer looks like.
    bool concludeWithoutPayment(const std::string& which);
    void setRefundMode(RefundMode mode);
    bool expire(const std::string& which);
    void setMode(Mode mode);
    Mode mode() const;
    // The next charge created gets the newest charge's txid (and Shipay
    // order id), as a provider that gives one txid twice.
    void repeatNextTxid();
    std::vector<Charge> charges() const;
    // The newest charge's txid; empty when none.
    std::string lastTxid() const;
    // Requests the provider side has taken (control requests not counted).
    std::size_t requestCount() const;

    // The body of GET /cobrancas.
    std::string chargesJson() const;

private:
    Answer provider(const Request& r);
    Answer control(const Request& r);
    Answer bankRoute(const Request& r, const std::vector<std::string>& seg);
    Answer shipayRoute(const Request& r, const std::vector<std::string>& seg);
    Charge* find(const std::string& which);
    Charge& create(const std::string& txid, const std::string& orderId, const std::string& valor,
                   int expiracao, const std::string& chave);
    void age(Charge& c);

    mutable std::mutex mutex_;
    std::vector<Charge> charges_;
    Mode mode_ = Mode::normal;
    RefundMode refundMode_ = RefundMode::settle;
    void settleRefunds(Charge& c);
    std::size_t requests_ = 0;
    int serial_ = 0;
    bool repeatTxid_ = false;
    std::unique_ptr<Server> provider_;
    std::unique_ptr<Server> control_;
};

// The BR Code of a dynamic charge whose payload lies at `location`: the EMV
// items and their CRC16 (CCITT, 0xFFFF), written here without the project's
// own writer so that its reader is checked against an independent payload.
std::string dynamicBrCode(const std::string& location, const std::string& merchantName,
                          const std::string& city);

}  // namespace standin
