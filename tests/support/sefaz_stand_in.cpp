/*
 * Plays the tax authority's web services for tests, over an HTTPS server that asks for a client
 * certificate. A request enters atender, which reads the service name from the message's namespace
 * and runs the handler registered for it; the handler checks the message against its schema,
 * applies the rules and returns XML for the SOAP envelope. Notes, receipts, events and voided
 * ranges stay in memory, so later consults, cancellations and voidings see what earlier calls did.
 * Tests steer it through setters that share one mutex with the handlers. That mutex is not
 * recursive, so handlers take it themselves and their small helpers expect it to be held.
 */
#include "support/sefaz_stand_in.h"

#include "support/sefaz_stand_in_regras.h"
#include "support/sefaz_stand_in_xml.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <ctime>
#include <set>
#include <sstream>
#include <thread>

namespace standin {

namespace {

using namespace sefaz_xml;

// Sent as verAplic in the answers of all the built-in services.
constexpr const char* kVerAplic = "ZV-SEFAZ-TESTE-1.0";

// "2026-12-25T10:27:03-03:00" as seconds since 1970 (UTC); none for a text
// of another form.
std::optional<long long> segundosUTC(const std::string& t) {
    // Demands exactly 25 characters and all nine conversions, so a time with fractions of a second
    // or a "Z" for the zone gives no value. The sign is read as a character of its own, which
    // allows the check that it is plus or minus.
    int a = 0, m = 0, d = 0, h = 0, mi = 0, s = 0, oh = 0, om = 0;
    char sinal = 0;
    if (t.size() != 25 || std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d", &a, &m, &d, &h, &mi, &s, &sinal,
                                      &oh, &om) != 9 ||
        (sinal != '+' && sinal != '-'))
        return std::nullopt;
    std::tm tm{};
    // struct tm counts years from 1900 and months from 0.
    tm.tm_year = a - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as if they were UTC, and the offset is then taken back.
    // 10:27:03-03:00 is first read as 10:27:03 UTC, and adding three hours gives the true 13:27:03
    // UTC. A plus sign subtracts instead.
    const long long local = static_cast<long long>(timegm(&tm));
    const long long deslocamento = (oh * 60 + om) * 60;
    return sinal == '-' ? local + deslocamento : local - deslocamento;
}

}  // namespace

// ---- Modes ---------------------------------------------------------------------------------

std::optional<SefazMode> sefazModeFromName(const std::string& name) {
    // Each mode has a Portuguese and an English name. The match is exact, so case matters, and an
    // unknown name gives no value rather than a default mode.
    static const std::pair<const char*, SefazMode> nomes[] = {{"autorizar", SefazMode::authorise},
                                                              {"authorise", SefazMode::authorise},
                                                              {"recibo", SefazMode::receipt},
                                                              {"receipt", SefazMode::receipt},
                                                              {"denegar", SefazMode::deny},
                                                              {"deny", SefazMode::deny},
                                                              {"rejeitar", SefazMode::reject},
                                                              {"reject", SefazMode::reject},
                                                              {"duplicidade", SefazMode::duplicate},
                                                              {"duplicate", SefazMode::duplicate},
                                                              {"lento", SefazMode::slow},
                                                              {"slow", SefazMode::slow},
                                                              {"fora", SefazMode::down},
                                                              {"down", SefazMode::down},
                                                              {"perder", SefazMode::lose},
                                                              {"lose", SefazMode::lose}};
    for (const auto& [n, m] : nomes)
        if (name == n) return m;
    return std::nullopt;
}

// Gives the Portuguese name, which sefazModeFromName turns back into the same mode. The switch has
// no default, which lets a compiler warn when a new mode is left out.
std::string sefazModeName(SefazMode mode) {
    switch (mode) {
        case SefazMode::authorise:
            return "autorizar";
        case SefazMode::receipt:
            return "recibo";
        case SefazMode::deny:
            return "denegar";
        case SefazMode::reject:
            return "rejeitar";
        case SefazMode::duplicate:
            return "duplicidade";
        case SefazMode::slow:
            return "lento";
        case SefazMode::down:
            return "fora";
        case SefazMode::lose:
            return "perder";
    }
    // Reached only by a value outside the listed modes.
    return {};
}

// ---- The stand-in ---------------------------------------------------------------------------

struct SefazStandIn::Context {
    // Gives a handler access to the state behind the server. It is built anew for each request and
    // holds a reference, so a handler must not keep it beyond the call.
    SefazStandIn::Impl& sefaz;
};

struct SefazStandIn::Impl {
    SefazOptions options;
    std::unique_ptr<Server> server;
    std::string serverCa;
    std::atomic<bool> parando{false};  // being destroyed: a held answer stops waiting

    // Guards the settings, notes, calls, lots, voided ranges, services and counters below. It is
    // held for the whole span from looking something up to changing it, so two requests cannot
    // both take the same number.
    mutable std::mutex mutex;
    SefazMode mode = SefazMode::authorise;
    // Used in slow mode only, in milliseconds.
    int delayMs = 3000;
    // This pair answers for reject mode and for rejectEvery, and applies to events and voidings as
    // well as notes.
    int rejectCode = 778;
    std::string rejectReason = "Rejeição: Informado NCM inexistente";
    int denyCode = 301;
    std::string denyReason = "Uso Denegado: Irregularidade fiscal do emitente";
    std::string authoriseReason = "Autorizado o uso da NF-e";
    std::string protocolSuffix;
    // Holds authorised, denied and later cancelled notes in the order they were taken. A rejected
    // note is not kept, so the same key can be sent again. Adding a note may move the others, so
    // pointers into this list must not be used past a push_back.
    std::vector<SefazNote> notes;
    std::vector<SefazCall> calls;
    std::map<std::string, std::string> lots;  // receipt -> the protNFe of its note
    // Each entry is "cnpj|mod|serie|first|last", the form that inutilizacao writes and
    // jaInutilizada takes apart.
    std::vector<std::string> voided;
    std::map<std::string, Service> services;
    std::map<std::string, int> answersToLose;  // service -> how many more
    std::atomic<long long> adiantamento{0};    // its clock ahead of the machine's, seconds

    // The time put in answers, shifted by the same advance as the check on a note's issue time.
    std::string agoraAqui() const { return agora(adiantamento); }
    // One sequence for notes, events and voidings, so a protocol number is not given twice.
    long long nextProtocol = 1;
    // Zero or less turns the periodic rejection off.
    int rejectEvery = 0;
    // Counts the notes that passed every check, not every attempt; rejectEvery works on this
    // count.
    int sent = 0;
    // What the next notes must declare as payments, one list per note.
    std::deque<std::vector<SefazPayment>> expectedPayments;
    long long nextReceipt = 1;

    // Held while a schema is loaded and a document validated, so validations run one at a time.
    // Being separate from `mutex`, it does not hold up the setters and getters meanwhile.
    std::mutex schemaMutex;
    // Parsed once for each file name and owned here until the destructor frees them.
    std::map<std::string, xmlSchemaPtr> schemas;

