// The base of every PIX payment-service-provider client (a "PSP"): the
// provider's credentials, the receiver's PIX key and the OAuth scopes, the
// HTTP transport (with a client certificate in TZvPSPCertificate), the OAuth2
// client-credentials token life-cycle, and the three endpoint objects that
// speak the central bank's "/pix", "/cob" and "/cobv" resources with the
// JSON objects of the PIX API model.
//
// A provider works only while bound to a PIX client component (TZvPixCD),
// which supplies the environment, the time-out, the proxy and the log.
// Every call runs on the caller's thread and blocks until the HTTP exchange
// ends.
//
// Endpoint operations answer true or false and never raise for an HTTP
// error: a failed answer fills the endpoint's Problema. They raise
// EZvPixException for missing or invalid arguments, and the token request
// raises EZvPixHttpException when authentication fails.
//
// Request pipeline, for each endpoint operation:
//   PrepararHTTP (authenticates when needed, clears the transport)
//   -> path segments and query -> AjustarCorpoRequisicao
//   -> AcessarEndPoint: ConfigurarAutenticacao, CalcularURLEndPoint
//      (CaminhoDoEndPoint, DefinirParametrosDeCaminho/Consulta), the access
//      hook, TransmitirHttp (ConfigurarHTTP, ConfigurarHeaders, the
//      transmit event, the request, decompression, the answer event), the
//      answer hook
//   -> the answer object, or TratarRetornoComErro into Problema.
// Providers override the virtual steps; the two hooks are theirs too.
//
// Credentials (ClientID, ClientSecret, key passwords, tokens of the
// providers) are held scrambled and are masked in every log line.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pix/pix_base.h"
#include "pix/pix_schemas.h"
#include "pix/pix_schemas_cob.h"
#include "pix/pix_schemas_cobv.h"
#include "platform/core/component.h"
#include "platform/core/date_time.h"
#include "platform/core/scrambled_text.h"
#include "platform/net/http_send.h"

namespace zv {

class TZvPixCD;
class TZvPSP;

// A failed HTTP exchange with the provider (authentication, a provider
// operation answered with an error).
class EZvPixHttpException : public EZvPixException {
public:
    using EZvPixException::EZvPixException;
};

// A provider setting missing for an operation of the provider.
class EZvPSPException : public EZvPixException {
public:
    using EZvPixException::EZvPixException;
};

// The class name of an exception as the logs write it ("EZvPixHttpException").
std::string NomeDaClasseExcecao(const std::exception& e);

enum TZvPixCDAmbiente : int { ambTeste, ambProducao, ambPreProducao };
// "ambTeste", "ambProducao", "ambPreProducao".
std::string AmbienteToNome(TZvPixCDAmbiente a);

enum TZvPSPScope : int {
    scCobWrite,
    scCobRead,
    scCobVWrite,
    scCobVRead,
    scLoteCobVWrite,
    scLoteCobVRead,
    scPixWrite,
    scPixRead,
    scWebhookWrite,
    scWebhookRead,
    scPayloadLocationWrite,
    scPayloadLocationRead
};
// Ordered by the enumeration, so texts come out in its order.
using TZvPSPScopes = std::set<TZvPSPScope>;

// Percent-encoding of a URL element: "%" and two upper-case hexadecimal
// digits for the bytes 0x00-0x20 and 0x7F-0xFF and for " # % & + / : ; < =
// > ? @ [ \ ] ^ ` { | }.
std::string CodificarElementoURL(std::string_view s);
// "%XX" back to the byte; anything else as it is.
std::string DecodificarURL(std::string_view s);

// Query parameters: lines "name=value", in order.
class TZvQueryParams {
public:
    int Count() const { return static_cast<int>(linhas_.size()); }
    bool Empty() const { return linhas_.empty(); }
    void Clear() { linhas_.clear(); }
    // Appends "name=value".
    void Add(std::string_view name, std::string_view value);
    // The value of the first line of that name; empty when none.
    std::string Values(std::string_view name) const;
    // Changes the first line of that name, or appends one.
    void SetValues(std::string_view name, std::string_view value);
    std::string Names(int i) const;
    std::string ValueFromIndex(int i) const;
    const std::vector<std::string>& Lines() const { return linhas_; }
    void SetLines(std::vector<std::string> lines) { linhas_ = std::move(lines); }

