// The settings tree of the fiscal component: TConfiguracoes with its groups
// Geral, WebServices, Certificados, Arquivos and RespTec, and the NF-e tree
// TConfiguracoesNFe whose Geral and Arquivos are the NF-e kinds.
//
// The tree holds values with their defaults; it reads and writes no settings
// file (the NFC-e console fills it). Writes marked "passed on" also reach the
// owning component's security layer (TDFeSSL) when the tree has an owner.
// Plain values are public fields; values with a rule on write are accessor
// pairs (X() / SetX()).
//
// Secrets (certificate and proxy passwords, CSC, CSRT) may be given in
// protected form (platform/core/secret_box.h) or in clear; they are kept in
// memory as given and revealed only where they are used.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/model/code_tables.h"
#include "nfe/model/event_types.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/transport/dfe_ssl.h"
#include "platform/core/component.h"
#include "platform/core/date_time.h"
#include "platform/core/fiscal_time_zone.h"

namespace zv {

class TZvDFe;
class TConfiguracoes;

// A group of the tree; knows its tree and, through it, the component.
class TGrupoConf {
public:
    explicit TGrupoConf(TConfiguracoes& AConfiguracoes, std::string ANome)
        : Name(std::move(ANome)), fpConfiguracoes(AConfiguracoes) {}
    virtual ~TGrupoConf() = default;
    TGrupoConf(const TGrupoConf&) = delete;
    TGrupoConf& operator=(const TGrupoConf&) = delete;

    const std::string Name;  // "GeralConf", "WebServicesConf" ...
    TConfiguracoes& Configuracoes() const { return fpConfiguracoes; }

protected:
    // The owner's security layer; null when the tree has no owner.
    TDFeSSL* SSL() const;
    TConfiguracoes& fpConfiguracoes;
};

// ---- Geral --------------------------------------------------------------------------

inline constexpr std::string_view kFormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

class TGeralConf : public TGrupoConf {
public:
    explicit TGeralConf(TConfiguracoes& c) : TGrupoConf(c, "GeralConf") {}

    // Writing SSLLib sets the three libraries (libCustom leaves them);
    // writing one library passes it on and recomputes SSLLib (libCustom for
    // a combination that is no row of the table).
    TSSLLib SSLLib() const { return FSSLLib; }
    void SetSSLLib(TSSLLib v);
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib v);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib v);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib v);

    TpcnTipoEmissao FormaEmissao = teNormal;
    bool Salvar = true;            // save request and answer bodies of SEFAZ calls
    bool ExibirErroSchema = true;  // validation errors carry the validator's message
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    bool ValidarDigest = true;

    // The stored format when it holds at least one of %TAGNIVEL%, %TAG%,
    // %ID%, %MSG%, %DESCRICAO%; else the default.
    std::string FormatoAlerta() const;
    void SetFormatoAlerta(const std::string& v) { FFormatoAlerta = v; }

private:
    void recalcularSSLLib();
    TSSLLib FSSLLib = libNone;
    TSSLCryptLib FSSLCryptLib = cryNone;
    TSSLHttpLib FSSLHttpLib = httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = xsNone;
    std::string FFormatoAlerta{kFormatoAlertaPadrao};
};

class TGeralConfNFe : public TGeralConf {
public:
    using TGeralConf::TGeralConf;

    TpcnModeloDF ModeloDF = moNFe;
    TpcnVersaoDF VersaoDF = ve400;
    bool AtualizarXMLCancelado = false;
    TpcnVersaoQrCode VersaoQRCode = veqr200;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = fgtNunca;

    // Stored as the number written, in six digits with leading zeros
    // ("000000" for a text that is no number).
    const std::string& IdCSC() const { return FIdCSC; }
    void SetIdCSC(std::string_view v);
    // Stored trimmed; protected or clear.
    const std::string& CSC() const { return FCSC; }
    void SetCSC(std::string_view v);

private:
    std::string FIdCSC;
    std::string FCSC;
};

// ---- WebServices -----------------------------------------------------------------------

class TWebServicesConf : public TGrupoConf {
public:
    explicit TWebServicesConf(TConfiguracoes& c) : TGrupoConf(c, "WebServicesConf") {}

    // Only one of the 27 state letters (exact) is taken; any other text
    // changes nothing.
    const std::string& UF() const { return FUF; }
    void SetUF(const std::string& v);
    int UFCodigo() const { return FUFCodigo; }