    ~Impl() {
        for (auto& [f, s] : schemas) xmlSchemaFree(s);
    }

    // ---- checks ----

    // Empty when the text is valid against the schema file; otherwise the
    // validator's first message.
    std::string esquema(const std::string& xml, const std::string& arquivo) {
        // The reference into the map stays valid because the lock is held to the end. A schema
        // that fails to load leaves a null entry, so the next call tries to load it again.
        std::lock_guard<std::mutex> l(schemaMutex);
        xmlSchemaPtr& s = schemas[arquivo];
        if (!s) {
            const std::string caminho = options.schemasDir + "/" + arquivo;
            xmlSchemaParserCtxtPtr p = xmlSchemaNewParserCtxt(caminho.c_str());
            s = xmlSchemaParse(p);
            xmlSchemaFreeParserCtxt(p);
            if (!s) return "esquema " + arquivo + " não encontrado";
        }
        Doc doc = ler(xml);
        if (!doc) return "XML mal formado";
        std::string erro;
        xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(s);
        // libxml2 reports through a C callback, so the lambda captures nothing and receives `erro`
        // as its user data.
        xmlSchemaSetValidStructuredErrors(
            v,
            [](void* dados, xmlErrorPtr e) {
                auto* r = static_cast<std::string*>(dados);
                // Keeps the first message only; later ones are often consequences of it.
                if (r->empty() && e && e->message) {
                    *r = e->message;
                    while (!r->empty() && (r->back() == '\n' || r->back() == ' ')) r->pop_back();
                }
            },
            &erro);
        const int r = xmlSchemaValidateDoc(v, doc.get());
        xmlSchemaFreeValidCtxt(v);
        // A failure that brought no message gets a general one, because callers take an empty text
        // to mean valid.
        if (r != 0 && erro.empty()) erro = "documento inválido";
        return r == 0 ? std::string() : erro;
    }

    // The XML signature of the element `info` of a signed document: empty
    // when it verifies; otherwise what fails. Gives the digest and the
    // signer's certificate.
    std::string assinatura(xmlDoc* doc, const char* info, std::string& digest, Cert& signatario) {
        // Works in two links: the digest ties the element to SignedInfo, and the signature value
        // ties SignedInfo to the signer's key. Only then is the signer's certificate checked
        // against the accepted authorities. `digest` is set before it is compared, so it is filled
        // even when a later step fails.
        xmlNode* raiz = xmlDocGetRootElement(doc);
        xmlNode* inf = achar(raiz, info);
        xmlNode* sig = achar(raiz, "Signature");
        if (!inf || !sig) return "documento sem assinatura";
        xmlNode* signedInfo = acharEm(sig, "SignedInfo");
        xmlNode* ref = acharEm(signedInfo, "Reference");
        if (!signedInfo || !ref) return "assinatura incompleta";
        // The reference must be "#" plus the Id of the very element asked for. Otherwise a correct
        // signature over some other element would pass for this one.
        if (atributo(ref, "URI") != "#" + atributo(inf, "Id"))
            return "a referência não é o elemento assinado";
        // Digest and signature are taken over the canonical form, so both sides hash the same
        // bytes. White space is removed from the digest because base64 text may be broken over
        // lines.
        const std::string c14n = canonico(doc, inf);
        digest = semEspacos(textoEm(ref, "DigestValue"));
        if (base64(sha1(c14n)) != digest) return "digest difere do calculado";

        const std::string der = debase64(textoEm(sig, "X509Certificate"));
        // d2i_X509 moves the pointer it is given, so it gets this copy and not the only way to
        // reach the buffer.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
        signatario.reset(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
        if (!signatario) return "certificado do assinante ilegível";
        const std::string valor = debase64(textoEm(sig, "SignatureValue"));
        // The signature covers SignedInfo and not the note itself, which is reached through the
        // digest checked above.
        const std::string info2 = canonico(doc, signedInfo);
        // The key still belongs to the certificate and must not be freed here.
        EVP_PKEY* chave = X509_get0_pubkey(signatario.get());
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        const bool ok =
            chave && EVP_DigestVerifyInit(md, nullptr, EVP_sha1(), nullptr, chave) == 1 &&
            EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(valor.data()), valor.size(),
                             reinterpret_cast<const unsigned char*>(info2.data()), info2.size()) == 1;
        EVP_MD_CTX_free(md);
        if (!ok) return "valor da assinatura difere do calculado";

        // A new store for each call, filled from clientCaPem. No intermediate certificates are
        // passed along, so a signer whose issuer is absent from that text is refused. Validity
        // dates are judged by the machine's clock, not by the one setClockAhead moves.
        X509_STORE* loja = X509_STORE_new();
        for (Cert& c : lerPems(options.clientCaPem)) X509_STORE_add_cert(loja, c.get());
        X509_STORE_CTX* ctx = X509_STORE_CTX_new();
        X509_STORE_CTX_init(ctx, loja, signatario.get(), nullptr);
        const bool confiavel = X509_verify_cert(ctx) == 1;
        X509_STORE_CTX_free(ctx);
        X509_STORE_free(loja);
        if (!confiavel) return "certificado do assinante não emitido por autoridade confiável";
        return {};
    }

    // The NFC-e QR code: its hash with the issuer's CSC, and the fields it
    // repeats from the note. Empty when it matches.
    std::string qrCode(xmlNode* nfe, const std::string& chave, const std::string& tpAmb,
                       const std::string& digest) {
        // Expects `digest` as the signature check left it, so it must run after assinatura.
        const std::string qr = textoEm(nfe, "qrCode");
        const std::size_t p = qr.find("p=");
        if (p == std::string::npos) return "QR-Code sem parâmetros";
        std::vector<std::string> campos;
        std::stringstream ss(qr.substr(p + 2));
        for (std::string c; std::getline(ss, c, '|');) campos.push_back(c);
        // The digit at index 34 of the 44-digit key is the issue type, and 9 is the NFC-e issued
        // offline. Offline codes have eight fields, with the day, the total and the digest between
        // the environment and the CSC's number; the others have five.
        const bool offline = chave.size() == 44 && chave[34] == '9';
        const std::size_t esperados = offline ? 8 : 5;
        if (campos.size() != esperados) return "QR-Code com parâmetros a mais ou a menos";
        // The first three fields are the same in both forms: the access key, the QR code version
        // and the environment.
        if (campos[0] != chave || campos[1] != "2" || campos[2] != tpAmb) return "QR-Code de outra nota";
        if (offline) {
            xmlNode* ide = acharEm(nfe, "ide");
            const std::string dhEmi = textoEm(ide, "dhEmi");
            const std::string vNF = textoEm(acharEm(nfe, "ICMSTot"), "vNF");
            // Characters 8 and 9 of the issue time are the day: "2026-12-25T..." gives "25".
            if (dhEmi.size() < 10 || campos[3] != dhEmi.substr(8, 2))
                return "QR-Code com dia de emissão diferente";
            if (campos[4] != vNF) return "QR-Code com valor diferente da nota";
            // The digest field is the hexadecimal of the base64 characters, not of the 20 bytes
            // they stand for.
            if (maiusculas(campos[5]) != hex(digest)) return "QR-Code com digest diferente da assinatura";
        }
        // The CSC's number comes just before the hash, at index 3 or 6. Leading zeros are dropped
        // for the lookup, so "000001" finds the CSC kept as "1"; the last character stays, so "0"
        // is not emptied.
        const std::string id = campos[esperados - 2];
        std::string chaveId = id;
        while (chaveId.size() > 1 && chaveId[0] == '0') chaveId.erase(0, 1);
        const auto csc = options.csc.find(chaveId);
        if (csc == options.csc.end()) return "CSC " + id + " não cadastrado";
        // Joins every field but the hash, with the CSC's number as it was written, zeros included.
        // The CSC follows directly, with no bar before it, and the SHA-1 of the whole must equal
        // the last field in either letter case.
        std::string base;
        for (std::size_t i = 0; i + 1 < esperados; ++i) base += (i ? "|" : "") + campos[i];
        if (maiusculas(campos.back()) != hex(sha1(base + csc->second))) return "hash difere do calculado";
        return {};
    }