    // The lines joined by "&", name and value percent-encoded, lines
    // without a name skipped; empty for no lines.
    std::string AsURL() const;
    // Clears, trims, drops one leading "?", percent-decodes the whole text
    // and splits it at "&" into lines.
    void SetAsURL(std::string_view text);

private:
    std::vector<std::string> linhas_;
};

// Events (the text parameters are copies unless passed by reference).
using TZvQuandoTransmitirHttp =
    std::function<void(std::string& AURL, std::string& AMethod, std::vector<std::string>& ReqHeaders,
                       const std::string& ReqBody)>;
using TZvQuandoReceberRespostaHttp = std::function<void(const std::string& AURL, const std::string& AMethod,
                                                        const std::vector<std::string>& RespHeaders,
                                                        int& AResultCode, std::string& RespostaHttp)>;
using TZvQuandoAcessarEndPoint =
    std::function<void(const std::string& AEndPoint, std::string& AURL, std::string& AMethod)>;
using TZvQuandoReceberRespostaEndPoint =
    std::function<void(const std::string& AEndPoint, const std::string& URL, const std::string& AMethod,
                       int& AResultCode, std::string& RespostaHttp)>;
using TZvOnAntesAutenticar = std::function<void(std::string& aToken, TDateTime& aValidadeToken)>;
using TZvOnDepoisAutenticar = std::function<void(const std::string& aToken, TDateTime aValidadeToken)>;

// ---- Endpoints ----------------------------------------------------------

class TZvPixEndPoint {
public:
    // Raises "Componente ZvPSP não atribuido" without a provider.
    TZvPixEndPoint(TZvPSP* psp, std::string endPoint);
    virtual ~TZvPixEndPoint() = default;
    TZvPixEndPoint(const TZvPixEndPoint&) = delete;
    TZvPixEndPoint& operator=(const TZvPixEndPoint&) = delete;

    // The problem, and in the subclasses every request and answer object.
    virtual void Clear();
    TZvPIXProblema& Problema() { return fProblema; }
    const TZvPIXProblema& Problema() const { return fProblema; }
    const std::string& EndPoint() const { return fpEndPoint; }

protected:
    // Steps 3 to 8 of an endpoint operation (after the checks): prepare,
    // path and query, body, clear, send, and the answer into `resposta` when
    // the status is `sucesso`, else into Problema.
    bool Executar(const std::string& method, const std::vector<std::string>& segmentos,
                  const std::vector<std::pair<std::string, std::string>>& consulta, const std::string* corpo,
                  int sucesso, TZvPIXSchema& resposta);
    void Registrar(const std::string& linha) const;
    // Logs the exception through the provider, then raises it.
    [[noreturn]] void Levantar(const EZvPixException& e) const;
    // Raises "Parâmetros %s inválido ou não informado" when the trimmed
    // value is empty.
    void ExigirParametro(std::string_view valor, std::string_view nome) const;
    // Raises "Objeto %s não preenchido" when the object is empty.
    void ExigirObjeto(const TZvPIXSchema& objeto, std::string_view nome) const;
    // The "cpf" or "cnpj" query of a document (digits only; checked).
    void AdicionarDocumento(std::vector<std::pair<std::string, std::string>>& consulta,
                            std::string_view cpfCnpj) const;

    TZvPSP* fPSP;
    TZvHTTPSend* fHTTP;
    TZvPIXProblema fProblema;
    std::string fpEndPoint;
};

class TZvPixEndPointPix : public TZvPixEndPoint {
public:
    explicit TZvPixEndPointPix(TZvPSP* psp);
    void Clear() override;

