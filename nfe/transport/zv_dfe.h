// TZvDFe: the base of the fiscal-document component. It owns the settings
// tree, the security layer (TDFeSSL), the in-memory SEFAZ service-address
// table and the list of schema files, and offers what every part of the
// transmission uses: writing XML files (Gravar), logging and raising errors
// (FazerLog, GerarException), finding the endpoint, namespace, SOAP action
// and version of a service (LerServicoDeParams), finding a schema file, and
// mailing through a linked mail component.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/model/code_tables.h"
#include "nfe/transport/configuracoes.h"
#include "nfe/transport/dfe_ssl.h"
#include "nfe/transport/mem_ini.h"
#include "nfe/transport/zv_mail.h"
#include "platform/core/component.h"
#include "platform/core/date_time.h"
#include "platform/core/whole_file.h"

namespace zv {

// Replaces the HTTPS transmission: gets the envelope, address, action and
// content type; sets the answer, the HTTP status and an internal error code.
using TZvDFeOnTransmit = std::function<void(
    const std::string& Dados, const std::string& URL, const std::string& SoapAction,
    const std::string& MimeType, std::string& Resposta, int& HTTPResultCode, int& InternalErrorCode)>;
// Called on a transmission error; may ask for a retry or mark it handled.
using TZvDFeOnTransmitError = std::function<void(
    int HttpError, int InternalError, const std::string& URL, const std::string& DadosEnviados,
    const std::string& SoapAction, bool& Retentar, bool& Tratado)>;
// The log hook; setting Tratado keeps an error from being raised.
using TZvGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;
using TZvNotifyEvent = std::function<void(TZvComponent& Sender)>;

// Writes the bytes as the whole file, creating its folder: written beside
// it first (under a name of this writer alone, readable by this account
// only), synced and then renamed over it, so a failure or a power cut
// leaves the old file and writers of one file at once each leave a whole
// file, the last one's. A file of this account for it alone that already
// holds exactly these bytes is not written again.
// EZvDFeException when the folder or the file cannot be written.
// FileSync::Unsynced: a file made again from what the station keeps (a
// note's draft): not synced; a later synced write of the same bytes syncs
// it instead of leaving it as it is.
void GravarArquivoInteiro(const std::string& Arquivo, std::string_view Bytes,
                          FileSync Sincronia = FileSync::Synced);

class TZvDFe : public TZvComponent {
public:
    explicit TZvDFe(TZvComponent* AOwner = nullptr);
    ~TZvDFe() override;

    // The settings tree, named "Configuracoes"; made by CriarConfiguracoes
    // on first use, which also hands its certificate, proxy, time-out and
    // library settings to the security layer.
    TConfiguracoes& Configuracoes();
    TDFeSSL& SSL() { return *FSSL; }

    // The linked mail component (not owned; dropped when it is destroyed).
    TZvMail* MAIL() const { return FMAIL; }
    void SetMAIL(TZvMail* AValue);

    TZvDFeOnTransmit OnTransmit;
    TZvDFeOnTransmitError OnTransmitError;
    TZvNotifyEvent OnStatusChange;
    TZvGravarLog OnGerarLog;
    // The security layer's hook before each signature.
    const TDFeSSLAntesDeAssinar& OnAntesDeAssinar() const { return FSSL->AntesDeAssinar; }
    void SetOnAntesDeAssinar(TDFeSSLAntesDeAssinar AValue) { FSSL->AntesDeAssinar = std::move(AValue); }

    // Writes an XML text to a file, UTF-8 with its declaration, replacing
    // the file as a whole (written beside it, then renamed). The folder: that
    // of NomeArquivo, else aPath, else Arquivos.PathSalvar; created when
    // missing. "<-><->" is removed from the text. Texts are UTF-8 here
    // whether ConteudoEhUTF8 says so or not: one not declared UTF-8 is given
    // the declaration (see ConverterXMLParaUTF8). Failures go through
    // GerarException ("Erro ao salvar." and the cause); false when the log
    // hook handled them.
    bool Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath = {},
                bool ConteudoEhUTF8 = true, FileSync Sincronia = FileSync::Synced);
    // Several texts, each written as Gravar writes it (name, text), the
    // folder synced once for them all: a request and its envelope, an
    // answer and its envelope. A text marked Unsynced (held whole by
    // another of them) is not synced by itself; Sincronia Unsynced syncs
    // none.
    struct ArquivoJunto {
        std::string Nome;
        std::string Conteudo;
        FileSync Sincronia = FileSync::Synced;
    };
    bool GravarJuntos(const std::vector<ArquivoJunto>& Arquivos, const std::string& aPath = {},
                      FileSync Sincronia = FileSync::Synced);

