// The SEFAZ service clients of the NF-e component and their container:
//  - TNFeWebService: what every NF-e client shares (endpoint by layout,
//    SOAP header by layout version, the component's status while a call
//    runs, TLS version and header restored after it);
//  - TNFeRecepcao: sends a batch of signed notes for authorization,
//    synchronously (the answer carries the protocol) or not (the answer
//    carries a receipt);
//  - TNFeRetRecepcao: asks for the result of a batch by its receipt, again
//    while it is being processed, and attaches the protocols to the notes;
//  - TNFeStatusServico, TNFeConsulta, TNFeEnvEvento: the service status,
//    the consult of a document by its key, and the sending of events;
//  - TWebServices: owns every client and runs the send sequence (Envia).
//
// A protocol attached to a note makes its XML the processed document
// (nfeProc: the signed note and its protocol), saved when the file settings
// say so. Everything runs on the caller's thread and blocks it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "nfe/model/code_tables.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/model/proc_nfe.h"
#include "nfe/transport/dfe_ssl.h"
#include "nfe/transport/dfe_webservice.h"
#include "nfe/transport/evento_nfe.h"
#include "nfe/transport/sefaz_respostas.h"

namespace zv {

class TZvNFe;
class TNotasFiscais;
class NotaFiscal;

class TNFeWebService : public TDFeWebService {
public:
    explicit TNFeWebService(TZvNFe& AOwner);

    void Clear() override;
    TStatusZvNFe Status() const { return FPStatus; }
    TLayOut Layout() const { return FPLayout; }
    std::string ClassName() const override { return "TNFeWebService"; }

protected:
    void IniciarServico() override;
    void DefinirURL() override;
    std::string GerarVersaoDadosSoap() override;
    void FinalizarChamada() override;
    // The client's status while it runs, its layout and the name parts of
    // its request and answer files.
    void Constantes(TStatusZvNFe status, TLayOut layout, const char* arqEnv, const char* arqResp);
    // The model of a key (characters 21-22, "55" or "65"), else the setting's.
    TpcnModeloDF ModeloDaChave(const std::string& AChave);
    // "SVC-AN" / "SVC-RS" in those emission types, else the state's letters.
    std::string Autoridade(int cUF);
    // Looks the layout's service up for the model, authority and
    // environment, from the version of the settings (VersaoBase); sets URL,
    // Servico, SoapAction and VersaoServico ("4.00").
    void LerServico(TpcnModeloDF modelo, const std::string& autoridade, TpcnTipoAmbiente ambiente,
                    TLayOut layout, double VersaoBase);
    // A batch's steps: its layout version (of the first note, else the
    // setting's), and its endpoint by the first note's model and state (its
    // environment must be the setting's), authorization or older layout.
    void IniciarServicoDoLote(TNotasFiscais& notas, TpcnVersaoDF& VersaoDF);
    void DefinirURLDoLote(TNotasFiscais& notas, TpcnVersaoDF VersaoDF, TLayOut autorizacao, TLayOut antigo,
                          int& cUF, TpcnTipoAmbiente& tpAmb);
    // Attaches a protocol to a note: digest check, the protocol into
    // procNFe; with Processar, the nfeProc document as the note's XML, saved
    // as the file settings say. The document joined is the note's signed XML,
    // or XMLNota when given (the consult, which checked the digest itself).
    void AnexarProtocolo(NotaFiscal& nota, const TProcNFe& prot, const std::string& XMLprot, bool Processar,
                         const std::string* XMLNota = nullptr);
    // Saves a processed note: over its file when there is one, and under its
    // standard name when that differs.
    void SalvarNotaProcessada(NotaFiscal& nota);

    TZvNFe& ZvNFe() const { return *FZvNFe; }
    TConfiguracoesNFe& ConfNFe() const { return *FPConfiguracoesNFe; }

    TSSLType FOldSSLType = LT_TLSv1_2;
    std::string FOldHeaderElement;
    TStatusZvNFe FPStatus = stIdle;
    TLayOut FPLayout = LayNfeStatusServico;
    TConfiguracoesNFe* FPConfiguracoesNFe;

private:
    TZvNFe* FZvNFe;
};

class TNFeRecepcao : public TNFeWebService {
public:
    TNFeRecepcao(TZvNFe& AOwner, TNotasFiscais& ANotasFiscais);
    ~TNFeRecepcao() override;

    void Clear() override;
    std::string ClassName() const override { return "TNFeRecepcao"; }