    TZvPIXDevolucao& Devolucao() { return fDevolucao; }
    TZvPIXDevolucaoSolicitada& DevolucaoSolicitada() { return fDevolucaoSolicitada; }
    TZvPIX& Pix() { return fPix; }
    TZvPIXConsultados& PixConsultados() { return fPixConsultados; }

    bool ConsultarPix(const std::string& e2eid);
    bool ConsultarPixRecebidos(TDateTime Inicio, TDateTime Fim, const std::string& TxId = {},
                               const std::string& CpfCnpj = {}, int PagAtual = 0, int ItensPorPagina = 100);
    bool SolicitarDevolucaoPix(const std::string& e2eid, const std::string& idDevolucao);
    bool ConsultarDevolucaoPix(const std::string& e2eid, const std::string& idDevolucao);

private:
    TZvPIXDevolucao fDevolucao;
    TZvPIXDevolucaoSolicitada fDevolucaoSolicitada;
    TZvPIX fPix;
    TZvPIXConsultados fPixConsultados;
};

class TZvPixEndPointCob : public TZvPixEndPoint {
public:
    explicit TZvPixEndPointCob(TZvPSP* psp);
    void Clear() override;

    TZvPIXCobCompleta& CobCompleta() { return fCobCompleta; }
    TZvPIXCobRevisada& CobRevisada() { return fCobRevisada; }
    TZvPIXCobsConsultadas& CobsConsultadas() { return fCobsConsultadas; }
    TZvPIXCobSolicitada& CobSolicitada() { return fCobSolicitada; }
    TZvPIXCobGerada& CobGerada() { return fCobGerada; }

    // PUT /cob/{TxId}, or POST /cob without a TxId.
    bool CriarCobrancaImediata(const std::string& TxId = {});
    bool RevisarCobrancaImediata(const std::string& TxId);
    bool ConsultarCobrancaImediata(const std::string& TxId, int Revisao = 0);
    bool ConsultarCobrancas(TDateTime Inicio, TDateTime Fim, const std::string& CpfCnpj = {},
                            bool LocationPresente = false, TZvPIXStatusCobranca AStatus = stcNENHUM,
                            int PagAtual = 0, int ItensPorPagina = 100);

private:
    TZvPIXCobCompleta fCobCompleta;
    TZvPIXCobRevisada fCobRevisada;
    TZvPIXCobsConsultadas fCobsConsultadas;
    TZvPIXCobSolicitada fCobSolicitada;
    TZvPIXCobGerada fCobGerada;
};

class TZvPixEndPointCobV : public TZvPixEndPoint {
public:
    explicit TZvPixEndPointCobV(TZvPSP* psp);
    void Clear() override;

    TZvPIXCobVCompleta& CobVCompleta() { return fCobVCompleta; }
    TZvPIXCobVRevisada& CobVRevisada() { return fCobVRevisada; }
    TZvPIXCobsVConsultadas& CobsVConsultadas() { return fCobsVConsultadas; }
    TZvPIXCobVSolicitada& CobVSolicitada() { return fCobVSolicitada; }
    TZvPIXCobVGerada& CobVGerada() { return fCobVGerada; }

    bool CriarCobranca(const std::string& TxId);
    bool RevisarCobranca(const std::string& TxId);
    bool ConsultarCobranca(const std::string& TxId, int Revisao = 0);
    bool ConsultarCobrancas(TDateTime aInicio, TDateTime aFim, const std::string& aCpfCnpj = {},
                            bool aLocationPresente = false, TZvPIXStatusCobranca aStatus = stcNENHUM,
                            int aPagAtual = 0, int aItensPorPagina = 100);

private:
    TZvPIXCobVCompleta fCobVCompleta;
    TZvPIXCobVRevisada fCobVRevisada;
    TZvPIXCobsVConsultadas fCobsVConsultadas;
    TZvPIXCobVSolicitada fCobVSolicitada;
    TZvPIXCobVGerada fCobVGerada;
};

// ---- The provider base --------------------------------------------------

class TZvPSP : public TZvComponent {
public:
    explicit TZvPSP(TZvComponent* AOwner = nullptr, std::string className = "TZvPSP");
    ~TZvPSP() override;