    // The payment group as the authority reads it: known payment codes, a
    // term indicator of 0 or 1, the card group of a card payment on an
    // NFC-e, the description of an "other" payment, change only beside a
    // cash payment; then what the test said the sale was paid with.
    std::pair<int, std::string> pagamentos(xmlNode* nfe) {
        // The result is a code and its message, with code 0 meaning accepted. Call it with `mutex`
        // held, since it takes from expectedPayments.
        static const std::set<std::string> codigos = {"01", "02", "03", "04", "05", "10", "11", "12", "13",
                                                      "14", "15", "16", "17", "18", "19", "90", "99"};
        xmlNode* infNFe = acharEm(nfe, "infNFe");
        const bool nfce = textoEm(acharEm(infNFe, "ide"), "mod") == "65";
        xmlNode* pag = acharEm(infNFe, "pag");
        std::vector<SefazPayment> declarados;
        bool dinheiro = false;
        // The first payment that breaks a rule decides the answer. An absent term indicator is
        // accepted, and the card group is asked only of codes 03 and 04 on model 65.
        for (xmlNode* d : filhos(pag, "detPag")) {
            SefazPayment p{textoEm(d, "tPag"), textoEm(d, "indPag")};
            if (!codigos.count(p.tPag)) return {899, "Rejeição: Informado forma de pagamento inválida [tPag:" + p.tPag + "]"};
            if (!p.indPag.empty() && p.indPag != "0" && p.indPag != "1")
                return {899, "Rejeição: Indicador da forma de pagamento inválido [indPag:" + p.indPag + "]"};
            if (nfce && (p.tPag == "03" || p.tPag == "04") && !acharEm(d, "card"))
                return {391,
                        "Rejeição: Não informados os dados do cartão de crédito / débito nas Formas de "
                        "Pagamento da Nota Fiscal"};
            if (p.tPag == "99" && textoEm(d, "xPag").empty())
                return {441, "Rejeição: Obrigatória a descrição do meio de pagamento para o tipo Outros"};
            dinheiro = dinheiro || p.tPag == "01";
            declarados.push_back(p);
        }
        // Change is judged after the loop, because the cash payment may be any of those listed.
        if (centavos(textoEm(pag, "vTroco")) > 0 && !dinheiro)
            return {869, "Rejeição: Valor do troco informado sem pagamento em dinheiro"};
        if (expectedPayments.empty()) return {0, {}};
        // The list is taken off the queue before the comparison, so a mismatch uses it up too and
        // the next note is held to the next list.
        const std::vector<SefazPayment> esperados = expectedPayments.front();
        expectedPayments.pop_front();
        // Renders a list for the message, such as "01,03/0" for cash without a term indicator
        // followed by a card at term 0.
        auto texto = [](const std::vector<SefazPayment>& v) {
            std::string t;
            for (const SefazPayment& p : v) t += (t.empty() ? "" : ",") + p.tPag + (p.indPag.empty() ? "" : "/" + p.indPag);
            return t;
        };
        // Number and order of payments must agree. The term indicator counts only where the test
        // gave one: an expected 01 with none matches a declared 01 with indicator 0, while an
        // expected 01/1 does not.
        bool iguais = esperados.size() == declarados.size();
        for (std::size_t i = 0; iguais && i < esperados.size(); ++i)
            iguais = esperados[i].tPag == declarados[i].tPag &&
                     (esperados[i].indPag.empty() || esperados[i].indPag == declarados[i].indPag);
        if (!iguais)
            return {998, "Rejeição: Forma de pagamento declarada [" + texto(declarados) +
                             "] não corresponde ao meio de pagamento da venda [" + texto(esperados) + "]"};
        return {0, {}};
    }

    // ---- answers ----

    std::string protocolo(const SefazNote& n, const std::string& tpAmb = "2") const {
        // The protocol number and the digest are left out when empty. A rejected note thus has no
        // nProt, and one refused before its signature was read has no digVal either.
        std::string s = "<protNFe versao=\"4.00\"><infProt><tpAmb>" + tpAmb + "</tpAmb><verAplic>" +
                        kVerAplic + "</verAplic><chNFe>" + n.key + "</chNFe><dhRecbto>" + n.dhRecbto +
                        "</dhRecbto>";
        if (!n.nProt.empty()) s += "<nProt>" + n.nProt + "</nProt>";
        if (!n.digVal.empty()) s += "<digVal>" + n.digVal + "</digVal>";
        return s + "<cStat>" + std::to_string(n.cStat) + "</cStat><xMotivo>" + n.xMotivo +
               "</xMotivo></infProt></protNFe>";
    }

    std::string novoProtocolo(const std::string& cUF) {
        // For state 41 the first number is "141", the short year, then 0000000001. Needs `mutex`
        // held, as it advances the shared counter.
        char buf[32];
        std::snprintf(buf, sizeof buf, "%010lld", nextProtocol++);
        return "1" + cUF + anoCurto() + buf;
    }

    // The pointer leads into `notes`, so use it only while `mutex` is held and before a note is
    // added.
    SefazNote* notaDaChave(const std::string& chave) {
        for (SefazNote& n : notes)
            if (n.key == chave) return &n;
        return nullptr;
    }

    // Looks for the same issuer, model, series and number whatever the key, which finds a number
    // reused under another key. The same limits on the pointer apply.
    SefazNote* notaDoNumero(const SefazNote& x) {
        for (SefazNote& n : notes)
            if (n.cnpj == x.cnpj && n.model == x.model && n.series == x.series && n.number == x.number)
                return &n;
        return nullptr;
    }