    std::string Lote() const;
    void SetLote(const std::string& v) { FLote = v; }
    std::string Recibo() const;
    const std::string& versao() const { return Fversao; }
    TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string& verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    int cUF() const { return FcUF; }
    const std::string& xMotivo() const { return FxMotivo; }
    TDateTime dhRecbto() const { return FdhRecbto; }
    int TMed() const { return FTMed; }
    const std::string& Protocolo() const { return FProtocolo; }
    bool Sincrono() const { return FSincrono; }
    void SetSincrono(bool v) { FSincrono = v; }
    bool Zipado() const { return FZipado; }
    void SetZipado(bool v) { FZipado = v; }

protected:
    void IniciarServico() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MontarMsgLog() override;
    std::string CarimboArquivo() override;

private:
    bool respostaAssincrona() const;

    std::string FLote;
    std::string FRecibo;
    TNotasFiscais* FNotasFiscais;
    std::string Fversao;
    TpcnTipoAmbiente FTpAmb = taHomologacao;
    std::string FverAplic;
    int FcStat = 0;
    int FcUF = 0;
    std::string FxMotivo;
    TDateTime FdhRecbto = 0;
    int FTMed = 0;
    std::string FProtocolo;
    bool FSincrono = false;
    bool FZipado = false;
    TpcnVersaoDF FVersaoDF = ve400;
    std::unique_ptr<TRetConsSitNFe> FNFeRetornoSincrono;
    std::unique_ptr<TretEnvNFe> FNFeRetorno;
};

class TNFeRetRecepcao : public TNFeWebService {
public:
    TNFeRetRecepcao(TZvNFe& AOwner, TNotasFiscais& ANotasFiscais);
    ~TNFeRetRecepcao() override;

    void Clear() override;
    // Asks until the batch is no longer being processed (at most
    // Tentativas + 1 requests, at least 1000 ms apart); true when it was
    // processed and at least one note is confirmed.
    bool Executar() override;
    std::string ClassName() const override { return "TNFeRetRecepcao"; }

    std::string Recibo() const;
    void SetRecibo(const std::string& v) { FRecibo = v; }
    const std::string& Protocolo() const { return FProtocolo; }
    void SetProtocolo(const std::string& v) { FProtocolo = v; }
    const std::string& ChaveNFe() const { return FChaveNFe; }
    void SetChaveNFe(const std::string& v) { FChaveNFe = v; }
    const std::string& versao() const { return Fversao; }
    TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string& verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    int cUF() const { return FcUF; }
    const std::string& xMotivo() const { return FxMotivo; }
    int cMsg() const { return FcMsg; }
    const std::string& xMsg() const { return FxMsg; }
    const TRetConsReciDFe& NFeRetorno() const { return *FNFeRetorno; }

protected:
    void IniciarServico() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    void FinalizarChamada() override;
    std::string MontarMsgLog() override;
    std::string CarimboArquivo() override { return Recibo(); }

private:
    bool AplicarProtocolos();

    std::string FRecibo;
    std::string FProtocolo;
    std::string FChaveNFe;
    TNotasFiscais* FNotasFiscais;
    std::string Fversao;
    TpcnTipoAmbiente FTpAmb = taHomologacao;
    std::string FverAplic;
    int FcStat = 0;
    int FcUF = 0;
    std::string FxMotivo;
    int FcMsg = 0;
    std::string FxMsg;
    TpcnVersaoDF FVersaoDF = ve400;
    std::unique_ptr<TRetConsReciDFe> FNFeRetorno;
};

class TNFeStatusServico : public TNFeWebService {
public:
    explicit TNFeStatusServico(TZvNFe& AOwner);

    void Clear() override;
    std::string ClassName() const override { return "TNFeStatusServico"; }

    const std::string& versao() const { return Fversao; }
    TpcnTipoAmbiente tpAmb() const { return FtpAmb; }
    const std::string& verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    const std::string& xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
    TDateTime dhRecbto() const { return FdhRecbto; }
    int TMed() const { return FTMed; }
    TDateTime dhRetorno() const { return FdhRetorno; }
    const std::string& xObs() const { return FxObs; }

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MontarMsgLog() override;
    std::string MontarMsgErro(const std::exception& E) override;

private:
    std::string Fversao;
    TpcnTipoAmbiente FtpAmb = taHomologacao;
    std::string FverAplic;
    int FcStat = 0;
    std::string FxMotivo;
    int FcUF = 0;
    TDateTime FdhRecbto = 0;
    int FTMed = 0;
    TDateTime FdhRetorno = 0;
    std::string FxObs;
};

class TNFeConsulta : public TNFeWebService {
public:
    TNFeConsulta(TZvNFe& AOwner, TNotasFiscais& ANotasFiscais);