    TpcnTipoAmbiente Ambiente = taHomologacao;
    bool Visualizar = false;
    bool Salvar = false;  // also save the SOAP envelopes
    bool AjustaAguardaConsultaRet = false;
    int AguardarConsultaRet = 0;  // milliseconds

    int Tentativas() const { return FTentativas; }
    void SetTentativas(int v) { FTentativas = v <= 0 ? 5 : v; }
    int IntervaloTentativas() const { return FIntervaloTentativas; }
    void SetIntervaloTentativas(int v) { FIntervaloTentativas = v < 1000 ? 1000 : v; }

    // Passed on when written with a different value.
    const std::string& ProxyHost() const { return FProxyHost; }
    void SetProxyHost(const std::string& v);
    const std::string& ProxyPort() const { return FProxyPort; }
    void SetProxyPort(const std::string& v);
    const std::string& ProxyUser() const { return FProxyUser; }
    void SetProxyUser(const std::string& v);
    const std::string& ProxyPass() const { return FProxyPass; }  // protected or clear
    void SetProxyPass(const std::string& v);
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int v);
    bool TimeOutPorThread() const { return FTimeOutPorThread; }
    void SetTimeOutPorThread(bool v);
    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType v);
    // The CA certificates (PEM) the SEFAZ servers' certificates are checked
    // against: the text DadosCA, else the file ArquivoCA, else the system's
    // store. Passed on when written with a different value.
    const std::string& ArquivoCA() const { return FArquivoCA; }
    void SetArquivoCA(const std::string& v);
    const std::string& DadosCA() const { return FDadosCA; }
    void SetDadosCA(const std::string& v);

    std::string QuebradeLinha = "|";
    std::string ResourceName = "ZvServicos";
    std::vector<std::string> Params;  // the service table, one line an entry
    TTimeZoneConf TimeZoneConf;       // copied into the process-wide setting before writes

    // Params := the text of the file Arquivos.IniServicos when it exists,
    // else the built-in table named ResourceName (EZvDFeException "Recurso
    // <name> não encontrado" when there is none).
    void LerParams();

private:
    std::string FUF = "SP";
    int FUFCodigo = 35;
    int FTentativas = 5;
    int FIntervaloTentativas = 1000;
    std::string FProxyHost, FProxyPort, FProxyUser, FProxyPass;
    int FTimeOut = 5000;
    bool FTimeOutPorThread = false;
    TSSLType FSSLType = LT_TLSv1_2;
    std::string FArquivoCA, FDadosCA;
};

// ---- Certificados -------------------------------------------------------------------------

class TCertificadosConf : public TGrupoConf {
public:
    explicit TCertificadosConf(TConfiguracoes& c) : TGrupoConf(c, "CertificadosConf") {}

    // Blanks removed, upper case; passed on.
    const std::string& NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(std::string_view v);
    // Passed on when written with a different value.
    const std::string& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const std::string& v);
    const std::string& URLPFX() const { return FURLPFX; }
    void SetURLPFX(const std::string& v);
    const std::string& DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const std::string& v);
    // The certificate password, protected or clear; passed on.
    const std::string& Senha() const { return FSenha; }
    void SetSenha(const std::string& v);

    bool VerificarValidade = true;

private:
    std::string FNumeroSerie, FArquivoPFX, FURLPFX, FDadosPFX, FSenha;
};

// ---- Arquivos -------------------------------------------------------------------------------

enum TTagOrdenacaoPath { opNenhum, opCNPJ, opModelo, opData, opLiteral };

class TArquivosConf : public TGrupoConf {
public:
    explicit TArquivosConf(TConfiguracoes& c) : TGrupoConf(c, "ArquivosConf") {}

    bool Salvar = true;
    bool SepararPorCNPJ = false;
    bool SepararPorModelo = false;
    bool SepararPorMes = false;
    bool AdicionarLiteral = false;
    // The folder levels in order; filled from the flags above at the first
    // folder computation while empty, and kept.
    std::vector<TTagOrdenacaoPath> OrdenacaoPath;

    // Read: empty with an owner stores the default (station folder + "Docs",
    // + "Schemas"); the text is trimmed and ends with "/".
    std::string PathSalvar();
    void SetPathSalvar(const std::string& v) { FPathSalvar = v; }
    std::string PathSchemas();
    void SetPathSchemas(const std::string& v) { FPathSchemas = v; }
    // Read: empty with an owner stores station folder + "/" +
    // WebServices.ResourceName + ".ini".
    std::string IniServicos();
    void SetIniServicos(const std::string& v) { FIniServicos = v; }