    // A note sent for authorisation, checked and, when it is taken, kept.
    // Returns its protNFe text, or sets a message-level cStat (no note).
    std::string autorizarNota(const std::string& xmlNFe, SefazCall& call, SefazMode modo) {
        // The checks run from the document itself to what is already kept. The signature and clock
        // checks take no lock; from the duplicate check until the note is stored `mutex` is held.
        // The caller must have released it before calling.
        Doc doc = ler(xmlNFe);
        SefazNote n;
        n.dhRecbto = agoraAqui();
        n.xml = xmlNFe;
        xmlNode* nfe = xmlDocGetRootElement(doc.get());
        xmlNode* inf = acharEm(nfe, "infNFe");
        const std::string id = atributo(inf, "Id");
        // An Id of 47 characters is "NFe" followed by the 44-digit key; any other length is used
        // whole.
        n.key = id.size() == 47 ? id.substr(3) : id;
        xmlNode* ide = acharEm(inf, "ide");
        const std::string tpAmb = textoEm(ide, "tpAmb");
        n.model = std::atoi(textoEm(ide, "mod").c_str());
        n.series = std::atoi(textoEm(ide, "serie").c_str());
        n.number = std::atoi(textoEm(ide, "nNF").c_str());
        n.tpEmis = std::atoi(textoEm(ide, "tpEmis").c_str());
        n.cnpj = textoEm(acharEm(inf, "emit"), "CNPJ");
        call.key = n.key;
        // Writes the refusal into both the answer and the call record, so a test reads there what
        // the client received. The note is only answered for, not kept. It takes no lock, so it
        // can be used on either side of the lock below.
        auto recusar = [&](int c, const std::string& m) {
            n.cStat = c;
            n.xMotivo = m;
            call.cStat = c;
            call.xMotivo = m;
            return protocolo(n, tpAmb.empty() ? "2" : tpAmb);
        };

        if (tpAmb != "2")
            return recusar(252, "Rejeição: Ambiente informado diverge do Ambiente de recebimento");
        Cert signatario;
        const std::string erroAssinatura = assinatura(doc.get(), "infNFe", n.digVal, signatario);
        if (!erroAssinatura.empty())
            return recusar(297, "Rejeição: Assinatura difere do calculado [" + erroAssinatura + "]");
        const std::string cnpjCert = cnpjDoCertificado(signatario.get());
        // Compares the first eight digits, so a branch may sign with the certificate of its head
        // office. A certificate in which no CNPJ is found skips the check.
        if (!cnpjCert.empty() && cnpjCert.substr(0, 8) != n.cnpj.substr(0, 8))
            return recusar(213, "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital");

        // The issue's time against the authority's clock, five minutes
        // either way; a note issued offline may come up to a day later.
        if (const std::optional<long long> emitida = segundosUTC(textoEm(ide, "dhEmi"))) {
            // The advance set by setClockAhead is included here. An issue time that segundosUTC
            // cannot read skips all the time checks.
            const long long agoraUTC = static_cast<long long>(std::time(nullptr)) + adiantamento;
            if (*emitida > agoraUTC + 300)
                return recusar(703, "Rejeição: Data-Hora de Emissão posterior ao horário de recebimento");
            // Lateness is refused here only for model 65 issued normally. A note of 10:00:00 is
            // accepted at 10:05:00 and refused at 10:05:01; the other issue types are left to
            // contingencia.
            if (n.model == 65 && n.tpEmis == 1 && *emitida < agoraUTC - 300)
                return recusar(704, "Rejeição: NFC-e com Data-Hora de emissão atrasada");
            if (auto [c, m] = sefaz_regras::contingencia(n.model, n.tpEmis, *emitida, agoraUTC); c != 0)
                return recusar(c, m);
        }

        std::lock_guard<std::mutex> l(mutex);
        if (SefazNote* ja = notaDaChave(n.key); ja && ja->cStat != 0)
            return recusar(204, "Rejeição: Duplicidade de NF-e [nProt:" + ja->nProt + "]");
        // Comes after the key check, so a plain resend is answered with 204 and only a different
        // key for a used number gets 539. Denied and cancelled notes are in the list too and keep
        // their numbers taken.
        if (SefazNote* ja = notaDoNumero(n))
            return recusar(539, "Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso [chNFe:" +
                                    ja->key + "][nProt:" + ja->nProt + "]");
        // Compares with the digest that the signature check has already verified.
        if (n.model == 65) {
            const std::string erroQR = qrCode(nfe, n.key, tpAmb, n.digVal);
            if (!erroQR.empty())
                return recusar(464,
                               "Rejeição: Código de Hash no QR-Code difere do calculado [" + erroQR + "]");
        }
        if (auto [c, m] = sefaz_regras::somas(nfe); c != 0) return recusar(c, m);
        if (auto [c, m] = sefaz_regras::codigos(nfe); c != 0) return recusar(c, m);
        // Last of the checks because it uses up an expected payment list. A note refused earlier
        // leaves the list in place for its corrected resend.
        if (auto [c, m] = pagamentos(nfe); c != 0) return recusar(c, m);
        // With rejectEvery at 3, the third, sixth and ninth notes to get this far are refused. A
        // refused note that is sent again counts as a new one.
        ++sent;
        if (modo == SefazMode::reject || (rejectEvery > 0 && sent % rejectEvery == 0))
            return recusar(rejectCode, rejectReason);

        const std::string cUF = n.key.substr(0, 2);
        // Denied notes get a protocol number too. The state is read from the first two digits of
        // the key.
        n.nProt = novoProtocolo(cUF) + protocolSuffix;
        if (modo == SefazMode::deny) {
            n.cStat = denyCode;
            n.xMotivo = denyReason;
        } else {
            n.cStat = 100;
            n.xMotivo = authoriseReason;
        }
        // Stored before the answer is shaped, so a note whose answer claims a duplicate, or is
        // lost on the way, is still found by a later consult.
        notes.push_back(n);
        call.cStat = n.cStat;
        call.xMotivo = n.xMotivo;
        if (modo == SefazMode::duplicate) {
            // The note got through; this answer is the one of a repeated send.
            call.cStat = 204;
            call.xMotivo = "Rejeição: Duplicidade de NF-e [nProt:" + n.nProt + "]";
            // Only this copy is changed: the kept note stays authorised with its protocol, which
            // the client sees in the message and not as an nProt element.
            SefazNote eco = n;
            eco.cStat = 204;
            eco.xMotivo = call.xMotivo;
            eco.nProt.clear();
            return protocolo(eco);
        }
        return protocolo(n);
    }

    std::string cabecalhoRet(const std::string& cStat, const std::string& motivo, const std::string& cUF) {
        return "<tpAmb>2</tpAmb><verAplic>" + std::string(kVerAplic) + "</verAplic><cStat>" + cStat +
               "</cStat><xMotivo>" + motivo + "</xMotivo><cUF>" + cUF + "</cUF><dhRecbto>" + agoraAqui() +
               "</dhRecbto>";
    }