    void Clear() override;
    std::string ClassName() const override { return "TNFeConsulta"; }

    const std::string& NFeChave() const { return FNFeChave; }
    // The digits of a valid key; EZvNFeException "Chave "<value>" inválida."
    void SetNFeChave(const std::string& AValue);
    bool ExtrairEventos() const { return FExtrairEventos; }
    void SetExtrairEventos(bool v) { FExtrairEventos = v; }
    const std::string& Protocolo() const { return FProtocolo; }
    const TFiscalDateTime& DhRecbto() const { return FDhRecbto; }
    const std::string& XMotivo() const { return FXMotivo; }
    const std::string& versao() const { return Fversao; }
    TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string& verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    int cUF() const { return FcUF; }
    const std::string& RetNFeDFe() const { return FRetNFeDFe; }
    const TProcNFe& protNFe() const { return *FprotNFe; }
    const TRetCancNFe& retCancNFe() const { return *FretCancNFe; }
    const TRetEventoNFeCollection& procEventoNFe() const { return *FprocEventoNFe; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    std::string MontarcUFCabecalho() override;
    bool TratarResposta() override;
    std::string MontarMsgLog() override;
    std::string CarimboArquivo() override { return str_trim(FNFeChave); }

private:
    static std::string str_trim(const std::string& s);
    void salvarEventos(const std::string& eventos);

    std::string FNFeChave;
    bool FExtrairEventos = false;
    TNotasFiscais* FNotasFiscais;
    std::string FProtocolo;
    TFiscalDateTime FDhRecbto;  // with the offset the authority wrote
    std::string FXMotivo;
    std::string Fversao;
    TpcnTipoAmbiente FTpAmb = taHomologacao;
    std::string FverAplic;
    int FcStat = 0;
    int FcUF = 0;
    std::string FRetNFeDFe;
    std::unique_ptr<TProcNFe> FprotNFe;
    std::unique_ptr<TRetCancNFe> FretCancNFe;
    std::unique_ptr<TRetEventoNFeCollection> FprocEventoNFe;
};

class TNFeEnvEvento : public TNFeWebService {
public:
    TNFeEnvEvento(TZvNFe& AOwner, TEventoNFe& AEvento);

    void Clear() override;
    std::string ClassName() const override { return "TNFeEnvEvento"; }

    std::int64_t idLote() const { return FidLote; }
    void SetidLote(std::int64_t v) { FidLote = v; }
    int cStat() const { return FcStat; }
    const std::string& xMotivo() const { return FxMotivo; }
    TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    const TRetEventoNFe& EventoRetorno() const { return *FEventoRetorno; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MontarMsgLog() override;
    std::string CarimboArquivo() override { return std::to_string(FidLote); }

private:
    std::int64_t FidLote = 0;
    TEventoNFe* FEvento;
    int FcStat = 0;
    std::string FxMotivo;
    TpcnTipoAmbiente FTpAmb = taHomologacao;
    std::string FCNPJ;
    std::string FIE;
    std::unique_ptr<TRetEventoNFe> FEventoRetorno;
};

class TWebServices {
public:
    explicit TWebServices(TZvNFe& AOwner);
    ~TWebServices();
    TWebServices(const TWebServices&) = delete;
    TWebServices& operator=(const TWebServices&) = delete;

    TZvNFe& ZvNFe() const { return *FZvNFe; }
    TNFeStatusServico& StatusServico() { return *FStatusServico; }
    TNFeRecepcao& Enviar() { return *FEnviar; }
    TNFeRetRecepcao& Retorno() { return *FRetorno; }
    TNFeConsulta& Consulta() { return *FConsulta; }
    TNFeEnvEvento& EnvEvento() { return *FEnvEvento; }

    // The send sequence: send the batch; unless the answer was final (a
    // synchronous answer without receipt, or one other than 103), fetch
    // the result by receipt. A refusal raises with the answer's reason.
    bool Envia(const std::string& ALote, bool ASincrono = false, bool AZipado = false);
    bool Envia(std::int64_t ALote, bool ASincrono = false, bool AZipado = false);

private:
    TZvNFe* FZvNFe;
    std::unique_ptr<TNFeStatusServico> FStatusServico;
    std::unique_ptr<TNFeRecepcao> FEnviar;
    std::unique_ptr<TNFeRetRecepcao> FRetorno;
    std::unique_ptr<TNFeConsulta> FConsulta;
    std::unique_ptr<TNFeEnvEvento> FEnvEvento;
};

// Whether a state observed daylight-saving time at a local moment.
bool HorarioDeVeraoNaUF(int cUF, TDateTime momento);

}  // namespace zv
