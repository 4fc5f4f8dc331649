// A SEFAZ of our own, on loopback: the NF-e/NFC-e 4.00 web services the
// program calls (authorisation, synchronous or by receipt; receipt result;
// service status; protocol consult; events; number voiding), SOAP 1.2 over
// HTTPS that requires the issuer's client certificate. It checks what it is
// sent as the authority does, with code of its own (libxml2 and OpenSSL,
// none of the program's fiscal code):
//   - each request against the published schema of its message;
//   - the note's XML signature (digest of infNFe, RSA-SHA1 over SignedInfo,
//     the signer's certificate issued by an authority it trusts);
//   - the NFC-e QR code's hash with the issuer's CSC;
//   - that the items add up to the totals (products, discount, freight,
//     insurance, other costs, PIS, COFINS, approximate taxes, the note's
//     value) and the payments to the note's value;
//   - the payment group: known payment codes, the card group of a card
//     payment, the description of an "other" payment, change only beside
//     cash; and, when the test says what the sale was paid with
//     (expectPayments), that the codes declare it;
//   - the time within five minutes of its own clock: ahead (703),
//     or behind for a normal NFC-e (704; one issued offline may come later);
//   - a key or a number it already holds (204, 539);
//   - a number range voided before (256);
// and keeps every note it took, so a consult answers what it holds.
//
// What it answers is set by the test (setMode) or, for the standalone
// program (tests/support/sefaz_stand_in_main.cpp), by its control file:
//   authorise  checks pass: authorised (100)
//   receipt    as authorise, but the send is only received (103) and the
//              result comes by receipt
//   deny       checks pass: use denied (301) with a protocol
//   reject     a rejection (code and reason of setRejection) for every note,
//              event and voiding
//   duplicate  the note is taken as authorised but the send answers 204, as
//              when an earlier send got through unseen
//   slow       as authorise, the answers of authorisation, events and
//              voiding held back by the delay (setDelay); the note is taken
//              before the wait
//   down       no answer: every connection closed at once
//   lose       a note sent for authorisation is taken (authorised, as
//              authorise) but the connection is closed before its answer;
//              every other request is closed unanswered (the authority went
//              away right after)
//
// The service table is open: addService("NFeXxx4", handler) adds or replaces
// a service by the name of its SOAP namespace.
//
//   standin::SefazOptions o;
//   o.clientCaPem = cert.caPem;                 // authority of the issuers' certificates
//   o.csc["1"] = "CSC-DE-TESTE-123";
//   standin::SefazStandIn sefaz(o);
//   // service table: ZvNFeServicos.ini with every address at sefaz.url() + "/ws/..."
//   sefaz.setMode(standin::SefazMode::reject);
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/https_stand_in.h"

namespace standin {

enum class SefazMode { authorise, receipt, deny, reject, duplicate, slow, down, lose };

// "autorizar", "recibo", "denegar", "rejeitar", "duplicidade", "lento",
// "fora", "perder" (and the English names) to a mode; none for another text.
std::optional<SefazMode> sefazModeFromName(const std::string& name);
std::string sefazModeName(SefazMode mode);

struct SefazOptions {
    int port = 0;                             // 0: any free port
    std::string schemasDir;                   // the published schemas (PL_009_V4); empty: the source tree's
    std::string clientCaPem;                  // authorities whose certificates it takes (TLS and signatures)
    std::string serverCertPem, serverKeyPem;  // empty: the test authority's loopback certificate
    std::map<std::string, std::string> csc;   // id of the CSC (as a number, "1") -> CSC
};

// A note as the stand-in holds it.
struct SefazNote {
    std::string key;   // 44 digits
    std::string cnpj;  // issuer
    int model = 0, series = 0, number = 0;
    int tpEmis = 0;
    int cStat = 0;  // 100, 301 ..., 101 once cancelled
    std::string xMotivo;
    std::string nProt;
    std::string digVal;
    std::string dhRecbto;
    std::string xml;                  // the signed NFe element as sent
    std::vector<std::string> events;  // procEventoNFe texts
};

// A payment line as a note declares it (detPag): its code and, when the
// note gives one, its term indicator.
struct SefazPayment {
    std::string tPag;    // "01", "05" ...
    std::string indPag;  // "0", "1"; empty: not declared (not checked)
};

// One request and what it got.
struct SefazCall {
    std::string service;  // "NFeAutorizacao4" ...
    int cStat = 0;        // of the note (or of the message when no note)
    std::string xMotivo;
    std::string key;
    std::chrono::steady_clock::time_point received;  // when the request came in
};

class SefazStandIn {
public:
    explicit SefazStandIn(SefazOptions options = {});
    ~SefazStandIn();
    SefazStandIn(const SefazStandIn&) = delete;
    SefazStandIn& operator=(const SefazStandIn&) = delete;

    int port() const;
    std::string url() const;  // "https://127.0.0.1:<port>"
    // The authority of the server's certificate, for the client to trust.
    std::string serverCaPem() const;

    void setMode(SefazMode mode);
    SefazMode mode() const;
    void setDelay(int milliseconds);                    // the "slow" hold
    void setRejection(int cStat, std::string xMotivo);  // the "reject" answer
    void setDenial(int cStat, std::string xMotivo);     // the "deny" answer
    // The "authorise" answer's reason, and a text added to every protocol
    // number it gives from now on (an answer out of the schema's sizes).
    void setAuthorisation(std::string xMotivo, std::string protocolSuffix = {});
    // Its clock (the receipt times it answers and checks) ahead of the
    // machine's by `seconds` (behind when negative).
    void setClockAhead(long long seconds);
    // Besides the mode, the next `count` requests of `service`
    // ("NFeInutilizacao4" ...) are taken and done, and their answers lost:
    // the connection is closed before the answer goes back.
    void loseAnswers(const std::string& service, int count = 1);
    // Besides the mode, every n-th note sent for authorisation is refused
    // with the "reject" answer (0: none).
    void setRejectEvery(int n);
    // What the sale of the next note sent for authorisation was paid with:
    // its payment lines must declare these codes (and term indicators, where
    // given), in this order, or the note is refused (998) as the authority
    // refuses a payment group that does not fit. One list per note, taken in
    // the order set.
    void expectPayments(std::vector<SefazPayment> payments);
    std::size_t pendingPaymentExpectations() const;

    std::vector<SefazNote> notes() const;
    std::optional<SefazNote> note(const std::string& key) const;
    std::vector<SefazCall> calls() const;
    // Calls of one service.
    std::vector<SefazCall> calls(const std::string& service) const;
    // Number ranges voided: "cnpj|model|series|from|to".
    std::vector<std::string> voided() const;

    // A service: gets the request's message (the body of nfeDadosMsg) and
    // returns the answer's message (put into nfeResultMsg), recording what it
    // did in `call`.
    struct Context;
    using Service = std::function<std::string(const std::string& message, SefazCall& call, Context& context)>;
    void addService(const std::string& name, Service service);

    // The SOAP envelope of an answer of `service`.
    static std::string envelope(const std::string& service, const std::string& message);

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

// A SEFAZ service-address table (the ZvNFeServicos.ini form) whose NF-e and
// NFC-e 4.00 services of every state point at `baseUrl` + "/ws/<service>",
// with the states' QR-code and consult addresses kept.
std::string sefazServiceTable(const std::string& builtInTable, const std::string& baseUrl);

}  // namespace standin