    std::string autorizacao(const std::string& msg, SefazCall& call) {
        const std::string envi = elemento(msg, "enviNFe");
        // Validates the whole lot first, because the reading that follows relies on its structure.
        // A failure is answered for the lot as a whole, with 225 and no protNFe.
        const std::string erro = esquema(envi, "enviNFe_v4.00.xsd");
        const std::string nfe = elemento(envi, "NFe");
        const std::string cUF = nfe.empty() ? "41" : conteudo(nfe, "cUF");
        auto ret = [&](const std::string& corpo) {
            return "<retEnviNFe versao=\"4.00\" xmlns=\"" + std::string(kNs) + "\">" + corpo +
                   "</retEnviNFe>";
        };
        if (!erro.empty()) {
            call.cStat = 225;
            call.xMotivo = "Rejeição: Falha no Schema XML do lote de NFe [" + erro + "]";
            return ret(cabecalhoRet("225", call.xMotivo, cUF));
        }
        // The mode is copied and the lock released before autorizarNota, which locks the same
        // mutex and would otherwise block for good. The copy also keeps one note under one mode if
        // a test changes it meanwhile.
        SefazMode modo;
        {
            std::lock_guard<std::mutex> l(mutex);
            modo = mode;
        }
        const std::string prot = autorizarNota(nfe, call, modo);
        // Receipt mode overrides a request for an immediate answer; without indSinc 1 the client
        // gets a receipt in every mode.
        const bool sincrono = conteudo(envi, "indSinc") == "1" && modo != SefazMode::receipt;
        if (sincrono) return ret(cabecalhoRet("104", "Lote processado", cUF) + prot);
        // The note has been judged by now, and the receipt only leads to the stored result. The
        // first receipt for state 41 is 410000000000001.
        std::lock_guard<std::mutex> l(mutex);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%013lld", nextReceipt++);
        const std::string recibo = cUF + buf;
        lots[recibo] = prot;
        return ret(cabecalhoRet("103", "Lote recebido com sucesso", cUF) + "<infRec><nRec>" + recibo +
                   "</nRec><tMed>1</tMed></infRec>");
    }

    std::string retAutorizacao(const std::string& msg, SefazCall& call) {
        const std::string cons = elemento(msg, "consReciNFe");
        const std::string nRec = conteudo(cons, "nRec");
        auto ret = [&](const std::string& corpo) {
            return "<retConsReciNFe versao=\"4.00\" xmlns=\"" + std::string(kNs) +
                   "\"><tpAmb>2</tpAmb><verAplic>" + kVerAplic + "</verAplic><nRec>" + nRec + "</nRec>" +
                   corpo + "</retConsReciNFe>";
        };
        const std::string erro = esquema(cons, "consReciNFe_v4.00.xsd");
        // A receipt begins with the state it was issued for; one too short for that falls back to
        // 41.
        const std::string cUF = nRec.size() >= 2 ? nRec.substr(0, 2) : "41";
        auto corpo = [&](const std::string& c, const std::string& m) {
            return "<cStat>" + c + "</cStat><xMotivo>" + m + "</xMotivo><cUF>" + cUF + "</cUF><dhRecbto>" +
                   agoraAqui() + "</dhRecbto>";
        };
        if (!erro.empty()) {
            call.cStat = 215;
            call.xMotivo = "Rejeição: Falha no schema XML [" + erro + "]";
            return ret(corpo("215", call.xMotivo));
        }
        std::lock_guard<std::mutex> l(mutex);
        // The lot is not removed, so the same receipt can be asked for again and gives the same
        // result.
        const auto lote = lots.find(nRec);
        if (lote == lots.end()) {
            call.cStat = 106;
            call.xMotivo = "Lote não localizado";
            return ret(corpo("106", call.xMotivo));
        }
        // The answer carries 104 for the lot, while the call record takes the note's own result
        // from the stored text, such as 100 or a rejection.
        call.cStat = std::atoi(conteudo(lote->second, "cStat").c_str());
        call.xMotivo = conteudo(lote->second, "xMotivo");
        call.key = conteudo(lote->second, "chNFe");
        return ret(corpo("104", "Lote processado") + lote->second);
    }

    std::string consulta(const std::string& msg, SefazCall& call) {
        const std::string cons = elemento(msg, "consSitNFe");
        const std::string chave = conteudo(cons, "chNFe");
        // Set before validation, so the call record names the key even when the query is refused.
        call.key = chave;
        const std::string erro = esquema(cons, "consSitNFe_v4.00.xsd");
        const std::string cUF = chave.size() >= 2 ? chave.substr(0, 2) : "41";
        auto ret = [&](int c, const std::string& m, const std::string& resto) {
            call.cStat = c;
            call.xMotivo = m;
            return "<retConsSitNFe versao=\"4.00\" xmlns=\"" + std::string(kNs) + "\">" +
                   cabecalhoRet(std::to_string(c), m, cUF) + "<chNFe>" + chave + "</chNFe>" + resto +
                   "</retConsSitNFe>";
        };
        if (!erro.empty()) return ret(215, "Rejeição: Falha no schema XML [" + erro + "]", {});
        std::lock_guard<std::mutex> l(mutex);
        const SefazNote* n = notaDaChave(chave);
        if (!n) return ret(217, "Rejeição: NF-e não consta na base de dados da SEFAZ", {});
        // For a cancelled note the outer status is 101, while the protocol inside is still the one
        // that authorised it with 100. The registered events follow in the order they came.
        std::string resto = protocolo(n->cStat == 101 ? autorizada(*n) : *n);
        for (const std::string& e : n->events) resto += e;
        return ret(n->cStat, n->cStat == 101 ? "Cancelamento de NF-e homologado" : n->xMotivo, resto);
    }

    // The authorisation protocol of a note cancelled since.
    static SefazNote autorizada(SefazNote n) {
        // Works on a copy taken by value, so the kept note remains cancelled. The reason is the
        // usual text, even if setAuthorisation had given another.
        n.cStat = 100;
        n.xMotivo = "Autorizado o uso da NF-e";
        return n;
    }

    std::string status(const std::string& msg, SefazCall& call) {
        const std::string cons = elemento(msg, "consStatServ");
        const std::string erro = esquema(cons, "consStatServ_v4.00.xsd");
        std::string cUF = conteudo(cons, "cUF");
        if (cUF.empty()) cUF = "41";
        // The mode plays no part here; only a schema failure changes the answer from 107.
        call.cStat = erro.empty() ? 107 : 215;
        call.xMotivo = erro.empty() ? "Serviço em Operação" : "Rejeição: Falha no schema XML [" + erro + "]";
        return "<retConsStatServ versao=\"4.00\" xmlns=\"" + std::string(kNs) + "\">" +
               cabecalhoRet(std::to_string(call.cStat), call.xMotivo, cUF) +
               "<tMed>1</tMed></retConsStatServ>";
    }

