// TDFeWebService: the base of every SEFAZ web-service call. Executar runs
// one call through fixed steps, each virtual: find the endpoint, service
// namespace and SOAP action (IniciarServico), build the request body
// (DefinirDadosMsg), wrap it in a SOAP 1.2 envelope (MontarEnvelopeSoap),
// save the request (SalvarPedido), send it over HTTPS with the issuer's
// certificate (EnviarEnvelope), interpret the answer (TratarResposta), log
// and save it (SalvarRetorno). The service clients override the steps that
// differ.
//
// An instance is long-lived: made once by its service container, reused for
// every call; its texts and result fields stay readable after a call until
// the next one clears them. One call at a time; it blocks its thread for
// the transmission (bounded by WebServices.TimeOut).
//
// Errors reach the caller as EZvDFeException through the owner's
// GerarException (unless the owner's log hook marks them handled, in which
// case Executar returns false).
#pragma once

#include <exception>
#include <string>

#include "nfe/model/gerador.h"
#include "nfe/transport/configuracoes.h"

namespace zv {

class TZvDFe;

// The three namespace declarations of the opening envelope tag.
inline constexpr const char* kSoapEnvelopeAtributos =
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";

class TDFeWebService {
public:
    explicit TDFeWebService(TZvDFe& AOwner);
    virtual ~TDFeWebService() = default;
    TDFeWebService(const TDFeWebService&) = delete;
    TDFeWebService& operator=(const TDFeWebService&) = delete;

    // Empties DadosMsg, RetornoWS, RetWS and Msg; clients extend it.
    virtual void Clear();
    // Runs one call; what true means is the client's (TratarResposta).
    virtual bool Executar();

    // The run-time class name, used in the messages ("TNFeStatusServico").
    virtual std::string ClassName() const { return "TDFeWebService"; }

    const std::string& SoapVersion() const { return FPSoapVersion; }
    const std::string& SoapEnvelopeAtributtes() const { return FPSoapEnvelopeAtributtes; }
    const std::string& HeaderElement() const { return FPHeaderElement; }
    const std::string& BodyElement() const { return FPBodyElement; }
    const std::string& DadosMsg() const { return FPDadosMsg; }
    const std::string& EnvelopeSoap() const { return FPEnvelopeSoap; }
    const std::string& RetornoWS() const { return FPRetornoWS; }
    const std::string& RetWS() const { return FPRetWS; }
    const std::string& Msg() const { return FPMsg; }
    const std::string& URL() const { return FPURL; }
    const std::string& VersaoServico() const { return FPVersaoServico; }
    const std::string& ArqEnv() const { return FPArqEnv; }
    const std::string& ArqResp() const { return FPArqResp; }
    const std::string& Servico() const { return FPServico; }
    const std::string& SoapAction() const { return FPSoapAction; }
    const std::string& MimeType() const { return FPMimeType; }
    const std::string& AuthorizationHeader() const { return FPAuthorizationHeader; }
    bool ValidateReturnCode() const { return FPValidateReturnCode; }
    // Whether the last call handed its request to the transport: a call
    // that failed before (the message refused here, an expired
    // certificate) sent nothing anywhere.
    bool Transmitido() const { return FPTransmitido; }

    // Reports an error through the owner's GerarException: Msg, and a line
    // break and E's message when E is given.
    virtual void LevantarErro(const std::string& Msg, const std::exception* E = nullptr);

protected:
    virtual void AnotarLog(const std::string& Msg, bool Exibir);
    virtual void IniciarServico();
    virtual void DefinirServicoEAction();
    virtual void DefinirURL();
    virtual void DefinirDadosMsg();
    virtual void MontarEnvelopeSoap();
    virtual void SalvarPedido();
    virtual void EnviarEnvelope();
    virtual bool TratarResposta();
    virtual void SalvarRetorno();
    virtual void FinalizarChamada() {}
    virtual void ChecarRetornoVazio();
    virtual std::string RaizWSDL();
    virtual void AssinarDadosMsg(const std::string& ConteudoXML, const std::string& docElement,
                                 const std::string& infElement, const std::string& MsgErro,
                                 const std::string& SignatureNode = {},
                                 const std::string& SelectionNamespaces = {},
                                 const std::string& IdSignature = {});
    virtual std::string MontarMsgLog() { return {}; }
    virtual std::string MontarMsgErro(const std::exception&) { return {}; }
    virtual std::string MontarCabecalhoSoap();
    virtual std::string GerarVersaoDadosSoap();
    virtual std::string MontarcUFCabecalho();
    // The current local date-time as "yyyymmddhhnnss".
    virtual std::string CarimboArquivo();

    // Copies the settings' alert format and text options into a generator's
    // options and puts the configured time zone in place for the process.
    void CopiarOpcoesGerador(TGeradorOpcoes& Opcoes);

    std::string FPSoapVersion;
    std::string FPSoapEnvelopeAtributtes;
    std::string FPHeaderElement;
    std::string FPBodyElement;
    std::string FPDadosMsg;
    std::string FPEnvelopeSoap;
    std::string FPRetornoWS;
    std::string FPRetWS;
    std::string FPMsg;
    std::string FPURL;
    std::string FPVersaoServico;
    TConfiguracoes* FPConfiguracoes;
    TZvDFe* FPDFeOwner;
    std::string FPArqEnv;
    std::string FPArqResp;
    std::string FPServico;
    std::string FPSoapAction;
    std::string FPMimeType;
    std::string FPAuthorizationHeader;
    bool FPValidateReturnCode = true;
    bool FPTransmitido = false;

private:
    void falhar(const std::string& texto);
};

}  // namespace zv