    // APath (or PathSalvar when empty) with one folder per level of
    // OrdenacaoPath: the CNPJ's digits (or the certificate's), the model
    // (ModeloDescr, or the component's model name), year and month of Data
    // (now when 0), and ALiteral unless the path already ends with it. The
    // folder is created. EZvDFeException when it cannot be.
    std::string GetPath(std::string_view APath, std::string_view ALiteral, std::string_view CNPJ = {},
                        std::string_view IE = {}, TDateTime Data = 0, std::string_view ModeloDescr = {});

private:
    std::string FPathSalvar, FPathSchemas, FIniServicos;
};

class TArquivosConfNFe : public TArquivosConf {
public:
    using TArquivosConf::TArquivosConf;

    bool EmissaoPathNFe = false;
    bool SalvarApenasNFeProcessadas = false;
    bool NormatizarMunicipios = false;
    std::string PathArquivoMunicipios;
    std::string PathNFe;
    std::string PathInu;
    std::string PathEvento;

    // The folder of notes: GetPath over PathNFe with the literal and model
    // "NFe" (55), "NFCe" (65), the component's model name (0), none (other).
    std::string GetPathNFe(TDateTime Data = 0, std::string_view CNPJ = {}, std::string_view IE = {},
                           int Modelo = 0);
    // The folder of events: GetPath over PathEvento with the literal
    // "Evento"; with AdicionarLiteral a further folder named after the event
    // type ("Cancelamento" ...).
    std::string GetPathEvento(TpcnTpEvento tipoEvento, std::string_view CNPJ = {}, std::string_view IE = {},
                              TDateTime Data = 0);
};

// ---- RespTec ----------------------------------------------------------------------------------

class TRespTecConf : public TGrupoConf {
public:
    explicit TRespTecConf(TConfiguracoes& c) : TGrupoConf(c, "RespTecConf") {}
    int IdCSRT = 0;
    std::string CSRT;  // protected or clear
};

// ---- The tree -----------------------------------------------------------------------------------

class TConfiguracoes {
public:
    // AOwner must be a fiscal component (TZvDFe) or none, else
    // EZvDFeException "Owner de TConfiguracoes deve ser do tipo TZvDFe".
    explicit TConfiguracoes(TZvComponent* AOwner = nullptr);
    virtual ~TConfiguracoes();
    TConfiguracoes(const TConfiguracoes&) = delete;
    TConfiguracoes& operator=(const TConfiguracoes&) = delete;

    std::string Name = "Configuracoes";
    TZvDFe* Owner() const { return FOwner; }

    TGeralConf& Geral() const { return *FGeral; }
    TWebServicesConf& WebServices() const { return *FWebServices; }
    TCertificadosConf& Certificados() const { return *FCertificados; }
    TArquivosConf& Arquivos() const { return *FArquivos; }
    TRespTecConf& RespTec() const { return *FRespTec; }

protected:
    // Makers of the Geral and Arquivos kinds of a derived tree.
    struct Grupos {
        std::function<std::unique_ptr<TGeralConf>(TConfiguracoes&)> geral;
        std::function<std::unique_ptr<TArquivosConf>(TConfiguracoes&)> arquivos;
    };
    TConfiguracoes(TZvComponent* AOwner, const Grupos& grupos);

private:
    TZvDFe* FOwner = nullptr;
    std::unique_ptr<TGeralConf> FGeral;
    std::unique_ptr<TWebServicesConf> FWebServices;
    std::unique_ptr<TCertificadosConf> FCertificados;
    std::unique_ptr<TArquivosConf> FArquivos;
    std::unique_ptr<TRespTecConf> FRespTec;
};

class TConfiguracoesNFe : public TConfiguracoes {
public:
    explicit TConfiguracoesNFe(TZvComponent* AOwner = nullptr);

    TGeralConfNFe& Geral() const { return static_cast<TGeralConfNFe&>(TConfiguracoes::Geral()); }
    TArquivosConfNFe& Arquivos() const { return static_cast<TArquivosConfNFe&>(TConfiguracoes::Arquivos()); }
};

// The folder with a trailing "/" (an empty text stays empty).
std::string PathWithDelim(std::string_view pasta);

}  // namespace zv