    std::string evento(const std::string& msg, SefazCall& call) {
        const std::string env = elemento(msg, "envEvento");
        const std::string idLote = conteudo(env, "idLote");
        std::string retornos;
        const std::string primeiro = elemento(env, "evento");
        const std::string tipo = conteudo(primeiro, "tpEvento");
        // The type of the first event chooses the schema for the whole lot: the cancellation one
        // for 110111, the general one for any other type.
        const std::string erro =
            esquema(env, tipo == "110111" ? "envEventoCancNFe_v1.00.xsd" : "envEvento_v1.00.xsd");
        std::string cOrgao = conteudo(primeiro, "cOrgao");
        auto ret = [&](int c, const std::string& m) {
            return "<retEnvEvento versao=\"1.00\" xmlns=\"" + std::string(kNs) + "\"><idLote>" + idLote +
                   "</idLote><tpAmb>2</tpAmb><verAplic>" + kVerAplic + "</verAplic><cOrgao>" + cOrgao +
                   "</cOrgao><cStat>" + std::to_string(c) + "</cStat><xMotivo>" + m + "</xMotivo>" +
                   retornos + "</retEnvEvento>";
        };
        if (!erro.empty()) {
            call.cStat = 215;
            call.xMotivo = "Rejeição: Falha no schema XML [" + erro + "]";
            return ret(215, call.xMotivo);
        }
        // Handles the events one by one, each search starting after the text of the event just
        // read. The results gather in `retornos`, which `ret` places in the answer.
        for (std::size_t desde = 0;;) {
            const std::size_t a = env.find("<evento", desde);
            if (a == std::string::npos) break;
            const std::string ev = elemento(env, "evento", a);
            desde = a + ev.size();
            retornos += registrarEvento(ev, call);
        }
        // 128 speaks for the lot only; each event's own outcome is in its retEvento. The call
        // record is overwritten by each event, so it ends up with the last one.
        return ret(128, "Lote de Evento Processado");
    }

    std::string registrarEvento(const std::string& ev, SefazCall& call) {
        Doc doc = ler(ev);
        const std::string chave = conteudo(ev, "chNFe");
        const std::string tipo = conteudo(ev, "tpEvento");
        const std::string seq = conteudo(ev, "nSeqEvento");
        const std::string cOrgao = conteudo(ev, "cOrgao");
        call.key = chave;
        // 135 also serves as the mark for "accepted so far": the steps below register the event
        // and give it a protocol only while it still stands.
        int c = 135;
        std::string m = "Evento registrado e vinculado a NF-e";
        std::string nProt;
        std::string digest;
        Cert signatario;
        // Checked before the lock is taken, since it needs nothing from the kept notes.
        const std::string erroAssinatura =
            doc ? assinatura(doc.get(), "infEvento", digest, signatario) : "XML mal formado";
        std::lock_guard<std::mutex> l(mutex);
        SefazNote* n = notaDaChave(chave);
        // The order of these cases matters. A second cancellation must be caught as 573 first,
        // because a cancelled note has status 101 and would also meet the later test for "not
        // 100".
        if (!erroAssinatura.empty()) {
            c = 297;
            m = "Rejeição: Assinatura difere do calculado [" + erroAssinatura + "]";
        } else if (!n) {
            c = 494;
            m = "Rejeição: Chave de Acesso inexistente";
        } else if (tipo == "110111" && n->cStat == 101) {
            c = 573;
            m = "Rejeição: Duplicidade de Evento";
        } else if (tipo == "110111" && n->cStat != 100) {
            c = 218;
            m = "Rejeição: NF-e já está cancelada ou não autorizada na base de dados da SEFAZ";
        } else if (tipo == "110111" && conteudo(ev, "nProt") != n->nProt) {
            c = 222;
            m = "Rejeição: Protocolo de Autorização de Uso difere do cadastrado";
        }
        // Takes over only an event that would have been accepted, so real errors keep their own
        // codes. Unlike the authorisation, it reads the mode directly, as the lock is already
        // held.
        if (c == 135 && mode == SefazMode::reject) {
            // Refused as the test says (a cancellation out of its window ...).
            c = rejectCode;
            m = rejectReason;
        }
        const std::string dh = agoraAqui();
        // Refused events do not use up a protocol number.
        if (c == 135) nProt = novoProtocolo(chave.substr(0, 2));
        const std::string ret =
            "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>" + std::string(kVerAplic) +
            "</verAplic><cOrgao>" + cOrgao + "</cOrgao><cStat>" + std::to_string(c) + "</cStat><xMotivo>" +
            m + "</xMotivo><chNFe>" + chave + "</chNFe><tpEvento>" + tipo + "</tpEvento><nSeqEvento>" + seq +
            "</nSeqEvento><dhRegEvento>" + dh + "</dhRegEvento>" +
            (nProt.empty() ? std::string() : "<nProt>" + nProt + "</nProt>") + "</infEvento></retEvento>";
        // Done after the answer is composed, because the stored event joins the request with that
        // answer. Only a cancellation changes the note's status; other events are just added to
        // its list.
        if (c == 135 && n) {
            if (tipo == "110111") {
                n->cStat = 101;
                n->xMotivo = "Cancelamento de NF-e homologado";
            }
            n->events.push_back("<procEventoNFe versao=\"1.00\" xmlns=\"" + std::string(kNs) + "\">" + ev +
                                ret + "</procEventoNFe>");
        }
        call.cStat = c;
        call.xMotivo = m;
        return ret;
    }

    // Whether a number of `a` to `b` of the series was voided before.
    bool jaInutilizada(const std::string& cnpj, const std::string& mod, const std::string& serie, int a,
                       int b) const {
        // The closing bar keeps series 1 from matching the entries of series 10.
        const std::string serieDe = cnpj + "|" + mod + "|" + serie + "|";
        for (const std::string& v : voided) {
            // rfind with position 0 looks only at the start of the text, so this means "does not
            // begin with".
            if (v.rfind(serieDe, 0) != 0) continue;
            const std::string faixa = v.substr(serieDe.size());
            const std::size_t barra = faixa.find('|');
            const int de = std::atoi(faixa.substr(0, barra).c_str());
            const int ate = std::atoi(faixa.substr(barra + 1).c_str());
            // Two ranges overlap when each begins no later than the other ends. Against a voided
            // 10 to 20, a request for 15 to 30 overlaps, while one for 21 to 30 does not.
            if (de <= b && a <= ate) return true;
        }
        return false;
    }