    // Tratado := false; the log hook gets Msg when both are there.
    void FazerLog(const std::string& Msg, bool& Tratado);
    // Msg (plus a line break and E's message when given) is logged with
    // "ERRO: " in front and raised as EZvDFeException unless the hook
    // handled it.
    void GerarException(const std::string& Msg, const std::exception* E = nullptr);

    // Mails through the linked mail component (EZvDFeException "Componente
    // ZvMail não associado" without one): recipient, subject, body (and the
    // body without tags as the alternative), the stream attached under
    // NomeArq, the files of Anexos, copies, blind copies and reply-to; the
    // mail component's errors reach the caller.
    virtual void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                             const std::vector<std::string>& sMensagem, const std::vector<std::string>& sCC,
                             const std::vector<std::string>& Anexos, const std::string* StreamNFe,
                             const std::string& NomeArq, const std::vector<std::string>& sReplyTo = {},
                             const std::vector<std::string>& sBCC = {});

    // ---- Service-address table.
    // The address, namespace and SOAP action of a service for a model
    // ("NFe"/"NFCe"), authority, environment and version: the highest
    // version listed not above Versao, following "Usar" redirections; the
    // version of the service's schema file, when there is one, becomes
    // Versao. Errors (EZvDFeException): empty model or state, a missing
    // section, no address and no redirection, a circular redirection.
    void LerServicoDeParams(std::string_view ModeloDFe, std::string_view UF, TpcnTipoAmbiente TipoAmbiente,
                            std::string_view NomeServico, double& Versao, std::string& URL,
                            std::string& Servico, std::string& SoapAction);
    void LerServicoDeParams(std::string_view ModeloDFe, std::string_view UF, TpcnTipoAmbiente TipoAmbiente,
                            std::string_view NomeServico, double& Versao, std::string& URL);
    virtual double LerVersaoDeParams(std::string_view ModeloDFe, std::string_view UF,
                                     TpcnTipoAmbiente TipoAmbiente, std::string_view NomeServico,
                                     double VersaoBase);
    virtual std::string LerURLDeParams(std::string_view ModeloDFe, std::string_view UF,
                                       TpcnTipoAmbiente TipoAmbiente, std::string_view NomeServico,
                                       double VersaoBase);
    // One section, one service: the highest version not above Versao (the
    // bare service key when none); URL empty and Versao unchanged when the
    // section is missing.
    void LerServicoChaveDeParams(std::string_view NomeSessao, std::string_view NomeServico, double& Versao,
                                 std::string& URL);
    void LerDeParams(std::string_view NomeSessao, std::string_view NomeServico, double& Versao,
                     std::string& Servico);
    // Loads the table (Configuracoes().WebServices().LerParams when Params
    // is empty); with SomenteUmaVez only the first time.
    virtual void CarregarParams(bool SomenteUmaVez = true);

    // ---- Schema files.
    virtual std::string SchemaDoServico(std::string_view NomeServico);
    virtual std::string VersaoDoArquivoSchema(std::string_view NomeArquivo);
    virtual std::string FormatarVersao(double Versao);  // "4.00"; empty for 0 or less
    virtual double LerNumeroVersao(std::string_view Texto);
    // The schema file of a name and version in Arquivos.PathSchemas: the
    // exact "<name>_v<version>.xsd", else the highest version not above
    // Versao (Versao := that version, 0 when none). EZvDFeException when the
    // folder holds no ".xsd" file.
    virtual void LocalizarArquivoSchema(std::string_view NomeSchema, double& Versao, std::string& ArqSchema);

    virtual std::string GetNomeModeloDFe() { return {}; }
    virtual std::string GetNameSpaceURI() { return {}; }

    // The authority's clock as its last answer gave it: the first receipt
    // time of the answer (dhRecbto, or dhRegEvento of an event) in UTC,
    // beside this station's UTC clock when the answer came. Both 0 until an
    // answer with a receipt time and its offset came.
    struct THoraDaResposta {
        TDateTime sefazUTC = 0;
        TDateTime estacaoUTC = 0;
    };
    // Notes the receipt time of an answer's text (one without any leaves the
    // last one noted).
    void AnotarHoraDaResposta(std::string_view resposta);
    const THoraDaResposta& UltimaHoraDaResposta() const { return FHoraDaResposta; }

protected:
    virtual std::unique_ptr<TConfiguracoes> CriarConfiguracoes();
    void Notification(TZvComponent* AComponent, TOperation Operation) override;

    std::string FPSeparadorVersaoSchema = "_v";

private:
    TZvMail* FMAIL = nullptr;
    std::unique_ptr<TDFeSSL> FSSL;
    std::vector<std::string> FListaDeSchemas;
    std::string FPathSchemas;
    std::unique_ptr<TConfiguracoes> FPConfiguracoes;
    TMemIniFile FPIniParams;
    bool FPIniParamsCarregado = false;
    THoraDaResposta FHoraDaResposta;
};

}  // namespace zv