    // The provider's class name, as the logs write it.
    const std::string& ClassName() const { return fClassName; }

    // ---- Properties
    const std::string& ChavePIX() const { return fChavePIX; }
    // Identifies the key type; a key without a type raises
    // "Chave Inválida: %s". The same key again changes nothing.
    void SetChavePIX(std::string_view value);
    TZvPIXTipoChave TipoChave() const { return fTipoChave; }
    // Read-only in effect: assigning does nothing.
    void SetTipoChave(TZvPIXTipoChave) {}
    const TZvPSPScopes& Scopes() const { return fScopes; }
    void SetScopes(TZvPSPScopes value) { fScopes = std::move(value); }

    std::string ClientID() const { return fClientID.Get(); }
    // A different value clears Autenticado.
    virtual void SetClientID(std::string_view value);
    std::string ClientSecret() const { return fClientSecret.Get(); }
    virtual void SetClientSecret(std::string_view value);

    bool Autenticado() const { return fpAutenticado; }
    TDateTime ValidadeToken() const { return fpValidadeToken; }
    bool IsBacen() const { return fpIsBacen; }
    TZvPixEndPointPix& epPix() { return *fepPix; }
    TZvPixEndPointCob& epCob() { return *fepCob; }
    TZvPixEndPointCobV& epCobV() { return *fepCobV; }
    TZvHTTPSend& Http() { return fHttpSend; }

    TZvPixCD* ZvPixCD() const { return fPixCD; }
    // Binds both sides; a previous partner is unbound.
    void SetZvPixCD(TZvPixCD* value);

    // Public events.
    TZvQuandoReceberRespostaHttp QuandoReceberRespostaHttp;
    TZvQuandoTransmitirHttp QuandoTransmitirHttp;
    TZvOnAntesAutenticar OnAntesAutenticar;
    TZvOnDepoisAutenticar OnDepoisAutenticar;

    // The clock the token validity is measured with (the machine's local
    // time); tests put their own.
    std::function<TDateTime()> Relogio = [] { return Now(); };

    // ---- Operations
    // The transport, the query parameters and the three endpoints.
    virtual void Clear();
    // Obtains a token (the base only marks the provider authenticated).
    virtual void Autenticar();
    virtual void VerificarValidadeToken();
    virtual void RenovarToken();
    virtual void VerificarAutenticacao();

    // The scope texts of the set, in enumeration order, separated by blanks.
    std::string TextoDosEscopos(const TZvPSPScopes& scopes) const;
    virtual std::string NomeDoEscopo(TZvPSPScope scope) const;

protected:
    friend class TZvPixEndPoint;
    friend class TZvPixCD;

    // ---- Virtual steps
    virtual std::string ObterURLAmbiente(TZvPixCDAmbiente Ambiente);
    virtual void ConfigurarHTTP();
    virtual void ConfigurarProxy();
    virtual void ConfigurarTimeOut();
    virtual void ConfigurarHeaders(const std::string& Method, const std::string& AURL);
    virtual void ConfigurarAutenticacao(const std::string& Method, const std::string& EndPoint);
    virtual void DefinirParametrosDeCaminho(const std::string& Method, const std::string& EndPoint);
    virtual void DefinirParametrosDeConsulta(const std::string& Method, const std::string& EndPoint);
    virtual void AjustarCorpoRequisicao(const std::string& Method, const std::string& EndPoint,
                                        std::string& ABody);
    virtual void LimparHTTP();
    virtual void PrepararHTTP();
    virtual bool AcessarEndPoint(const std::string& Method, const std::string& EndPoint, int& ResultCode,
                                 std::string& RespostaHttp);
    virtual std::string CalcularURLEndPoint(const std::string& Method, const std::string& EndPoint);
    virtual std::string CaminhoDoEndPoint(const std::string& Method, const std::string& EndPoint);
    virtual bool TransmitirHttp(const std::string& Method, const std::string& URL, int& ResultCode,
                                std::string& RespostaHttp);
    virtual void TratarRetornoComErro(int ResultCode, const std::string& RespostaHttp,
                                      TZvPIXProblema& Problema);
    virtual void CompletarProblemaHttp(TZvPIXProblema& Problema);
    // Names whose values are masked in logged bodies and query texts.
    virtual std::vector<std::string> NomesDeCredenciais() const;

