/*
 * Signs in to a PIX provider, builds each request's URL, headers and body, sends it, and turns the
 * answer or its failure into something the endpoint objects can read. The token request and the
 * endpoint calls share one transport, fHttpSend, so authentication has to be finished and the
 * transport cleared before an operation fills in its own path, query and body. Hooks and events
 * may rewrite the request just before it goes out and the answer just after it comes in, and their
 * changes are carried on to the next step. The certificate variant adds its key material in the
 * header step, so token requests present it as well. URL and query helpers at the top serve both
 * the form bodies and the addresses.
 */
#include "pix/psp/zv_psp.h"

#include <algorithm>
#include <filesystem>

#include "pix/pix_log_mask.h"
#include "pix/psp/zv_pixcd.h"
#include "platform/core/base64.h"
#include "platform/core/openssl_utils.h"
#include "platform/core/station_folder.h"
#include "platform/core/text_utils.h"
#include "platform/net/content_decoding.h"

namespace zv {

namespace {

// The longest a call to the provider may take when no longer time-out is set.
constexpr int kPrazoPIXMs = 30000;

// Takes an unsigned byte so that the bytes of multi-byte UTF-8 characters compare as 0x80 and
// above and are encoded. Punctuation outside the list, such as "-", ".", "_" and "~", passes
// through unchanged.
bool precisaCodificar(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return true;
    switch (c) {
        case '"':
        case '#':
        case '%':
        case '&':
        case '+':
        case '/':
        case ':':
        case ';':
        case '<':
        case '=':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
            return true;
        default:
            return false;
    }
}

// Gives -1 for a character that is no hexadecimal digit, which lets DecodificarURL tell a real
// escape from a stray percent sign.
int hexValor(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// A dynamic_cast also matches base classes, so derived types have to be tested before their bases.
// With EZvPixException first, an EZvPixHttpException would be logged under the name of its base. A
// new exception class belongs above the class it derives from.
std::string NomeDaClasseExcecao(const std::exception& e) {
    if (dynamic_cast<const EZvPSPException*>(&e)) return "EZvPSPException";
    if (dynamic_cast<const EZvPixHttpException*>(&e)) return "EZvPixHttpException";
    if (dynamic_cast<const EZvPixException*>(&e)) return "EZvPixException";
    if (dynamic_cast<const EZvJSONException*>(&e)) return "EZvJSONException";
    if (dynamic_cast<const EZvOpenSSLException*>(&e)) return "EZvOpenSSLException";
    if (dynamic_cast<const EZvConvertError*>(&e)) return "EZvConvertError";
    if (dynamic_cast<const EZvException*>(&e)) return "EZvException";
    return "Exception";
}

std::string AmbienteToNome(TZvPixCDAmbiente a) {
    switch (a) {
        case ambTeste:
            return "ambTeste";
        case ambProducao:
            return "ambProducao";
        case ambPreProducao:
            return "ambPreProducao";
    }
    // Reached only by a number cast to the enumeration that matches none of its values; the name
    // is then empty.
    return {};
}

// ---- URL elements and query parameters ----------------------------------

std::string CodificarElementoURL(std::string_view s) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        // Without the cast a byte above 0x7F could be negative where char is signed, and the shift
        // below would index outside kHex. Example: 0xC3 gives 12 and 3, so "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (precisaCodificar(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// Works byte by byte in one pass, so decoded text is not decoded again: "%2541" becomes "%41". A
// "+" stays a plus sign and is not turned into a blank.
std::string DecodificarURL(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits must lie inside the text, so a "%" among the last two characters is copied
        // as it is. With "%41" the digits 4 and 1 give 4 * 16 + 1 = 65, the letter A; "%4G" fails
        // the digit test and stays whole.
        if (s[i] == '%' && i + 2 < s.size()) {
            const int a = hexValor(s[i + 1]), b = hexValor(s[i + 2]);
            if (a >= 0 && b >= 0) {
                out += static_cast<char>(a * 16 + b);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The name must not contain "=", because the readers split a line at its first one. The value may:
// "a" with "b=c" is stored as "a=b=c" and read back as "a" and "b=c".
void TZvQueryParams::Add(std::string_view name, std::string_view value) {
    linhas_.push_back(std::string(name) + "=" + std::string(value));
}

// A line without "=" counts as a name with an empty value. An index out of range raises
// std::out_of_range, a negative one too, since the cast turns it into a huge number.
std::string TZvQueryParams::Names(int i) const {
    const std::string& l = linhas_.at(static_cast<std::size_t>(i));
    const std::size_t eq = l.find('=');
    return eq == std::string::npos ? l : l.substr(0, eq);
}

std::string TZvQueryParams::ValueFromIndex(int i) const {
    const std::string& l = linhas_.at(static_cast<std::size_t>(i));
    const std::size_t eq = l.find('=');
    return eq == std::string::npos ? std::string() : l.substr(eq + 1);
}

// The comparison is case-sensitive. An empty result can mean either that the name is absent or
// that its value is empty.
std::string TZvQueryParams::Values(std::string_view name) const {
    for (int i = 0; i < Count(); ++i)
        if (Names(i) == name) return ValueFromIndex(i);
    return {};
}

// Replacing in place keeps the parameter's position in the query. Later lines with the same name
// are left alone, and Values does not see them.
void TZvQueryParams::SetValues(std::string_view name, std::string_view value) {
    for (int i = 0; i < Count(); ++i) {
        if (Names(i) == name) {
            linhas_[static_cast<std::size_t>(i)] = std::string(name) + "=" + std::string(value);
            return;
        }
    }
    Add(name, value);
}

// Name and value are encoded separately and joined afterwards, so an "&" or "=" inside a value
// cannot be taken for a separator. The lines "a=1", "=x" and "b=2 3" give "a=1&b=2%203".
std::string TZvQueryParams::AsURL() const {
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        const std::string nome = Names(i);
        if (nome.empty()) continue;
        if (!out.empty()) out += '&';
        out += CodificarElementoURL(nome) + "=" + CodificarElementoURL(ValueFromIndex(i));
    }
    return out;
}

void TZvQueryParams::SetAsURL(std::string_view text) {
    linhas_.clear();
    std::string t = str::Trim(text);
    if (!t.empty() && t[0] == '?') t.erase(0, 1);
    t = DecodificarURL(t);
    if (t.empty()) return;
    std::size_t start = 0;
    // Runs one step past the last character so that the final piece, which has no "&" behind it,
    // is stored too. For "a=1&b=2" the cuts fall at 3 and 7, giving "a=1" and "b=2". Two
    // separators in a row leave an empty line, which AsURL later skips.
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == '&') {
            linhas_.push_back(t.substr(start, i - start));
            start = i + 1;
        }
    }
}

// ---- TZvPSP -------------------------------------------------------------

TZvPSP::TZvPSP(TZvComponent* AOwner, std::string className)
    : TZvComponent(AOwner), fClassName(std::move(className)) {
    // The endpoints receive a pointer to this object, so they are created in the body, when the
    // transport and the other members already exist.
    fepPix = std::make_unique<TZvPixEndPointPix>(this);
    fepCob = std::make_unique<TZvPixEndPointCob>(this);
    fepCobV = std::make_unique<TZvPixEndPointCobV>(this);
    // Client secrets and tokens travel with every call: never in clear. The
    // counter waits on these calls, so each has a short overall deadline.
    fHttpSend.SomenteHttps = true;
    // Stands until ConfigurarTimeOut finds a time-out other than zero in the bound component.
    fHttpSend.Deadline = kPrazoPIXMs;
}

// The bound component holds a pointer back to this provider and has to be told before the object
// goes away.
TZvPSP::~TZvPSP() {
    if (fPixCD) fPixCD->RemoverPSP(this);
}

void TZvPSP::SetChavePIX(std::string_view value) {
    // The test for an empty stored key matters on first use: without it an empty value would equal
    // the initial empty key and return quietly instead of being checked below.
    if (!fChavePIX.empty() && value == fChavePIX) return;
    // The type is determined before anything is stored, so a rejected key leaves the previous key
    // and its type in place.
    const TZvPIXTipoChave tipo = IdentificarTipoChave(value);
    if (tipo == tchNenhuma) throw EZvPixException(str::Format("Chave Inválida: %s", {value}));
    fChavePIX = str::Trim(value);
    fTipoChave = tipo;
}

void TZvPSP::SetClientID(std::string_view value) {
    // The old token stays stored, but with the flag down the next VerificarAutenticacao obtains a
    // new one for the new client. Setting the same value again keeps the session.
    if (fClientID.Set(value)) fpAutenticado = false;
}

void TZvPSP::SetClientSecret(std::string_view value) {
    if (fClientSecret.Set(value)) fpAutenticado = false;
}

// Binding is mutual, and each side may call the other's setter. The field is therefore changed
// before the partner is called: a call back with the same value meets the equality test at the top
// and returns, which ends the recursion. The old partner is released before the new one is stored.
void TZvPSP::SetZvPixCD(TZvPixCD* value) {
    if (value == fPixCD) return;
    TZvPixCD* anterior = fPixCD;
    fPixCD = nullptr;
    if (anterior && anterior->fPSP == this) anterior->SetPSP(nullptr);
    fPixCD = value;
    if (value && value->fPSP != this) value->SetPSP(this);
}

std::string TZvPSP::NomeDoEscopo(TZvPSPScope scope) const {
    switch (scope) {
        case scCobWrite:
            return "cob.write";
        case scCobRead:
            return "cob.read";
        case scCobVWrite:
            return "cobv.write";
        case scCobVRead:
            return "cobv.read";
        case scLoteCobVWrite:
            return "lotecobv.write";
        case scLoteCobVRead:
            return "lotecobv.read";
        case scPixWrite:
            return "pix.write";
        case scPixRead:
            return "pix.read";
        case scWebhookWrite:
            return "webhook.write";
        case scWebhookRead:
            return "webhook.read";
        case scPayloadLocationWrite:
            return "payloadlocation.write";
        case scPayloadLocationRead:
            return "payloadlocation.read";
    }
    return {};
}

std::string TZvPSP::TextoDosEscopos(const TZvPSPScopes& scopes) const {
    std::string out;
    for (TZvPSPScope s : scopes) {
        if (!out.empty()) out += ' ';
        out += NomeDoEscopo(s);
    }
    return out;
}

void TZvPSP::ExigirPixCD() const {
    if (!fPixCD) throw EZvPixException("Componente ZvPSP não atribuido");
}

// Without a bound component the line is dropped silently, so this can be called at any time, even
// while an error is being raised.
void TZvPSP::RegistrarNoLog(const std::string& linha) const {
    if (fPixCD) fPixCD->RegistrarLog(linha);
}

// The fallback of 1 lies below the lowest level tested here, which is 2, so an unbound provider
// does not build log texts.
int TZvPSP::NivelDeLog() const { return fPixCD ? fPixCD->NivelLog() : 1; }

TZvPixCDAmbiente TZvPSP::Ambiente() const {
    ExigirPixCD();
    return fPixCD->Ambiente();
}

// The base has no address of its own. A provider has to override this, or CalcularURLEndPoint
// raises on its first call.
std::string TZvPSP::ObterURLAmbiente(TZvPixCDAmbiente /*Ambiente*/) {
    throw EZvPixHttpException(
        str::Format("Método %s não implementado na Classe %s", {"ObterURLAmbiente", fClassName}));
}

void TZvPSP::ConfigurarHTTP() {
    if (NivelDeLog() >= 3) RegistrarNoLog("ConfigurarHTTP");
    ConfigurarProxy();
    ConfigurarTimeOut();
}

void TZvPSP::ConfigurarProxy() {
    if (NivelDeLog() >= 4) RegistrarNoLog("ConfigurarProxy");
    ExigirPixCD();
    TZvHttpProxy& p = fPixCD->Proxy();
    fHttpSend.ProxyHost = p.Host;
    fHttpSend.ProxyPort = p.Port;
    fHttpSend.ProxyUser = p.User;
    // Pass gives a plain copy of the password, which is overwritten as soon as the transport has
    // taken it.
    std::string senha = p.Pass();
    fHttpSend.SetProxyPass(senha);
    WipeText(senha);
}

void TZvPSP::ConfigurarTimeOut() {
    if (NivelDeLog() >= 4) RegistrarNoLog("ConfigurarTimeOut");
    ExigirPixCD();
    const int t = fPixCD->TimeOut();
    // Zero means that no time-out was set and leaves the transport's values as they are.
    if (t == 0) return;
    // The component's time-out limits each phase, while the deadline covers the whole call and
    // never falls below 30 seconds. A time-out of 5000 gives phases of 5000 and a deadline of
    // 30000; one of 60000 gives 60000 for both.
    fHttpSend.Deadline = std::max(t, kPrazoPIXMs);
    fHttpSend.ReadTimeout = t;
    fHttpSend.ConnectTimeout = t;
    fHttpSend.SendTimeout = t;
    fHttpSend.SocksTimeout = t;
    fHttpSend.TunnelTimeout = t;
}

// Appends to the header list on every transmission, so the list has to be cleared between requests
// or the line would appear twice. The encodings offered here are the ones TransmitirHttp looks for
// in the answer.
void TZvPSP::ConfigurarHeaders(const std::string& Method, const std::string& AURL) {
    if (NivelDeLog() >= 3) RegistrarNoLog("ConfigurarHeaders( " + Method + ", " + MascararURL(AURL) + " )");
    fHttpSend.Headers.push_back("Accept-Encoding: gzip, compress, deflate");
}

void TZvPSP::InserirBearer(const std::string& token) {
    fHttpSend.Headers.insert(fHttpSend.Headers.begin(), "Authorization:Bearer " + token);
}

// An empty token adds no header. That is the case for a provider that keeps the base Autenticar,
// which sets the flag without obtaining a token.
void TZvPSP::ConfigurarAutenticacao(const std::string& Method, const std::string& EndPoint) {
    if (NivelDeLog() >= 3) RegistrarNoLog("ConfigurarAutenticacao( " + Method + ", " + EndPoint + " )");
    std::string token = fpToken.Get();
    if (!token.empty()) InserirBearer(token);
    WipeText(token);
}

void TZvPSP::DefinirParametrosDeCaminho(const std::string&, const std::string&) {}
void TZvPSP::DefinirParametrosDeConsulta(const std::string&, const std::string&) {}
void TZvPSP::AjustarCorpoRequisicao(const std::string&, const std::string&, std::string&) {}

void TZvPSP::LimparHTTP() {
    if (NivelDeLog() >= 3) RegistrarNoLog("LimparHTTP");
    fHttpSend.Clear();
    fURLPathParams.clear();
    fURLQueryParams.Clear();
}

// The order matters: authentication may send a token request through the same transport, and the
// clearing afterwards removes that request's headers and body before the operation adds its own.
void TZvPSP::PrepararHTTP() {
    if (NivelDeLog() >= 3) RegistrarNoLog("PrepararHTTP");
    ExigirPixCD();
    VerificarAutenticacao();
    LimparHTTP();
}

// Token, validity and the authenticated flag are kept, so clearing does not force a new sign-in.
void TZvPSP::Clear() {
    fHttpSend.Clear();
    fURLQueryParams.Clear();
    fepPix->Clear();
    fepCob->Clear();
    fepCobV->Clear();
}

// ---- Token life-cycle

void TZvPSP::Autenticar() { fpAutenticado = true; }

// Lets the application supply a token it already has, for example one saved from an earlier run.
// It counts only when the handler sets both the token and a validity; with either missing the
// answer is false and VerificarAutenticacao goes on to ask the provider.
bool TZvPSP::AutenticarManualmente() {
    if (!OnAntesAutenticar) return false;
    std::string token;
    TDateTime validade = 0;
    OnAntesAutenticar(token, validade);
    if (!token.empty() && validade != 0) {
        fpAutenticado = true;
        fpToken.Set(token);
        fpValidadeToken = validade;
        WipeText(token);
        if (NivelDeLog() >= 2)
            RegistrarNoLog("Efetuada autenticação manual\n - Validade: " +
                           FormatDateTime("dd/mm/yyyy hh:nn:ss", validade));
        return true;
    }
    WipeText(token);
    fpAutenticado = false;
    return false;
}

// The validity is checked even right after signing in, so a manually supplied token that has
// already expired is replaced before it is used.
void TZvPSP::VerificarAutenticacao() {
    if (!fpAutenticado && !AutenticarManualmente()) {
        if (NivelDeLog() >= 3) RegistrarNoLog("Autenticar");
        AutenticarEAvisar();
    }
    VerificarValidadeToken();
}

// A validity of zero means that no expiry is known, and the token is then not renewed on account
// of time. At the exact moment of expiry it still counts as valid, because the comparison is
// strict.
void TZvPSP::VerificarValidadeToken() {
    if (fpValidadeToken != 0 && Agora() > fpValidadeToken) {
        if (NivelDeLog() >= 3) RegistrarNoLog("RenovarToken");
        RenovarToken();
    }
}

void TZvPSP::RenovarToken() { AutenticarEAvisar(); }

// The event runs only when Autenticar returns normally; an exception from it skips the notice. The
// handler gets the token in clear, so the local copy is wiped afterwards.
void TZvPSP::AutenticarEAvisar() {
    Autenticar();
    if (OnDepoisAutenticar) {
        std::string token = fpToken.Get();
        OnDepoisAutenticar(token, fpValidadeToken);
        WipeText(token);
    }
}

void TZvPSP::LevantarErroHttp(int ResultCode, const std::string& Method, const std::string& URL) const {
    RegistrarELevantar(EZvPixHttpException(str::Format(
        "Erro HTTP: %d, Metodo: %s, URL: %s", {std::to_string(ResultCode), Method, MascararURL(URL)})));
}

// Only status 200 is accepted, so even another success code raises. Text that is not valid UTF-8
// is taken as ANSI and converted before parsing.
TZvJSONObject TZvPSP::ExigirRespostaToken(const std::string& URL, int ResultCode,
                                          const std::string& RespostaHttp) {
    if (ResultCode != 200) LevantarErroHttp(ResultCode, "POST", URL);
    try {
        return TZvJSONObject::Parse(str::IsValidUtf8(RespostaHttp) ? RespostaHttp
                                                                   : str::AnsiToUtf8(RespostaHttp));
    } catch (const EZvJSONException&) {
        return TZvJSONObject();
    }
}

// The caller must have put body, content type and credentials into the transport beforehand. The
// body may carry secrets and is wiped once sent; the answer holds the token, so both of its copies
// are wiped after parsing.
TZvJSONObject TZvPSP::PedirToken(const std::string& URL) {
    int codigo = 0;
    std::string resposta;
    TransmitirHttp("POST", URL, codigo, resposta);
    WipeText(fHttpSend.Document);
    TZvJSONObject json = ExigirRespostaToken(URL, codigo, resposta);
    WipeText(resposta);
    WipeText(fHttpRespStream);
    return json;
}

// The token is checked before any state changes, so a refused answer leaves the previous token and
// validity untouched.
void TZvPSP::AceitarToken(const TZvJSONObject& json) {
    std::string token = json.AsString("access_token");
    if (str::Trim(token).empty()) {
        WipeText(token);
        RegistrarELevantar(EZvPixHttpException("Erro de Autenticação"));
    }
    fpToken.Set(token);
    WipeText(token);
    // Counted from the moment the answer is processed, on the provider's own clock: 3600 seconds
    // accepted at 10:00:00 expire at 11:00:00.
    fpValidadeToken = IncSecond(Agora(), json.AsInt64("expires_in"));
    fpAutenticado = true;
}

// Basic authentication splits the decoded text at its first colon, so the ClientID itself must not
// contain one.
void TZvPSP::AdicionarBasicClientCredentials() {
    std::string credencial = ClientID() + ":" + ClientSecret();
    fHttpSend.Headers.push_back(
        "Authorization: Basic " +
        base64Encode(reinterpret_cast<const unsigned char*>(credencial.data()), credencial.size()));
    WipeText(credencial);
}

void TZvPSP::DefinirBasicDoTransporte() {
    fHttpSend.Protocol = "1.1";
    fHttpSend.UserName = ClientID();
    std::string segredo = ClientSecret();
    fHttpSend.SetPassword(segredo);
    WipeText(segredo);
}

// The transport is cleared first because clearing later would remove the form and the Basic header
// just added. AsURL writes the blanks between scopes as "%20", as in "scope=cob.write%20cob.read".
void TZvPSP::AutenticarComEscopoEBasic(const std::string& URL) {
    LimparHTTP();
    TZvQueryParams campos;
    campos.Add("grant_type", "client_credentials");
    campos.Add("scope", TextoDosEscopos(Scopes()));
    DefinirCorpoFormulario(campos);
    AdicionarBasicClientCredentials();
    AceitarToken(PedirToken(URL));
}

void TZvPSP::DefinirCorpoFormulario(const TZvQueryParams& campos) {
    fHttpSend.Document = campos.AsURL();
    fHttpSend.MimeType = "application/x-www-form-urlencoded";
}

void TZvPSP::DefinirCorpoJSON(const std::string& json) {
    fHttpSend.Document = json;
    fHttpSend.MimeType = "application/json";
}

// ---- Requests

std::string TZvPSP::CaminhoDoEndPoint(const std::string& /*Method*/, const std::string& EndPoint) {
    return str::Trim(EndPoint);
}

// Joins the environment's base address, the endpoint path, the path segments and the query. A base
// ending in "/v2/" with path "/cob", segment "abc" and parameter "revisao=1" ends in
// "/v2/cob/abc?revisao=1".
std::string TZvPSP::CalcularURLEndPoint(const std::string& Method, const std::string& EndPoint) {
    if (NivelDeLog() >= 4) RegistrarNoLog("CalcularURLEndPoint( " + Method + ", " + EndPoint + " )");
    const std::string caminho = CaminhoDoEndPoint(Method, EndPoint);
    std::string url = str::Trim(ObterURLAmbiente(Ambiente()));
    while (!url.empty() && url.back() == '/') url.pop_back();
    // The path is appended without a separator, after the base has lost its trailing slashes, so
    // it has to bring its own leading one.
    if (!caminho.empty()) url += caminho;
    // Both steps run before the segments and the query are read, which lets an override add,
    // change or remove entries in fURLPathParams and fURLQueryParams.
    DefinirParametrosDeCaminho(Method, EndPoint);
    DefinirParametrosDeConsulta(Method, EndPoint);
    for (const std::string& segmento : fURLPathParams) {
        // Encoding turns a slash inside a segment into "%2F", so an identifier cannot add a level
        // to the path.
        std::string s = CodificarElementoURL(segmento);
        while (!s.empty() && s.back() == '/') s.pop_back();
        if (url.empty() || url.back() != '/') url += '/';
        url += s;
    }
    const std::string consulta = fURLQueryParams.AsURL();
    if (!consulta.empty()) url += "?" + consulta;
    if (NivelDeLog() >= 4) RegistrarNoLog("  " + MascararURL(url));
    return url;
}

void TZvPSP::RegistrarMudancaDeRequisicao(int nivel, const std::string& urlAntes,
                                          const std::string& urlDepois, const std::string& metodoAntes,
                                          const std::string& metodoDepois) const {
    if (nivel < 3) return;
    if (urlDepois != urlAntes)
        RegistrarNoLog("  URL modificada: " + MascararURL(urlAntes) + " -> " + MascararURL(urlDepois));
    if (metodoDepois != metodoAntes)
        RegistrarNoLog("  Method modificado: " + metodoAntes + " -> " + metodoDepois);
}

// The comparison is made before the caller takes over the new values, the last moment at which
// both versions exist.
void TZvPSP::RegistrarMudancaDeResposta(int nivel, int codigoAntes, int codigoDepois,
                                        const std::string& antes, const std::string& depois) const {
    if (nivel < 3) return;
    if (codigoDepois != codigoAntes)
        RegistrarNoLog("  ResultCode modificado: " + std::to_string(codigoAntes) + " -> " +
                       std::to_string(codigoDepois));
    if (depois != antes) {
        RegistrarNoLog("  RespostaHttp Modificada");
        if (nivel >= 4) RegistrarNoLog("  RespostaHttp Original:\n" + MascararCorpo(antes));
    }
}

void TZvPSP::ChamarEventoQuandoAcessarEndPoint(const std::string& AEndPoint, std::string& AURL,
                                               std::string& AMethod) {
    if (!fpQuandoAcessarEndPoint) return;
    const int nivel = NivelDeLog();
    if (nivel >= 3)
        RegistrarNoLog("ChamarEventoQuandoAcessarEndPoint( " + AEndPoint + ", " + MascararURL(AURL) + ", " +
                       AMethod + " )");
    // The hook works on copies, so the originals remain for the change notice, and an exception
    // from the hook leaves the caller's URL and method as they were.
    std::string url = AURL, metodo = AMethod;
    // The body is not a parameter of this hook, but a provider can change it directly in the
    // transport. This copy is what makes such a change visible in the log.
    const std::string corpo = fHttpSend.Document;
    fpQuandoAcessarEndPoint(AEndPoint, url, metodo);
    RegistrarMudancaDeRequisicao(nivel, AURL, url, AMethod, metodo);
    if (nivel >= 3 && fHttpSend.Document != corpo) {
        RegistrarNoLog("  Body Modificado");
        if (nivel >= 4) RegistrarNoLog("  Body Original:\n" + MascararCorpo(corpo));
    }
    AURL = url;
    AMethod = metodo;
}

void TZvPSP::ChamarEventoQuandoReceberRespostaEndPoint(const std::string& AEndPoint, const std::string& AURL,
                                                       const std::string& AMethod, int& AResultCode,
                                                       std::string& RespostaHttp) {
    if (!fpQuandoReceberRespostaEndPoint) return;
    const int nivel = NivelDeLog();
    if (nivel >= 3)
        RegistrarNoLog("ChamarEventoQuandoReceberRespostaEndPoint( " + AEndPoint + ", " + MascararURL(AURL) +
                       ", " + AMethod + ", " + std::to_string(AResultCode) + " )");
    int codigo = AResultCode;
    std::string resposta = RespostaHttp;
    fpQuandoReceberRespostaEndPoint(AEndPoint, AURL, AMethod, codigo, resposta);
    RegistrarMudancaDeResposta(nivel, AResultCode, codigo, RespostaHttp, resposta);
    AResultCode = codigo;
    RespostaHttp = resposta;
}

void TZvPSP::ChamarEventoQuandoTransmitirHttp(std::string& AURL, std::string& AMethod) {
    if (!QuandoTransmitirHttp) return;
    const int nivel = NivelDeLog();
    if (nivel >= 3)
        RegistrarNoLog("ChamarEventoQuandoTransmitirHttp( " + MascararURL(AURL) + ", " + AMethod + " )");
    std::string url = AURL, metodo = AMethod;
    // The headers are passed by reference and may be edited in place, while the body can only be
    // read here.
    QuandoTransmitirHttp(url, metodo, fHttpSend.Headers, fHttpSend.Document);
    RegistrarMudancaDeRequisicao(nivel, AURL, url, AMethod, metodo);
    AURL = url;
    AMethod = metodo;
}

void TZvPSP::ChamarEventoQuandoReceberRespostaHttp(const std::string& AURL, const std::string& AMethod,
                                                   int& AResultCode, std::string& RespostaHttp) {
    if (!QuandoReceberRespostaHttp) return;
    const int nivel = NivelDeLog();
    if (nivel >= 3)
        RegistrarNoLog("ChamarEventoQuandoReceberRespostaHttp( " + MascararURL(AURL) + ", " + AMethod + ", " +
                       std::to_string(AResultCode) + " )");
    int codigo = AResultCode;
    std::string resposta = RespostaHttp;
    QuandoReceberRespostaHttp(AURL, AMethod, fHttpSend.ResponseHeaders, codigo, resposta);
    RegistrarMudancaDeResposta(nivel, AResultCode, codigo, RespostaHttp, resposta);
    AResultCode = codigo;
    RespostaHttp = resposta;
}

// PrepararHTTP must have run, since the headers, segments and query gathered in the shared state
// all go into this request. The result comes from the transport alone: a hook that changes
// ResultCode does not change it, so callers have to look at the status as well.
bool TZvPSP::AcessarEndPoint(const std::string& Method, const std::string& EndPoint, int& ResultCode,
                             std::string& RespostaHttp) {
    RespostaHttp.clear();
    if (NivelDeLog() >= 2) RegistrarNoLog("AcessarEndPoint( " + Method + ", " + EndPoint + " )");
    ConfigurarAutenticacao(Method, EndPoint);
    std::string url = CalcularURLEndPoint(Method, EndPoint);
    std::string metodo = Method;
    ChamarEventoQuandoAcessarEndPoint(EndPoint, url, metodo);
    const bool ok = TransmitirHttp(metodo, url, ResultCode, RespostaHttp);
    ChamarEventoQuandoReceberRespostaEndPoint(EndPoint, url, metodo, ResultCode, RespostaHttp);
    if (NivelDeLog() >= 2) RegistrarNoLog("  ResultCode:" + std::to_string(ResultCode));
    if (NivelDeLog() >= 3) RegistrarNoLog("  RespostaHttp: " + MascararCorpo(RespostaHttp));
    return ok;
}

bool TZvPSP::TransmitirHttp(const std::string& Method, const std::string& URL, int& ResultCode,
                            std::string& RespostaHttp) {
    RespostaHttp.clear();
    ExigirPixCD();
    const int nivel = NivelDeLog();
    if (nivel >= 2) RegistrarNoLog("TransmitirHttp( " + Method + ", " + MascararURL(URL) + " )");
    ConfigurarHTTP();
    ConfigurarHeaders(Method, URL);
    std::string url = URL, metodo = Method;
    // Runs after the headers are complete and before they are logged, so the log shows the request
    // as it is really sent. Proxy, time-outs and certificate were already chosen for the original
    // URL.
    ChamarEventoQuandoTransmitirHttp(url, metodo);
    if (nivel >= 3) {
        std::string linhas = "  Req.Headers:";
        for (const std::string& h : fHttpSend.Headers) linhas += "\n" + MascararCabecalho(h);
        RegistrarNoLog(linhas);
        RegistrarNoLog("  Req.Body:\n" + MascararCorpo(fHttpSend.Document));
    }
    fHttpRespStream.clear();
    const bool ok = fHttpSend.HTTPMethod(metodo, url);
    ResultCode = fHttpSend.ResultCode;
    if (nivel >= 2)
        RegistrarNoLog("  ResultCode: " + std::to_string(ResultCode) + " - " + fHttpSend.ResultString);
    if (nivel >= 4) {
        RegistrarNoLog("  Sock.LastError: " + std::to_string(fHttpSend.SockLastError) +
                       (fHttpSend.LastErrorText.empty() ? std::string() : " - " + fHttpSend.LastErrorText));
        std::string linhas = "  Resp.Headers:";
        for (const std::string& h : fHttpSend.ResponseHeaders) linhas += "\n" + MascararCabecalho(h);
        RegistrarNoLog(linhas);
    }
    const std::string codificacao =
        str::LowerCase(HeaderValue(fHttpSend.ResponseHeaders, "Content-Encoding"));
    std::string descompactado;
    // Three conditions have to hold: the header names a known encoding, the bytes carry a
    // compression signature, and unpacking succeeds within MaxResponseSize. If one fails, as with
    // a plain body labelled gzip, the body is passed on as received.
    if ((codificacao.find("gzip") != std::string::npos || codificacao.find("compress") != std::string::npos ||
         codificacao.find("deflate") != std::string::npos) &&
        TemAssinaturaCompactada(fHttpSend.ResponseBody) &&
        Descompactar(fHttpSend.ResponseBody, descompactado, fHttpSend.MaxResponseSize)) {
        if (nivel >= 3) RegistrarNoLog("    Decompress Content");
        RespostaHttp = std::move(descompactado);
    } else {
        RespostaHttp = fHttpSend.ResponseBody;
    }
    // Stored before the event below, so CompletarProblemaHttp can still quote the provider's own
    // text after a handler has rewritten the answer.
    fHttpRespStream = RespostaHttp;
    if (nivel >= 3) RegistrarNoLog("Resp.Body:\n" + MascararCorpo(RespostaHttp));
    ChamarEventoQuandoReceberRespostaHttp(url, metodo, ResultCode, RespostaHttp);
    return ok;
}

// ---- Error answers

void TZvPSP::TratarRetornoComErro(int ResultCode, const std::string& RespostaHttp, TZvPIXProblema& Problema) {
    if (NivelDeLog() >= 3) RegistrarNoLog("TratarRetornoComErro( " + std::to_string(ResultCode) + " )");
    // The provider no longer accepts the token, whatever its stored validity says. The request is
    // not repeated here; the next PrepararHTTP signs in again.
    if (ResultCode == 401) fpAutenticado = false;
    Problema.Clear();
    if (!str::Trim(RespostaHttp).empty()) {
        try {
            Problema.setAsJSON(str::IsValidUtf8(RespostaHttp) ? RespostaHttp : str::AnsiToUtf8(RespostaHttp));
        } catch (const std::exception&) {
            // Parsing may have filled some fields before it failed; they are dropped so that the
            // problem does not mix half an answer with transport data.
            Problema.Clear();
        }
        if (Problema.detail().empty()) CompletarProblemaHttp(Problema);
    } else {
        CompletarProblemaHttp(Problema);
    }
}

// Fills only the fields that are still blank, so what the provider reported is kept. Status, title
// and detail come from the transport and the stored answer, not from values a hook may have
// changed.
void TZvPSP::CompletarProblemaHttp(TZvPIXProblema& Problema) {
    if (Problema.status() == 0) Problema.setStatus(fHttpSend.ResultCode);
    if (Problema.title().empty()) Problema.setTitle(fHttpSend.ResultString);
    if (Problema.detail().empty())
        Problema.setDetail(str::IsValidUtf8(fHttpRespStream) ? fHttpRespStream
                                                             : str::AnsiToUtf8(fHttpRespStream));
}

// ---- Log masking

std::vector<std::string> TZvPSP::NomesDeCredenciais() const {
    // The list applies to bodies and URLs; header lines are masked without it. A provider whose
    // requests carry other secret fields has to extend it, or their values appear in the log.
    return {"client_secret", "access_token", "refresh_token", "gw-dev-app-key", "gw-app-key"};
}

std::string TZvPSP::MascararCorpo(const std::string& texto) const {
    return mascararCorpo(texto, NomesDeCredenciais());
}

std::string TZvPSP::MascararURL(const std::string& url) const { return mascararURL(url, NomesDeCredenciais()); }

std::string TZvPSP::MascararCabecalho(const std::string& linha) const { return mascararCabecalho(linha); }

// ---- TZvPSPCertificate --------------------------------------------------

TZvPSPCertificate::TZvPSPCertificate(TZvComponent* AOwner, std::string className)
    : TZvPSP(AOwner, std::move(className)) {}

// Content and file name exclude each other: the later setter wins, because ConfigurarHeaders
// prefers content and would otherwise go on using the old one.
void TZvPSPCertificate::SetArquivoCertificado(std::string_view value) {
    fArquivoCertificado = str::Trim(value);
    fCertificado.clear();
}

void TZvPSPCertificate::SetArquivoChavePrivada(std::string_view value) {
    fArquivoChavePrivada = str::Trim(value);
    fChavePrivada.Clear();
}

void TZvPSPCertificate::SetArquivoPFX(std::string_view value) {
    fArquivoPFX = str::Trim(value);
    WipeText(fPFX);
}

void TZvPSPCertificate::SetCertificado(std::string_view value) {
    fCertificado = std::string(value);
    fArquivoCertificado.clear();
}

void TZvPSPCertificate::SetChavePrivada(std::string_view value) {
    fChavePrivada.Set(value);
    fArquivoChavePrivada.clear();
}

void TZvPSPCertificate::SetPFX(std::string_view value) {
    // Overwrites the old bytes before the new content replaces them. The argument must therefore
    // not be a view of the stored PFX itself.
    WipeText(fPFX);
    fPFX = std::string(value);
    fArquivoPFX.clear();
}

bool TZvPSPCertificate::PFXEmUso(const std::string&, const std::string&) {
    return !fPFX.empty() || !fArquivoPFX.empty();
}

bool TZvPSPCertificate::CertificadoEmUso(const std::string&, const std::string&) {
    return !fCertificado.empty() || !fArquivoCertificado.empty();
}

bool TZvPSPCertificate::ChavePrivadaEmUso(const std::string&, const std::string&) {
    return !fChavePrivada.Empty() || !fArquivoChavePrivada.empty();
}

// "loja.pfx" is looked up in the station folder, while "certs/loja.pfx" and absolute paths are
// returned unchanged. An empty name stays empty, since joining it would yield the folder itself.
std::string TZvPSPCertificate::CaminhoDoArquivo(const std::string& nome) {
    if (nome.empty()) return nome;
    const std::filesystem::path p(nome);
    if (p.has_parent_path() || p.is_absolute()) return nome;
    return (std::filesystem::path(stationFolder()) / p).string();
}

// Runs for every transmission, token requests included. A PFX in use takes precedence, and
// certificate and private key are then ignored. Otherwise those two are decided separately, so a
// provider can restrict one and not the other.
void TZvPSPCertificate::ConfigurarHeaders(const std::string& Method, const std::string& AURL) {
    TZvPSP::ConfigurarHeaders(Method, AURL);
    // Each request decides anew what it presents.
    fHttpSend.ClearClientCertificate();
    std::string senha = fSenhaPFX.Get();
    if (PFXEmUso(Method, AURL)) {
        if (!fPFX.empty())
            fHttpSend.PFX = fPFX;
        else
            fHttpSend.PFXFile = CaminhoDoArquivo(fArquivoPFX);
        if (!senha.empty()) fHttpSend.SetKeyPassword(senha);
    } else {
        if (CertificadoEmUso(Method, AURL)) {
            if (!fCertificado.empty())
                fHttpSend.Certificate = fCertificado;
            else
                fHttpSend.CertificateFile = CaminhoDoArquivo(fArquivoCertificado);
        }
        if (ChavePrivadaEmUso(Method, AURL)) {
            if (!fChavePrivada.Empty())
                fHttpSend.PrivateKey = fChavePrivada.Get();
            else
                fHttpSend.PrivateKeyFile = CaminhoDoArquivo(fArquivoChavePrivada);
            // The PFX password also serves as the password of a separate private key. An empty one
            // is not passed on, which leaves an unencrypted key without a password.
            if (!senha.empty()) fHttpSend.SetKeyPassword(senha);
        }
    }
    WipeText(senha);
}

}  // namespace zv