    std::string inutilizacao(const std::string& msg, SefazCall& call) {
        const std::string inut = elemento(msg, "inutNFe");
        const std::string erro = esquema(inut, "inutNFe_v4.00.xsd");
        const std::string cUF = conteudo(inut, "cUF");
        const std::string ano = conteudo(inut, "ano"), cnpj = conteudo(inut, "CNPJ"),
                          mod = conteudo(inut, "mod"), serie = conteudo(inut, "serie"),
                          ini = conteudo(inut, "nNFIni"), fim = conteudo(inut, "nNFFin");
        // 102 means "accepted so far", and each later check runs only while it still stands. The
        // first failure therefore decides the answer.
        int c = 102;
        std::string m = "Inutilização de número homologado";
        std::string digest;
        Cert signatario;
        Doc doc = ler(inut);
        // The schema comes first, so the signature is looked at only in a document known to be
        // well formed.
        if (!erro.empty()) {
            c = 215;
            m = "Rejeição: Falha no schema XML [" + erro + "]";
        } else if (const std::string e = assinatura(doc.get(), "infInut", digest, signatario); !e.empty()) {
            c = 297;
            m = "Rejeição: Assinatura difere do calculado [" + e + "]";
        }
        std::string nProt;
        {
            std::lock_guard<std::mutex> l(mutex);
            if (c == 102 && mode == SefazMode::reject) {
                c = rejectCode;
                m = rejectReason;
            }
            if (c == 102 && jaInutilizada(cnpj, mod, serie, std::atoi(ini.c_str()), std::atoi(fim.c_str()))) {
                c = 256;
                m = "Rejeição: Uma NF-e da faixa já está inutilizada na Base de dados da SEFAZ";
            }
            if (c == 102) {
                const int a = std::atoi(ini.c_str()), b = std::atoi(fim.c_str());
                // A kept note blocks its number whatever its status, cancelled and denied ones
                // included. Model and series are compared as text, so the request must write them
                // without leading zeros.
                for (const SefazNote& n : notes)
                    if (n.cnpj == cnpj && std::to_string(n.model) == mod &&
                        std::to_string(n.series) == serie && n.number >= a && n.number <= b) {
                        c = 241;
                        m = "Rejeição: Um número da faixa já foi utilizado";
                    }
            }
            if (c == 102) {
                // A number is drawn and the range recorded only after all the checks. The lock is
                // held since the first of them, so two overlapping requests cannot both succeed.
                nProt = novoProtocolo(cUF);
                voided.push_back(cnpj + "|" + mod + "|" + serie + "|" + ini + "|" + fim);
            }
        }
        call.cStat = c;
        call.xMotivo = m;
        return "<retInutNFe versao=\"4.00\" xmlns=\"" + std::string(kNs) +
               "\"><infInut><tpAmb>2</tpAmb><verAplic>" + kVerAplic + "</verAplic><cStat>" +
               std::to_string(c) + "</cStat><xMotivo>" + m + "</xMotivo><cUF>" + cUF + "</cUF><ano>" + ano +
               "</ano><CNPJ>" + cnpj + "</CNPJ><mod>" + mod + "</mod><serie>" + serie + "</serie><nNFIni>" +
               ini + "</nNFIni><nNFFin>" + fim + "</nNFFin><dhRecbto>" + agoraAqui() + "</dhRecbto>" +
               (nProt.empty() ? std::string() : "<nProt>" + nProt + "</nProt>") + "</infInut></retInutNFe>";
    }

    // ---- HTTP ----