    // ---- Non-virtual steps
    // Raises "Componente ZvPSP não atribuido" when no component is bound.
    void ExigirPixCD() const;
    void RegistrarNoLog(const std::string& linha) const;
    int NivelDeLog() const;
    // Logs "ClassName: message", then raises the exception.
    template <class E>
    [[noreturn]] void RegistrarELevantar(const E& e) const {
        RegistrarNoLog(NomeDaClasseExcecao(e) + ": " + e.what());
        throw e;
    }
    bool AutenticarManualmente();
    // Autenticar, then OnDepoisAutenticar with the new token when set.
    void AutenticarEAvisar();
    void ChamarEventoQuandoAcessarEndPoint(const std::string& AEndPoint, std::string& AURL,
                                           std::string& AMethod);
    void ChamarEventoQuandoReceberRespostaEndPoint(const std::string& AEndPoint, const std::string& AURL,
                                                   const std::string& AMethod, int& AResultCode,
                                                   std::string& RespostaHttp);
    void ChamarEventoQuandoTransmitirHttp(std::string& AURL, std::string& AMethod);
    void ChamarEventoQuandoReceberRespostaHttp(const std::string& AURL, const std::string& AMethod,
                                               int& AResultCode, std::string& RespostaHttp);

    // Change notices of the hooks and events (level 3; the original answer at 4).
    void RegistrarMudancaDeRequisicao(int nivel, const std::string& urlAntes, const std::string& urlDepois,
                                      const std::string& metodoAntes, const std::string& metodoDepois) const;
    void RegistrarMudancaDeResposta(int nivel, int codigoAntes, int codigoDepois, const std::string& antes,
                                    const std::string& depois) const;

    // ---- Helpers for the providers
    TZvPixCDAmbiente Ambiente() const;
    bool EmProducao() const { return Ambiente() == ambProducao; }
    TDateTime Agora() const { return Relogio ? Relogio() : Now(); }
    // Status 200: the answer as JSON (an empty object when it is no JSON).
    // Any other status raises "Erro HTTP: %d, Metodo: %s, URL: %s" (logged).
    TZvJSONObject ExigirRespostaToken(const std::string& URL, int ResultCode,
                                      const std::string& RespostaHttp);
    // Sends the token request prepared in the transport (POST, no endpoint
    // hooks), forgets its body, and gives ExigirRespostaToken of the answer.
    TZvJSONObject PedirToken(const std::string& URL);
    // "access_token" and "expires_in" of a token answer: token, validity,
    // Autenticado. An empty token raises "Erro de Autenticação" (logged).
    void AceitarToken(const TZvJSONObject& json);
    // Raises "Erro HTTP: %d, Metodo: %s, URL: %s" (logged).
    [[noreturn]] void LevantarErroHttp(int ResultCode, const std::string& Method,
                                       const std::string& URL) const;
    // "Authorization:Bearer <token>" as the first header line.
    void InserirBearer(const std::string& token);
    // "Authorization: Basic <base64 of ClientID:ClientSecret>" appended.
    void AdicionarBasicClientCredentials();
    // HTTP version 1.1 and the transport's basic authentication with
    // ClientID and ClientSecret.
    void DefinirBasicDoTransporte();
    // The usual token request: a form with grant_type=client_credentials
    // and the scopes, the client in a Basic header; the answer accepted.
    void AutenticarComEscopoEBasic(const std::string& URL);
    // The form body of the token request with its content type.
    void DefinirCorpoFormulario(const TZvQueryParams& campos);
    void DefinirCorpoJSON(const std::string& json);

