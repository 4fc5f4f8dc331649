/*
 * Plays a PIX payment provider in memory, so that a program can create, query, cancel and refund
 * charges without a real bank. One server answers the program in two dialects, a bank PIX API and
 * a wallet order API, chosen by the request path. A second server without TLS steers the first: it
 * marks charges paid or expired and sets how requests and refunds turn out. Both work on the same
 * list of charges, guarded by one mutex. The public methods and the provider routes take that
 * lock, while the private helpers that find, create, age or settle expect it to be held already.
 */
#include "support/psp_stand_in.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <random>
#include <sstream>

namespace standin {

namespace {

using nlohmann::json;

// Eight digits, a width the end-to-end and return ids built below count on to reach 32 characters.
constexpr const char* kIspb = "12345678";
constexpr const char* kMerchant = "LOJA DEMONSTRACAO";
constexpr const char* kCity = "SAO PAULO";

long long now() { return static_cast<long long>(std::time(nullptr)); }

// Times are whole seconds, so the milliseconds are a fixed ".000". gmtime_r fills a local struct,
// which keeps calls from different server threads apart.
std::string isoUtc(long long t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return buf;
}

// The generator is seeded once per process, so ids differ from one run to the next. The alphabet
// must not be empty: a.size() - 1 would wrap round to a huge index.
std::string randomText(std::size_t n, const char* alphabet) {
    static std::mt19937_64 rng{std::random_device{}()};
    const std::string a(alphabet);
    std::uniform_int_distribution<std::size_t> d(0, a.size() - 1);
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += a[d(rng)];
    return s;
}

std::string alnum(std::size_t n) {
    return randomText(n, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
}

// Has the 8-4-4-4-12 shape of a UUID, but each digit is random, the version and variant ones too.
// Without its dashes it is 32 characters long, which is what serves as the txid of a wallet order.
std::string uuid() {
    const std::string h = randomText(32, "0123456789abcdef");
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
           h.substr(20);
}

std::string semTracos(std::string s) {
    std::string out;
    for (char c : s)
        if (c != '-') out += c;
    return out;
}

// Empty pieces are dropped, so "/order//x/" gives {"order", "x"} and "/" gives an empty list,
// which control() takes as the request for its page.
std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : path) {
        if (c == '/') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// A JSON amount ("12.5", 12.5) as the text the bank API writes ("12.50").
std::string amountText(const json& v) {
    // Stays 0 for a value that is neither number nor text, so such an amount comes out as "0.00"
    // instead of throwing.
    double d = 0;
    if (v.is_number())
        d = v.get<double>();
    else if (v.is_string())
        d = std::strtod(v.get<std::string>().c_str(), nullptr);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.2f", d);
    return buf;
}

double amountNumber(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

Answer jsonAnswer(int status, const json& body) {
    Answer a;
    a.status = status;
    a.reason = status == 200   ? "OK"
               : status == 201 ? "Created"
               : status == 401 ? "Unauthorized"
               : status == 404 ? "Not Found"
                               : "Bad Request";
    a.headers = {"Content-Type: application/json"};
    a.body = body.dump();
    return a;
}

// The error body of the bank dialect; shipayError() below is its counterpart for the wallet
// dialect, and a route has to answer in the form its client parses.
Answer problem(int status, const std::string& title, const std::string& detail) {
    return jsonAnswer(status, json{{"type", "https://pix.bcb.gov.br/api/v2/error/" + title},
                                   {"title", title},
                                   {"status", status},
                                   {"detail", detail}});
}

Answer shipayError(int status, const std::string& message) {
    return jsonAnswer(status, json{{"code", status}, {"message", message}});
}

// One field of the payment code: id, two-digit length, value, so tlv("00", "01") gives "000201".
// The length counts bytes, not characters, and has room for two digits only, so a value must not
// exceed 99 bytes.
std::string tlv(const std::string& id, const std::string& value) {
    char len[3];
    std::snprintf(len, sizeof len, "%02zu", value.size());
    return id + len + value;
}

// CRC-16 with polynomial 0x1021, start value 0xFFFF, highest bit first and no final inversion;
// "123456789" gives 29B1. The masks are needed because unsigned is wider than 16 bits and the
// shifted-out bits would otherwise stay.
unsigned crc16(const std::string& s) {
    unsigned crc = 0xFFFF;
    for (unsigned char c : s) {
        crc ^= static_cast<unsigned>(c) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    return crc;
}

// Translates the bank status, the only one stored, into the wallet dialect. Whatever is not
// pending, expired or cancelled counts as paid, and then the last refund decides, so a new attempt
// after a failed one shows as "refund_pending" again.
const char* shipayStatus(const PspStandIn::Charge& c) {
    if (c.status == "ATIVA") return "pending";
    if (c.status == "REMOVIDA_PELO_PSP") return "expired";
    if (c.status == "REMOVIDA_PELO_USUARIO_RECEBEDOR") return "cancelled";
    // A refund not made leaves the order paid.
    if (!c.devolucoes.empty() && c.devolucoes.back().status == "DEVOLVIDO") return "refunded";
    if (!c.devolucoes.empty() && c.devolucoes.back().status == "EM_PROCESSAMENTO") return "refund_pending";
    return "approved";
}

// The caller chooses the time: the answer to a new refund passes the current one, later reads pass
// the payment time of the charge. Request and settlement share that single value.
json refundJson(const PspStandIn::Refund& d, long long quando) {
    // The return id is "D", 8 digits, 12 zeros and up to 11 characters of the refund id: 1 + 8 +
    // 12 + 11 = 32. A shorter refund id gives a shorter return id, with no padding.
    json j{{"id", d.id},
           {"rtrId", "D" + std::string(kIspb) + "000000000000" +
                         d.id.substr(0, std::min<std::size_t>(11, d.id.size()))},
           {"valor", d.valor},
           {"natureza", d.natureza},
           {"horario", {{"solicitacao", isoUtc(quando)}}},
           {"status", d.status}};
    if (d.status == "DEVOLVIDO") j["horario"]["liquidacao"] = isoUtc(quando);
    return j;
}

// An empty `pago` means the charge was paid in full, so the amount falls back to that of the
// charge; payPart() is what fills it. The refunds are left out altogether when there are none.
json pixJson(const PspStandIn::Charge& c) {
    json p{{"endToEndId", c.e2e},
           {"txid", c.txid},
           {"valor", c.pago.empty() ? c.valor : c.pago},
           {"chave", c.chave},
           {"horario", isoUtc(c.pagamento)},
           {"infoPagador", "Pagamento de teste"}};
    json ds = json::array();
    for (const auto& d : c.devolucoes) ds.push_back(refundJson(d, c.pagamento));
    if (!ds.empty()) p["devolucoes"] = ds;
    return p;
}

// `complete` is true for reads and false for the answers to creating or changing a charge, which
// leave out the payment even if there is one.
json bankCharge(const PspStandIn::Charge& c, const std::string& host, bool complete) {
    const std::string location = host + "/qr/v2/" + c.txid;
    json j{{"calendario", {{"criacao", isoUtc(c.criacao)}, {"expiracao", c.expiracao}}},
           {"txid", c.txid},
           {"revisao", 0},
           {"loc", {{"id", 1}, {"location", location}, {"tipoCob", "cob"}, {"criacao", isoUtc(c.criacao)}}},
           {"location", location},
           {"status", c.status},
           {"valor", {{"original", c.valor}}},
           {"chave", c.chave},
           {"pixCopiaECola", c.copiaECola}};
    if (!c.devedorNome.empty()) {
        j["devedor"] = {{"nome", c.devedorNome}};
        // Told apart by length: a CPF has 11 digits and a CNPJ 14, so the document is expected
        // without punctuation.
        j["devedor"][c.devedorDoc.size() > 11 ? "cnpj" : "cpf"] = c.devedorDoc;
    }
    // The end-to-end id is the mark of a real payment, not the status: a charge concluded without
    // payment is "CONCLUIDA" and still has no "pix" entry.
    if (complete && !c.e2e.empty()) j["pix"] = json::array({pixJson(c)});
    return j;
}

// Unlike the bank dialect, this one writes amounts as JSON numbers, and gives the expiration as a
// moment (creation plus duration) instead of a number of seconds.
json shipayOrder(const PspStandIn::Charge& c) {
    json j{{"order_id", c.orderId},
           {"status", shipayStatus(c)},
           {"wallet", "pix"},
           {"pix_psp", "Provedor de Testes Zovar"},
           {"total_order", amountNumber(c.valor)},
           {"created_at", isoUtc(c.criacao)},
           {"expiration_date", isoUtc(c.criacao + c.expiracao)}};
    if (!c.e2e.empty()) {
        j["paid_amount"] = amountNumber(c.pago.empty() ? c.valor : c.pago);
        j["wallet_payment_id"] = c.e2e;
        j["payment_date"] = isoUtc(c.pagamento);
    }
    return j;
}

// The bearer token of a request ("" when none).
std::string bearer(const Request& r) {
    // rfind with position 0 tests the prefix only, case included. "Bearer " with nothing after it
    // also yields "", so callers treat it like a missing header.
    const std::string a = r.header("Authorization");
    const std::string p = "Bearer ";
    return a.rfind(p, 0) == 0 ? a.substr(p.size()) : std::string();
}

}  // namespace

// Field 26 nests two fields of its own: 18 bytes for the "br.gov.bcb.pix" one and 4 before the
// location. With the 99-byte limit of tlv() this leaves 77 for the location; a host and port of 15
// characters, "/qr/v2/" and a 32-character txid take 54.
std::string dynamicBrCode(const std::string& location, const std::string& merchantName,
                          const std::string& city) {
    std::string s = tlv("00", "01") + tlv("01", "12") +
                    tlv("26", tlv("00", "br.gov.bcb.pix") + tlv("25", location)) + tlv("52", "0000") +
                    tlv("53", "986") + tlv("58", "BR") + tlv("59", merchantName) + tlv("60", city) +
                    tlv("62", tlv("05", "***")) + "6304";
    // The checksum covers the whole text including its own id and length, "6304", which is why
    // those are appended before crc16() runs. It must be four uppercase hex digits, padded with
    // zeros, to match that length of 04.
    char crc[5];
    std::snprintf(crc, sizeof crc, "%04X", crc16(s));
    return s + crc;
}

PspStandIn::PspStandIn() {
    provider_ = std::make_unique<Server>();
    // The control server takes plain HTTP and asks for no client certificate, so a browser or a
    // simple command can drive it. controlPort() tells which port it is on.
    control_ = std::make_unique<Server>(Options{.tls = false, .requireClientCert = false, .cert = ServerCert::good, .port = 0, .certPem = {}, .keyPem = {}});
    // Both handlers hold `this` and run on the threads of the servers, so the object must stay at
    // the same address for as long as the servers exist.
    provider_->setHandler([this](const Request& r) { return provider(r); });
    control_->setHandler([this](const Request& r) { return control(r); });
}

PspStandIn::~PspStandIn() {
    // The servers go first: their threads call back into this object.
    provider_.reset();
    control_.reset();
}

std::string PspStandIn::url() const { return provider_->url(); }
std::string PspStandIn::controlUrl() const { return control_->url(); }
int PspStandIn::controlPort() const { return control_->port(); }

void PspStandIn::setMode(Mode mode) {
    std::lock_guard<std::mutex> l(mutex_);
    mode_ = mode;
}

PspStandIn::Mode PspStandIn::mode() const {
    std::lock_guard<std::mutex> l(mutex_);
    return mode_;
}

// Hands out a copy taken under the lock, so the caller can walk it while requests go on changing
// the charges.
std::vector<PspStandIn::Charge> PspStandIn::charges() const {
    std::lock_guard<std::mutex> l(mutex_);
    return charges_;
}

std::string PspStandIn::lastTxid() const {
    std::lock_guard<std::mutex> l(mutex_);
    return charges_.empty() ? std::string() : charges_.back().txid;
}

// Counts every request to the provider server, also those stalled, garbled or refused by the mode.
// Control requests do not count.
std::size_t PspStandIn::requestCount() const {
    std::lock_guard<std::mutex> l(mutex_);
    return requests_;
}

// The caller holds the mutex. The pointer leads into the vector, so it must not be kept past the
// lock or past a create(), which may move the charges. An empty name or "ultima" means the newest
// charge; otherwise the oldest match wins, which matters when a txid was repeated on purpose.
// Since `which` is not empty in the loop, the blank ids of unpaid charges cannot match.
PspStandIn::Charge* PspStandIn::find(const std::string& which) {
    if (charges_.empty()) return nullptr;
    if (which.empty() || which == "ultima") return &charges_.back();
    for (Charge& c : charges_)
        if (c.txid == which || c.orderId == which || semTracos(c.orderId) == which || c.e2e == which)
            return &c;
    return nullptr;
}

// The caller holds the mutex, and the reference returned is good only until the next create(). The
// order id is empty for charges of the bank dialect.
PspStandIn::Charge& PspStandIn::create(const std::string& txid, const std::string& orderId,
                                       const std::string& valor, int expiracao, const std::string& chave) {
    Charge c;
    c.txid = txid;
    c.orderId = orderId;
    // Works once: the new charge takes the ids of the previous one, then the flag clears. With no
    // earlier charge to copy, the flag stays set for a later call.
    if (repeatTxid_ && !charges_.empty()) {
        c.txid = charges_.back().txid;
        c.orderId = charges_.back().orderId;
        repeatTxid_ = false;
    }
    c.valor = valor;
    c.status = "ATIVA";
    c.chave = chave;
    c.criacao = now();
    // Zero or a negative duration becomes one hour.
    c.expiracao = expiracao > 0 ? expiracao : 3600;
    const std::string host = url().substr(std::string("https://").size());
    // Built only after the ids are final, because the location inside the code carries the txid,
    // which the repeat above may have replaced.
    c.copiaECola = dynamicBrCode(host + "/qr/v2/" + c.txid, kMerchant, kCity);
    charges_.push_back(c);
    return charges_.back();
}

// A charge past its expiration is removed by the provider.
void PspStandIn::age(Charge& c) {
    // No timer runs; the provider routes call this when they look a charge up. The last second
    // still counts as valid: created at 1000 with 3600 seconds, it is active at 4600 and removed
    // at 4601.
    if (c.status == "ATIVA" && now() > c.criacao + c.expiracao) c.status = "REMOVIDA_PELO_PSP";
}

void PspStandIn::repeatNextTxid() {
    std::lock_guard<std::mutex> l(mutex_);
    repeatTxid_ = true;
}

// Only an active charge can be paid, so a second call for the same one returns false and its
// end-to-end id never changes.
bool PspStandIn::pay(const std::string& which) {
    std::lock_guard<std::mutex> l(mutex_);
    Charge* c = find(which);
    if (!c || c->status != "ATIVA") return false;
    c->status = "CONCLUIDA";
    ++serial_;
    char seq[16];
    // The serial number keeps ids apart within the same minute, since the time stamp has no
    // seconds. The full id is "E", 8 digits, 12 of date and time and 11 of serial, 32 in all; the
    // first payment ends in 00000000001.
    std::snprintf(seq, sizeof seq, "%011d", serial_);
    std::time_t tt = static_cast<std::time_t>(now());
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M", &tm);
    c->e2e = std::string("E") + kIspb + stamp + seq;
    c->pagamento = now();
    return true;
}

bool PspStandIn::payPart(const std::string& which, const std::string& amount) {
    // pay() must run before the lock is taken here: it locks the same std::mutex, which a thread
    // cannot lock twice.
    if (!pay(which)) return false;
    std::lock_guard<std::mutex> l(mutex_);
    Charge* c = find(which);
    // Stored as given, without going through amountText(), and repeated as is in the bank answers,
    // so the caller should write it with two decimals, like "5.00".
    if (c) c->pago = amount;
    return c != nullptr;
}

// Leaves the end-to-end id empty, so the bank dialect shows a concluded charge with no payment and
// the wallet dialect an "approved" order with no paid amount. This lets a test check that the
// program does not rely on the status alone.
bool PspStandIn::concludeWithoutPayment(const std::string& which) {
    std::lock_guard<std::mutex> l(mutex_);
    Charge* c = find(which);
    if (!c || c->status != "ATIVA") return false;
    c->status = "CONCLUIDA";
    return true;
}

// Also governs refunds already pending, from their next look on. Those settled or failed keep
// their state.
void PspStandIn::setRefundMode(RefundMode mode) {
    std::lock_guard<std::mutex> l(mutex_);
    refundMode_ = mode;
}

// The caller holds the mutex. Refunds move when a provider request reaches their charge, not with
// time: in settle mode one is returned once its count of looks gets to 2, in fail mode at the next
// look, and in hold mode it stays pending. The count also grows while held, so after a switch to
// settle a refund looked at before is returned at the next request.
void PspStandIn::settleRefunds(Charge& c) {
    for (Refund& d : c.devolucoes) {
        if (d.status != "EM_PROCESSAMENTO") continue;
        ++d.consultas;
        if (refundMode_ == RefundMode::settle && d.consultas >= 2) d.status = "DEVOLVIDO";
        if (refundMode_ == RefundMode::fail) d.status = "NAO_REALIZADO";
    }
}

bool PspStandIn::expire(const std::string& which) {
    std::lock_guard<std::mutex> l(mutex_);
    Charge* c = find(which);
    if (!c || c->status != "ATIVA") return false;
    c->status = "REMOVIDA_PELO_PSP";
    return true;
}

std::string PspStandIn::chargesJson() const {
    std::lock_guard<std::mutex> l(mutex_);
    json list = json::array();
    for (const Charge& c : charges_) {
        json d = json::array();
        for (const Refund& r : c.devolucoes) d.push_back({{"id", r.id}, {"status", r.status}});
        list.push_back({{"txid", c.txid},
                        {"order_id", c.orderId},
                        {"valor", c.valor},
                        {"status", c.status},
                        {"endToEndId", c.e2e},
                        {"pixCopiaECola", c.copiaECola},
                        {"devolucoes", d}});
    }
    // Indexed by the numeric value of Mode, so the texts must stay in the order of the enum; a new
    // mode needs its text here.
    const char* modes[] = {"normal", "recusar", "travar", "ilegivel"};
    return json{{"modo", modes[static_cast<int>(mode_)]}, {"cobrancas", list}}.dump(1) + "\n";
}

// ---- Provider side -------------------------------------------------------

Answer PspStandIn::provider(const Request& r) {
    Mode mode;
    {
        // The lock covers only the counter and a copy of the mode. It must be released before the
        // routes run, because they lock the same mutex themselves.
        std::lock_guard<std::mutex> l(mutex_);
        ++requests_;
        mode = mode_;
    }
    // Stalling and garbling come before the path is examined, so they hit both dialects alike,
    // token requests included.
    if (mode == Mode::stall) {
        Answer a;
        a.silent = true;
        return a;
    }
    if (mode == Mode::garble) {
        Answer a;
        a.headers = {"Content-Type: text/html"};
        a.body = "<html><body>Servi\xc3\xa7o em manuten\xc3\xa7\xc3\xa3o</body></html>";
        return a;
    }
    const std::string path = r.path();
    // Only the paths listed here belong to the wallet dialect; any other goes to the bank routes.
    // A new wallet route outside these prefixes has to be added here too.
    const bool shipay = path == "/pdvauth" || path == "/refresh-token" || path.rfind("/v1/wallets", 0) == 0 ||
                        path == "/order" || path.rfind("/order/", 0) == 0;
    if (mode == Mode::refuse)
        return shipay ? shipayError(401, "Token recusado") : problem(401, "NaoAutorizado", "Token recusado");
    // Parsing a body, or reading a required field with at(), throws when the input is bad. Caught
    // here, that becomes a 400 answer, and any lock held by the route is released on the way.
    try {
        const std::vector<std::string> seg = segments(path);
        return shipay ? shipayRoute(r, seg) : bankRoute(r, seg);
    } catch (const std::exception& e) {
        return problem(400, "RequisicaoInvalida", e.what());
    }
}

Answer PspStandIn::bankRoute(const Request& r, const std::vector<std::string>& seg) {
    const std::size_t n = seg.size();
    // Compared from the end, so any base path before "oauth/token" will do. This comes before the
    // bearer check because the client has no token yet.
    if (n >= 2 && seg[n - 2] == "oauth" && seg[n - 1] == "token" && r.method == "POST") {
        if (r.header("Authorization").rfind("Basic ", 0) != 0)
            return problem(401, "NaoAutorizado", "Credenciais do cliente ausentes");
        return jsonAnswer(200, json{{"access_token", "bnk-" + alnum(24)},
                                    {"token_type", "Bearer"},
                                    {"expires_in", 3600},
                                    {"scope", "cob.write cob.read pix.write pix.read"}});
    }
    if (bearer(r).empty()) return problem(401, "NaoAutorizado", "Token ausente");
    if (!r.clientCertificate) return problem(401, "NaoAutorizado", "Certificado do cliente ausente");
    const std::string host = url().substr(std::string("https://").size());

    // Position of the resource name ("cob" or "pix") nearest to the end.
    std::size_t at = n;
    // Searching from the end lets the base path contain these words: for /pix/api/v2/cob/abc the
    // match is "cob" at index 3 and `rest` is {"abc"}. The test with i-- stops after index 0
    // without wrapping the unsigned counter.
    for (std::size_t i = n; i-- > 0;)
        if (seg[i] == "cob" || seg[i] == "pix") {
            at = i;
            break;
        }
    if (at == n) return problem(404, "NaoEncontrado", r.method + " " + r.path());
    const std::vector<std::string> rest(seg.begin() + static_cast<long>(at) + 1, seg.end());

    // Held until the answer is built, since find(), create(), age() and settleRefunds() below need
    // it and the charges they return are used directly.
    std::lock_guard<std::mutex> l(mutex_);
    if (rest.empty() && r.method == "GET") {
        // The lists: every charge, or every payment received.
        json list = json::array();
        for (Charge& c : charges_) {
            // Wallet orders share the vector but stay out of the bank lists, as they do in the
            // single lookup further down.
            if (c.shipay()) continue;
            age(c);
            if (seg[at] == "cob")
                list.push_back(bankCharge(c, host, true));
            else if (!c.e2e.empty())
                list.push_back(pixJson(c));
        }
        // The period asked for is echoed, not applied: the list holds all the bank charges or
        // payments and is always declared as a single page.
        const json params{{"inicio", r.queryValue("inicio")},
                          {"fim", r.queryValue("fim")},
                          {"paginacao",
                           {{"paginaAtual", 0},
                            {"itensPorPagina", 100},
                            {"quantidadeDePaginas", 1},
                            {"quantidadeTotalDeItens", list.size()}}}};
        return jsonAnswer(200, json{{"parametros", params}, {seg[at] == "cob" ? "cobs" : "pix", list}});
    }
    if (seg[at] == "cob") {
        if (rest.empty() && r.method == "POST") {
            const json body = json::parse(r.body);
            // The arguments are read before create() runs, so a body without valor.original throws
            // and leaves no charge behind.
            Charge& c = create(alnum(32), {}, amountText(body.at("valor").at("original")),
                               body.value("calendario", json::object()).value("expiracao", 3600),
                               body.value("chave", ""));
            if (body.contains("devedor")) {
                c.devedorNome = body["devedor"].value("nome", "");
                c.devedorDoc = body["devedor"].value("cpf", body["devedor"].value("cnpj", ""));
            }
            return jsonAnswer(201, bankCharge(c, host, false));
        }
        if (rest.size() != 1) return problem(404, "NaoEncontrado", r.method + " " + r.path());
        const std::string& txid = rest[0];
        if (r.method == "PUT") {
            // The client picks the txid with PUT, so one already in use is refused instead of
            // replacing the earlier charge.
            if (find(txid)) return problem(400, "CobrancaJaExiste", "txid já usado");
            const json body = json::parse(r.body);
            Charge& c = create(txid, {}, amountText(body.at("valor").at("original")),
                               body.value("calendario", json::object()).value("expiracao", 3600),
                               body.value("chave", ""));
            return jsonAnswer(201, bankCharge(c, host, false));
        }
        Charge* c = find(txid);
        if (!c || c->shipay()) return problem(404, "CobrancaNaoEncontrada", "txid " + txid);
        age(*c);
        if (r.method == "GET") return jsonAnswer(200, bankCharge(*c, host, true));
        if (r.method == "PATCH") {
            const json body = json::parse(r.body);
            // Cancelling is the only change made. A body with another status, or none, is answered
            // with the charge as it stands.
            if (body.value("status", "") == "REMOVIDA_PELO_USUARIO_RECEBEDOR") {
                if (c->status != "ATIVA")
                    return problem(400, "CobrancaNaoAtiva", "A cobrança não está ativa: " + c->status);
                c->status = "REMOVIDA_PELO_USUARIO_RECEBEDOR";
            }
            return jsonAnswer(200, bankCharge(*c, host, false));
        }
        return problem(405, "MetodoNaoPermitido", r.method);
    }
    // /pix/{e2eid}[/devolucao/{id}]
    if (rest.empty()) return problem(404, "NaoEncontrado", r.path());
    // Matches the end-to-end id alone. find() would also accept a txid or "ultima", which are not
    // valid in this path.
    Charge* c = nullptr;
    for (Charge& x : charges_)
        if (!x.e2e.empty() && x.e2e == rest[0]) c = &x;
    if (!c) return problem(404, "PixNaoEncontrado", "e2eid " + rest[0]);
    // Runs for each request on this payment, so asking for the payment, asking for a refund or
    // sending a new one all count as a look at the pending refunds.
    settleRefunds(*c);
    if (rest.size() == 1 && r.method == "GET") return jsonAnswer(200, pixJson(*c));
    if (rest.size() == 3 && rest[1] == "devolucao") {
        if (r.method == "PUT") {
            for (const Refund& d : c->devolucoes)
                if (d.id == rest[2]) return problem(400, "DevolucaoJaExiste", "id " + rest[2]);
            const json body = json::parse(r.body);
            Refund d;
            d.id = rest[2];
            d.valor = amountText(body.at("valor"));
            d.natureza = body.value("natureza", "ORIGINAL");
            // The margin absorbs the rounding of doubles and is well below a cent: for a charge of
            // "10.00", "10.00" passes and "10.01" is refused.
            if (amountNumber(d.valor) > amountNumber(c->valor) + 0.001)
                return problem(400, "ValorInvalido", "Valor acima do pago");
            d.status = "EM_PROCESSAMENTO";
            c->devolucoes.push_back(d);
            return jsonAnswer(201, refundJson(d, now()));
        }
        if (r.method == "GET")
            for (const Refund& d : c->devolucoes)
                if (d.id == rest[2]) return jsonAnswer(200, refundJson(d, c->pagamento));
        return problem(404, "DevolucaoNaoEncontrada", "id " + rest[2]);
    }
    return problem(404, "NaoEncontrado", r.method + " " + r.path());
}

Answer PspStandIn::shipayRoute(const Request& r, const std::vector<std::string>& seg) {
    const std::string path = r.path();
    if (path == "/pdvauth" && r.method == "POST") {
        const json body = json::parse(r.body);
        if (body.value("access_key", "").empty() || body.value("secret_key", "").empty())
            return shipayError(401, "Credenciais inválidas");
        return jsonAnswer(200,
                          json{{"access_token", "shp-" + alnum(24)}, {"refresh_token", "shr-" + alnum(24)}});
    }
    if (path == "/refresh-token" && r.method == "POST") {
        if (bearer(r).empty()) return shipayError(401, "Token de renovação ausente");
        return jsonAnswer(200,
                          json{{"access_token", "shp-" + alnum(24)}, {"refresh_token", "shr-" + alnum(24)}});
    }
    // The two routes above hand out tokens and so come before this check; everything below needs
    // one.
    if (bearer(r).empty()) return shipayError(401, "Token ausente");
    if (path == "/v1/wallets" && r.method == "GET")
        return jsonAnswer(200,
                          json::array({json{{"wallet", "pix"}, {"friendly_name", "Pix"}, {"Active", true}}}));

    std::lock_guard<std::mutex> l(mutex_);
    if (path == "/order" && r.method == "POST") {
        const json body = json::parse(r.body);
        const std::string id = uuid();
        // The txid is the order id without dashes, so find() reaches the order by either form.
        Charge& c = create(semTracos(id), id, amountText(body.at("total")), body.value("expiration", 3600),
                           body.value("pix_dict_key", ""));
        if (body.contains("buyer")) {
            c.devedorNome = body["buyer"].value("name", "");
            c.devedorDoc = body["buyer"].value("cpf_cnpj", "");
        }
        // Uses c.orderId, not `id`: after repeatNextTxid() the charge carries the id of the
        // previous order, and the answer has to show that one.
        json j{{"order_id", c.orderId},
               {"status", "pending"},
               {"wallet", "pix"},
               {"pix_psp", "Provedor de Testes Zovar"},
               {"pix_dict_key", c.chave},
               {"qr_code", ""},
               {"qr_code_text", c.copiaECola},
               {"expiration_date", isoUtc(c.criacao + c.expiracao)}};
        return jsonAnswer(201, j);
    }
    if (seg.size() < 2 || seg[0] != "order") return shipayError(404, "Recurso não encontrado: " + path);
    Charge* c = find(seg[1]);
    if (!c || !c->shipay()) return shipayError(404, "Pedido não encontrado: " + seg[1]);
    // Aging and settling come before any action, so an order whose time has run out can no longer
    // be cancelled, and a refund that fails at this very request can be tried again by it.
    age(*c);
    settleRefunds(*c);
    if (seg.size() == 2 && r.method == "GET") return jsonAnswer(200, shipayOrder(*c));
    if (seg.size() == 2 && r.method == "DELETE") {
        if (c->status != "ATIVA")
            return shipayError(400, "Pedido não pode ser cancelado: " + std::string(shipayStatus(*c)));
        c->status = "REMOVIDA_PELO_USUARIO_RECEBEDOR";
        json j = shipayOrder(*c);
        j["qr_code_text"] = c->copiaECola;
        return jsonAnswer(200, j);
    }
    if (seg.size() == 3 && seg[2] == "refund" && r.method == "DELETE") {
        // A new refund is accepted only for a concluded order with no refund yet or whose last one
        // failed. In fail mode the first DELETE leaves it pending, the next request turns it to
        // "NAO_REALIZADO", and another DELETE is then taken.
        if (c->status != "CONCLUIDA" || (!c->devolucoes.empty() && c->devolucoes.back().status != "NAO_REALIZADO"))
            return shipayError(400, "Pedido não pode ser estornado: " + std::string(shipayStatus(*c)));
        Refund d;
        // Derived from the order, so a repeated attempt carries the same id; this dialect looks
        // only at the last refund and does not need them to differ.
        d.id = semTracos(c->orderId);
        d.valor = c->valor;
        d.status = "EM_PROCESSAMENTO";
        c->devolucoes.push_back(d);
        return jsonAnswer(200, shipayOrder(*c));
    }
    return shipayError(404, "Recurso não encontrado: " + path);
}

// ---- Control side --------------------------------------------------------

Answer PspStandIn::control(const Request& r) {
    // No lock is taken in this method: the commands it calls lock the mutex themselves, and
    // holding it here would block them.
    const std::vector<std::string> seg = segments(r.path());
    const bool back = r.queryValue("volta") == "1";
    // Buttons on the page add volta=1 and get a 303, which makes the browser load the page again
    // with GET whatever the outcome. Other callers get 200 or 404 with the command as text.
    auto done = [&](bool ok, const std::string& what) {
        if (back) {
            Answer a;
            a.status = 303;
            a.reason = "See Other";
            a.headers = {"Location: /"};
            return a;
        }
        Answer a;
        a.status = ok ? 200 : 404;
        a.reason = ok ? "OK" : "Not Found";
        a.headers = {"Content-Type: text/plain; charset=utf-8"};
        a.body = what + "\n";
        return a;
    };
    if (r.method == "GET" && seg.empty()) {
        std::ostringstream html;
        html << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Provedor PIX de testes</title>"
                "<meta http-equiv=\"refresh\" content=\"5\"></head><body><h1>Provedor PIX de testes</h1>"
                "<p>Endereço do provedor: "
             << url()
             << "</p><table border=\"1\" cellpadding=\"6\"><tr><th>txid</th><th>Valor</th>"
                "<th>Situação</th><th></th></tr>";
        for (const Charge& c : charges()) {
            html << "<tr><td>" << c.txid << "</td><td>" << c.valor << "</td><td>" << c.status << "</td><td>";
            if (c.status == "ATIVA")
                html << "<form method=\"post\" action=\"/pagar/" << c.txid
                     << "?volta=1\" style=\"display:inline\"><button>Pagar</button></form> "
                        "<form method=\"post\" action=\"/expirar/"
                     << c.txid << "?volta=1\" style=\"display:inline\"><button>Expirar</button></form>";
            html << "</td></tr>";
        }
        html << "</table><p>";
        // Each name is both the label and the path posted, so it must be a key of the `modes` map
        // at the end of this method.
        for (const char* m : {"normal", "recusar", "travar", "ilegivel"})
            html << "<form method=\"post\" action=\"/" << m << "?volta=1\" style=\"display:inline\"><button>"
                 << m << "</button></form> ";
        html << "</p></body></html>";
        Answer a;
        a.headers = {"Content-Type: text/html; charset=utf-8"};
        a.body = html.str();
        return a;
    }
    if (r.method == "GET" && seg.size() == 1 && seg[0] == "cobrancas") {
        Answer a;
        a.headers = {"Content-Type: application/json"};
        a.body = chargesJson();
        return a;
    }
    if (r.method != "POST" || seg.empty()) return done(false, "comando desconhecido");
    // A command without a target acts on the newest charge.
    const std::string which = seg.size() > 1 ? seg[1] : "ultima";
    if (seg[0] == "pagar") return done(pay(which), "pagar " + which);
    if (seg[0] == "concluir-sem-pagamento")
        return done(concludeWithoutPayment(which), "concluir-sem-pagamento " + which);
    // /pagar-parcial/<valor>[/<which>]
    if (seg[0] == "pagar-parcial" && seg.size() > 1)
        return done(payPart(seg.size() > 2 ? seg[2] : "ultima", seg[1]), "pagar-parcial " + seg[1]);
    const std::map<std::string, RefundMode> refunds{{"devolucao-liquidar", RefundMode::settle},
                                                     {"devolucao-pendente", RefundMode::hold},
                                                     {"devolucao-falhar", RefundMode::fail}};
    // Inside this if, `r` is the map entry and hides the request.
    if (const auto r = refunds.find(seg[0]); r != refunds.end()) {
        setRefundMode(r->second);
        return done(true, seg[0]);
    }
    if (seg[0] == "expirar") return done(expire(which), "expirar " + which);
    if (seg[0] == "repetir-txid") {
        repeatNextTxid();
        return done(true, seg[0]);
    }
    // Several names lead back to normal, so "aceitar" undoes "recusar" and "destravar" undoes
    // "travar". This lookup comes last, and a first segment that matches nothing ends as an
    // unknown command.
    const std::map<std::string, Mode> modes{{"normal", Mode::normal},    {"aceitar", Mode::normal},
                                            {"destravar", Mode::normal}, {"recusar", Mode::refuse},
                                            {"travar", Mode::stall},     {"ilegivel", Mode::garble}};
    const auto it = modes.find(seg[0]);
    if (it == modes.end()) return done(false, "comando desconhecido: " + seg[0]);
    setMode(it->second);
    return done(true, seg[0]);
}

}  // namespace standin