    Answer atender(const Request& r, SefazStandIn::Context& ctx) {
        Answer a;
        a.headers = {"Content-Type: application/soap+xml; charset=utf-8"};
        const std::string corpo = elemento(r.body, "nfeDadosMsg");
        const std::size_t ns = corpo.find("/wsdl/");
        // The service name lies between "/wsdl/" and the closing quote of the namespace:
        // ".../wsdl/NFeStatusServico4" gives NFeStatusServico4. Without either mark it stays
        // empty.
        const std::size_t aspas = ns == std::string::npos ? ns : corpo.find('"', ns);
        const std::string servico =
            aspas == std::string::npos ? std::string() : corpo.substr(ns + 6, aspas - ns - 6);
        // Handler, mode and delay are copied under the lock and used after its release. The
        // handlers lock the same mutex themselves, and addService may replace an entry while one
        // is running.
        Service s;
        SefazMode modo;
        int espera;
        {
            std::lock_guard<std::mutex> l(mutex);
            const auto it = services.find(servico);
            if (it != services.end()) s = it->second;
            modo = mode;
            espera = delayMs;
        }
        // An unknown service is answered with 404 and leaves no call record.
        if (!s) {
            a.status = 404;
            a.reason = "Not Found";
            a.body = "Serviço desconhecido: " + servico;
            return a;
        }
        // An authority that went away right after taking a note: nothing
        // else reaches it, and no answer comes back.
        if (modo == SefazMode::lose && servico != "NFeAutorizacao4") {
            a.dropped = true;
            return a;
        }
        SefazCall call;
        call.service = servico;
        call.received = std::chrono::steady_clock::now();
        const std::string resposta = s(conteudo(r.body, "nfeDadosMsg"), call, ctx);
        {
            std::lock_guard<std::mutex> l(mutex);
            // Recorded before the wait and before the answer is dropped, so a test can see that
            // the call arrived while the client is still waiting or gets nothing.
            calls.push_back(call);
        }
        // A slow authority is slow to authorise, to register events and to
        // void numbers; its consult answers at once.
        if (modo == SefazMode::slow && (servico == "NFeAutorizacao4" || servico == "NFeRetAutorizacao4" ||
                                        servico == "NFeRecepcaoEvento" || servico == "NFeRecepcaoEvento4" ||
                                        servico == "NFeInutilizacao4")) {
            // Waits in steps of 20 milliseconds and without the lock. The setters stay usable, and
            // the destructor can cut a long delay short through `parando`.
            const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(espera);
            while (std::chrono::steady_clock::now() < fim && !parando)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The note is taken; its answer is lost on the way back.
        a.dropped = modo == SefazMode::lose;
        {
            std::lock_guard<std::mutex> l(mutex);
            // The message has been handled in full and only the answer is dropped. After
            // loseAnswers with a count of 2, the next two answers of that service are lost and the
            // third goes out. A service not named before starts at zero.
            if (int& n = answersToLose[servico]; n > 0) {
                --n;
                a.dropped = true;
            }
        }
        a.body = SefazStandIn::envelope(servico, resposta);
        return a;
    }
};

SefazStandIn::SefazStandIn(SefazOptions options) : d_(std::make_unique<Impl>()) {
    d_->options = std::move(options);
    // Falls back to the schemas in the source tree, so the directory must exist where the tests
    // run.
    if (d_->options.schemasDir.empty())
        d_->options.schemasDir = std::string(ZV_SOURCE_DIR) + "/nfe/schemas/PL_009_V4";
    Options o;
    o.requireClientCert = true;
    o.port = d_->options.port;
    o.certPem = d_->options.serverCertPem;
    o.keyPem = d_->options.serverKeyPem;
    // The authority's certificate is offered only when the test brought no server certificate;
    // with its own, serverCaPem returns an empty text.
    d_->serverCa = o.certPem.empty() ? pki().caPem : std::string();
    // Wraps a member function as a service handler. The built-in ones reach the state through
    // `this` and ignore the context, which serves handlers added from outside.
    auto n = [this](const char* nome, std::string (Impl::*f)(const std::string&, SefazCall&)) {
        d_->services[nome] = [this, f](const std::string& m, SefazCall& c, Context&) {
            return (d_.get()->*f)(m, c);
        };
    };
    n("NFeAutorizacao4", &Impl::autorizacao);
    n("NFeRetAutorizacao4", &Impl::retAutorizacao);
    n("NFeConsultaProtocolo4", &Impl::consulta);
    n("NFeStatusServico4", &Impl::status);
    n("NFeRecepcaoEvento4", &Impl::evento);
    // Some states' tables name the event service without its version.
    n("NFeRecepcaoEvento", &Impl::evento);
    n("NFeInutilizacao4", &Impl::inutilizacao);
    d_->server = std::make_unique<Server>(o, d_->options.clientCaPem);
    // Set after all the services are in the map, which is filled above without a lock.
    d_->server->setHandler([this](const Request& r) {
        Context ctx{*d_};
        return d_->atender(r, ctx);
    });
}

SefazStandIn::~SefazStandIn() {
    // The flag comes first so that a request held in slow mode stops waiting, and then the server
    // is destroyed while the rest of the state still exists. Left to the members' own order, the
    // server would go after the mutex and the maps its handlers use.
    d_->parando = true;
    d_->server.reset();
}

int SefazStandIn::port() const { return d_->server->port(); }
std::string SefazStandIn::url() const { return d_->server->url(); }
std::string SefazStandIn::serverCaPem() const { return d_->serverCa; }

void SefazStandIn::setMode(SefazMode mode) {
    std::lock_guard<std::mutex> l(d_->mutex);
    d_->mode = mode;
    // Done under the lock, so mode and server change together. Setting any mode other than down
    // brings the server back.
    d_->server->setDown(mode == SefazMode::down);
}

SefazMode SefazStandIn::mode() const {
    std::lock_guard<std::mutex> l(d_->mutex);
    return d_->mode;
}

// Atomic, so no lock is needed. A negative value puts the clock behind the machine's.
void SefazStandIn::setClockAhead(long long seconds) { d_->adiantamento = seconds; }

void SefazStandIn::loseAnswers(const std::string& service, int count) {
    std::lock_guard<std::mutex> l(d_->mutex);
    // Replaces what was left of an earlier count instead of adding to it; zero cancels it.
    d_->answersToLose[service] = count;
}

void SefazStandIn::setDelay(int milliseconds) {
    std::lock_guard<std::mutex> l(d_->mutex);
    // Applies to requests that arrive afterwards; an answer already being held keeps the delay it
    // started with.
    d_->delayMs = milliseconds;
}

void SefazStandIn::setRejection(int cStat, std::string xMotivo) {
    std::lock_guard<std::mutex> l(d_->mutex);
    d_->rejectCode = cStat;
    d_->rejectReason = std::move(xMotivo);
}

void SefazStandIn::setDenial(int cStat, std::string xMotivo) {
    std::lock_guard<std::mutex> l(d_->mutex);
    d_->denyCode = cStat;
    d_->denyReason = std::move(xMotivo);
}

// Queues one list for one note; notes use them in the order they were added. With the queue empty,
// payments are not compared with anything.
void SefazStandIn::expectPayments(std::vector<SefazPayment> payments) {
    std::lock_guard<std::mutex> l(d_->mutex);
    d_->expectedPayments.push_back(std::move(payments));
}

// Zero at the end of a test means that every expected list was used by a note.
std::size_t SefazStandIn::pendingPaymentExpectations() const {
    std::lock_guard<std::mutex> l(d_->mutex);
    return d_->expectedPayments.size();
}

// The suffix is added to the protocol of authorised and denied notes, not to those of events or
// voidings.
void SefazStandIn::setAuthorisation(std::string xMotivo, std::string protocolSuffix) {
    std::lock_guard<std::mutex> l(d_->mutex);
    d_->authoriseReason = std::move(xMotivo);
    d_->protocolSuffix = std::move(protocolSuffix);
}

// The running count is not reset. With 4 notes counted so far and n set to 3, the second note from
// now is the one refused.
void SefazStandIn::setRejectEvery(int n) {
    std::lock_guard<std::mutex> l(d_->mutex);
    d_->rejectEvery = n;
}

// Returns a copy, so a test can go through it while further requests arrive.
std::vector<SefazNote> SefazStandIn::notes() const {
    std::lock_guard<std::mutex> l(d_->mutex);
    return d_->notes;
}

std::optional<SefazNote> SefazStandIn::note(const std::string& key) const {
    std::lock_guard<std::mutex> l(d_->mutex);
    for (const SefazNote& n : d_->notes)
        if (n.key == key) return n;
    return std::nullopt;
}

std::vector<SefazCall> SefazStandIn::calls() const {
    std::lock_guard<std::mutex> l(d_->mutex);
    return d_->calls;
}

std::vector<SefazCall> SefazStandIn::calls(const std::string& service) const {
    std::vector<SefazCall> r;
    // The locking happens inside calls(), which returns a copy. Taking the mutex here as well
    // would block for good.
    for (const SefazCall& c : calls())
        if (c.service == service) r.push_back(c);
    return r;
}

std::vector<std::string> SefazStandIn::voided() const {
    std::lock_guard<std::mutex> l(d_->mutex);
    return d_->voided;
}

// A name already present is replaced, so a built-in service can be overridden. The handler runs
// without the lock and may be called for several requests.
void SefazStandIn::addService(const std::string& name, Service service) {
    std::lock_guard<std::mutex> l(d_->mutex);
    d_->services[name] = std::move(service);
}

// `message` goes in as it stands, so it must already be well-formed XML without a declaration of
// its own. The namespace ends in the service's name, as in the requests.
std::string SefazStandIn::envelope(const std::string& service, const std::string& message) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body><nfeResultMsg "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" +
           service + "\">" + message + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// Rewrites only the address lines of an INI-style table and passes section headings, comments and
// other settings through, so the client finds the layout it knows.
std::string sefazServiceTable(const std::string& builtInTable, const std::string& baseUrl) {
    std::stringstream in(builtInTable);
    std::string out, secao;
    for (std::string linha; std::getline(in, linha);) {
        // Carriage returns are dropped, so a table with Windows line ends comes out with plain
        // ones.
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        if (!linha.empty() && linha[0] == '[') secao = linha;
        const std::size_t igual = linha.find('=');
        // An address is a value starting with "http" under a key that does not start with "URL-".
        // The WSDL_ and SOAP_ sections are left alone, as their values are names inside the
        // messages and not places to connect to.
        const bool endereco = igual != std::string::npos && linha.compare(0, 4, "URL-") != 0 &&
                              linha.compare(igual + 1, 4, "http") == 0 && secao.rfind("[WSDL_", 0) != 0 &&
                              secao.rfind("[SOAP_", 0) != 0;
        if (endereco) {
            // The path takes the key up to its first underscore: "NfeAutorizacao_4.00" becomes
            // "/ws/NfeAutorizacao". A key without an underscore is used whole. atender does not
            // read this path, as it goes by the message's namespace.
            const std::string chave = linha.substr(0, igual);
            linha = chave + "=" + baseUrl + "/ws/" + chave.substr(0, chave.find('_'));
        }
        out += linha + "\n";
    }
    return out;
}

}  // namespace standin