    // ---- Log masking
    std::string MascararCorpo(const std::string& texto) const;
    std::string MascararURL(const std::string& url) const;
    std::string MascararCabecalho(const std::string& linha) const;

    // ---- State
    std::string fClassName;
    TZvPIXAPIVersion fAPIVersion = ver262;
    std::string fChavePIX;
    TZvPSPScopes fScopes{scCobWrite, scCobRead, scPixWrite, scPixRead};
    std::vector<std::string> fURLPathParams;
    TZvQueryParams fURLQueryParams;
    TZvScrambledText fClientID;
    TZvScrambledText fClientSecret;
    TZvPIXTipoChave fTipoChave = tchNenhuma;
    TZvPixCD* fPixCD = nullptr;
    TZvHTTPSend fHttpSend;
    // The last answer body as received (decompressed), before any hook.
    std::string fHttpRespStream;
    bool fpIsBacen = true;
    bool fpAutenticado = false;
    TZvScrambledText fpToken;
    TZvScrambledText fpRefreshToken;
    TDateTime fpValidadeToken = 0;
    TZvQuandoAcessarEndPoint fpQuandoAcessarEndPoint;
    TZvQuandoReceberRespostaEndPoint fpQuandoReceberRespostaEndPoint;
    // Declared after everything they read at construction.
    std::unique_ptr<TZvPixEndPointPix> fepPix;
    std::unique_ptr<TZvPixEndPointCob> fepCob;
    std::unique_ptr<TZvPixEndPointCobV> fepCobV;
};

// ---- Providers with a client certificate --------------------------------

class TZvPSPCertificate : public TZvPSP {
public:
    explicit TZvPSPCertificate(TZvComponent* AOwner = nullptr, std::string className = "TZvPSPCertificate");

    // File names are stored trimmed and empty the matching content; a
    // content empties the matching file name. A name without a folder is
    // read from the station folder.
    const std::string& ArquivoCertificado() const { return fArquivoCertificado; }
    void SetArquivoCertificado(std::string_view value);
    const std::string& ArquivoChavePrivada() const { return fArquivoChavePrivada; }
    void SetArquivoChavePrivada(std::string_view value);
    const std::string& ArquivoPFX() const { return fArquivoPFX; }
    void SetArquivoPFX(std::string_view value);
    // Certificate and private key: PEM text or DER bytes. PFX: PKCS#12 bytes.
    const std::string& Certificado() const { return fCertificado; }
    void SetCertificado(std::string_view value);
    std::string ChavePrivada() const { return fChavePrivada.Get(); }
    void SetChavePrivada(std::string_view value);
    const std::string& PFX() const { return fPFX; }
    void SetPFX(std::string_view value);
    std::string SenhaPFX() const { return fSenhaPFX.Get(); }
    void SetSenhaPFX(std::string_view value) { fSenhaPFX.Set(value); }

protected:
    void ConfigurarHeaders(const std::string& Method, const std::string& AURL) override;
    // True when the PFX, the certificate, the private key (content or file)
    // is set; providers restrict them to some environments or addresses.
    virtual bool PFXEmUso(const std::string& Method, const std::string& AURL);
    virtual bool CertificadoEmUso(const std::string& Method, const std::string& AURL);
    virtual bool ChavePrivadaEmUso(const std::string& Method, const std::string& AURL);
    // The file name with the station folder in front when it has no folder.
    static std::string CaminhoDoArquivo(const std::string& nome);

    std::string fArquivoCertificado, fArquivoChavePrivada, fArquivoPFX;
    TZvScrambledText fSenhaPFX;
    std::string fCertificado;
    TZvScrambledText fChavePrivada;
    std::string fPFX;
};

}  // namespace zv
