/*
 * Carries one SOAP request to a fiscal web service from start to finish. Executar fixes the order
 * of the steps: find address and service, build the message, wrap it, save it, send it, read the
 * answer, log and save that. The steps share their data through members: FPDadosMsg is wrapped
 * into FPEnvelopeSoap, and the raw answer arrives in FPRetornoWS for TratarResposta to read.
 * Several base steps only raise an error naming the class, so a concrete service must supply its
 * own. Settings, certificate, files and error reporting all come from the owning component.
 */
#include "nfe/transport/dfe_webservice.h"

#include "nfe/model/dfe_exception.h"
#include "nfe/model/dfe_xml_text.h"
#include "nfe/transport/xml_utf8.h"
#include "nfe/transport/zv_dfe.h"
#include "platform/core/date_time.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/core/text_utils.h"
#include "platform/dialogs.h"

namespace zv {

// The owner and its settings are kept as plain pointers, so the owner must outlive this object.
// The SOAP version and element names are only defaults and are read when the envelope is built.
TDFeWebService::TDFeWebService(TZvDFe& AOwner)
    : FPSoapVersion("soap12"),
      FPSoapEnvelopeAtributtes(kSoapEnvelopeAtributos),
      FPHeaderElement("nfeCabecMsg"),
      FPBodyElement("nfeDadosMsg"),
      FPConfiguracoes(&AOwner.Configuracoes()),
      FPDFeOwner(&AOwner) {
    TDFeWebService::Clear();
}

// Run at the start of each call so that an object can be used again. The envelope is left alone
// because MontarEnvelopeSoap replaces it whole.
void TDFeWebService::Clear() {
    FPTransmitido = false;
    FPDadosMsg.clear();
    FPRetornoWS.clear();
    FPRetWS.clear();
    FPMsg.clear();
}

void TDFeWebService::falhar(const std::string& texto) { LevantarErro(texto); }

// Callers are written as though this does not return: IniciarServico, for one, has no other stop
// after finding an empty address.
void TDFeWebService::LevantarErro(const std::string& Msg, const std::exception* E) {
    FPDFeOwner->GerarException(Msg, E);
}

void TDFeWebService::AnotarLog(const std::string& Msg, bool Exibir) {
    if (Msg.empty()) return;
    bool tratado = false;
    FPDFeOwner->FazerLog(Msg, tratado);
    // The dialog needs three things at once: the log handler did not mark the text as handled, the
    // caller allows showing it, and the settings ask for it.
    if (!tratado && Exibir && FPConfiguracoes->WebServices().Visualizar)
        dialogs::information(QString::fromStdString(Msg));
}

bool TDFeWebService::Executar() {
    AnotarLog("Inicio " + ClassName(), false);
    // Stands outside the try, so a missing address or service leaves without FinalizarChamada
    // being called.
    IniciarServico();
    bool resultado = false;
    try {
        // The order matters: the envelope embeds FPDadosMsg, and the request is saved before
        // sending so that its file exists even when the transmission fails.
        DefinirDadosMsg();
        MontarEnvelopeSoap();
        SalvarPedido();
        try {
            EnviarEnvelope();
            // The authority's clock, read from every answer.
            FPDFeOwner->AnotarHoraDaResposta(FPRetornoWS);
            // The answer is logged and saved also when reading it fails.
            try {
                resultado = TratarResposta();
            } catch (...) {
                AnotarLog(MontarMsgLog(), true);
                SalvarRetorno();
                throw;
            }
            AnotarLog(MontarMsgLog(), true);
            SalvarRetorno();
        } catch (const std::exception& E) {
            // Only failures in sending or in reading the answer get the text of MontarMsgErro;
            // those from building or saving the request pass on unchanged. LevantarErro throws
            // from here into the outer handler, which still closes the call.
            resultado = false;
            LevantarErro(MontarMsgErro(E), &E);
        }
    } catch (...) {
        FinalizarChamada();
        throw;
    }
    FinalizarChamada();
    return resultado;
}

void TDFeWebService::IniciarServico() {
    Clear();
    DefinirURL();
    if (FPURL.empty()) falhar("URL não definida para: " + ClassName());
    DefinirServicoEAction();
    if (FPServico.empty()) falhar("Servico não definido para: " + ClassName());
    if (FPSoapAction.empty()) falhar("SoapAction não definido para: " + ClassName());
    // "*" in the service table: the request carries no SOAP action.
    if (FPSoapAction == "*") FPSoapAction.clear();
}

void TDFeWebService::DefinirServicoEAction() {
    FPServico.clear();
    FPSoapAction.clear();
    falhar("DefinirServicoEAction não implementado para: " + ClassName());
}

void TDFeWebService::DefinirURL() { falhar("DefinirURL não implementado para: " + ClassName()); }

void TDFeWebService::DefinirDadosMsg() {
    FPDadosMsg.clear();
    falhar("DefinirDadosMsg não implementado para: " + ClassName());
}

// Unlike the other unimplemented steps, this one fails only after the envelope has been sent.
bool TDFeWebService::TratarResposta() {
    falhar("TratarResposta não implementado para: " + ClassName());
    return false;
}

// FPServico becomes the namespace of both the header and the body element. An empty
// FPHeaderElement leaves out the whole Header, and GerarVersaoDadosSoap is then not needed.
// FPDadosMsg goes in as it stands, without escaping, so it must be well-formed XML without a
// declaration of its own.
void TDFeWebService::MontarEnvelopeSoap() {
    const std::string& S = FPSoapVersion;
    const std::string& H = FPHeaderElement;
    const std::string& B = FPBodyElement;
    const std::string& N = FPServico;
    std::string e = "<" + S + ":Envelope " + FPSoapEnvelopeAtributtes + ">";
    if (!H.empty())
        e += "<" + S + ":Header><" + H + " xmlns=\"" + N + "\">" + MontarCabecalhoSoap() + "</" + H + "></" +
             S + ":Header>";
    e += "<" + S + ":Body><" + B + " xmlns=\"" + N + "\">" + FPDadosMsg + "</" + B + "></" + S + ":Body></" +
         S + ":Envelope>";
    FPEnvelopeSoap = std::move(e);
}

std::string TDFeWebService::MontarCabecalhoSoap() { return MontarcUFCabecalho() + GerarVersaoDadosSoap(); }

std::string TDFeWebService::GerarVersaoDadosSoap() {
    falhar("GerarVersaoDadosSoap não implementado para: " + ClassName());
    return {};
}

std::string TDFeWebService::MontarcUFCabecalho() {
    return "<cUF>" + std::to_string(FPConfiguracoes->WebServices().UFCodigo()) + "</cUF>";
}

// In this pattern nn is the minutes, as mm is the month. The 14 digits make file names sort by
// time.
std::string TDFeWebService::CarimboArquivo() { return FormatDateTime("yyyymmddhhnnss", Now()); }

std::string TDFeWebService::RaizWSDL() { return FPDFeOwner->GetNameSpaceURI() + "/wsdl/"; }

// An empty FPArqEnv turns saving off. Message and envelope depend on separate settings but share
// one stamp, which pairs their names: with FPArqEnv "x" they end in -x.xml and -x-soap.xml.
void TDFeWebService::SalvarPedido() {
    if (FPArqEnv.empty()) return;
    const std::string P = CarimboArquivo();
    // The request and its envelope, whole but not synced: what a request
    // carries (a note, an event) is saved and synced in its own file before
    // it is sent, and the request is made again from it; the answer's
    // envelope, which nothing else holds, is synced.
    std::vector<TZvDFe::ArquivoJunto> arquivos;
    if (FPConfiguracoes->Geral().Salvar) arquivos.push_back({P + "-" + FPArqEnv + ".xml", FPDadosMsg});
    if (FPConfiguracoes->WebServices().Salvar)
        arquivos.push_back({P + "-" + FPArqEnv + "-soap.xml", FPEnvelopeSoap});
    if (!arquivos.empty()) FPDFeOwner->GravarJuntos(arquivos, {}, FileSync::Unsynced);
}

void TDFeWebService::SalvarRetorno() {
    if (FPArqResp.empty()) return;
    // First: a client may change ArqResp while stamping.
    const std::string P = CarimboArquivo();
    // The answer and its envelope, with one sync of their folder. The
    // answer is the envelope's body, cut out of it: with the envelope saved
    // (and synced) the answer's file is not synced by itself, as the
    // envelope's record holds the answer whole.
    const bool envelope = FPConfiguracoes->WebServices().Salvar;
    // With only the general setting on, the answer's file is the sole record and is synced.
    // Executar also comes here when reading failed, so FPRetWS may be empty or incomplete.
    std::vector<TZvDFe::ArquivoJunto> arquivos;
    if (FPConfiguracoes->Geral().Salvar)
        arquivos.push_back({P + "-" + FPArqResp + ".xml", FPRetWS,
                            envelope ? FileSync::Unsynced : FileSync::Synced});
    if (envelope) arquivos.push_back({P + "-" + FPArqResp + "-soap.xml", FPRetornoWS});
    if (!arquivos.empty()) FPDFeOwner->GravarJuntos(arquivos);
}

void TDFeWebService::EnviarEnvelope() {
    FPRetWS.clear();
    FPRetornoWS.clear();

    const TCertificadosConf& cert = FPConfiguracoes->Certificados();
    if ((!cert.NumeroSerie().empty() || !cert.DadosPFX().empty() || !cert.ArquivoPFX().empty()) &&
        cert.VerificarValidade) {
        // CertDataVenc reads the certificate if necessary and gives local time, the same clock as
        // Now(). An expired certificate stops the call while FPTransmitido is still false.
        const TDateTime vencimento = FPDFeOwner->SSL().CertDataVenc();
        if (Now() > vencimento)
            throw EZvDFeException("Data de Validade do Certificado já expirou: " +
                                  FormatDateTime("dd/mm/yyyy", vencimento));
    }

    // Unsigned envelopes go as UTF-8 with the declaration; signed ones were
    // produced in UTF-8 and go as they are.
    if ((FPMimeType.empty() || str::LowerCase(FPMimeType).find("xml") != std::string::npos) &&
        !FPEnvelopeSoap.empty() && !XmlContemAssinatura(FPEnvelopeSoap)) {
        // An empty FPMimeType counts as XML because Enviar then uses its SOAP default. Rewriting a
        // signed envelope could change the text its digest covers.
        FPEnvelopeSoap = ConverterXMLParaUTF8(FPEnvelopeSoap);
    }

    bool Retentar = false;
    do {
        // Flags, codes and answers start afresh on each attempt, so nothing of a failed one is
        // taken for the next one's result. FPTransmitido stays true after a failure: an error does
        // not prove that the service received nothing.
        Retentar = false;
        bool Tratado = false;
        FPRetWS.clear();
        FPRetornoWS.clear();
        int httpStatus = 0;
        int erroInterno = 0;
        // From here on the request may reach the service.
        FPTransmitido = true;
        try {
            // A handler here replaces the built-in transport entirely. It reports failure by
            // throwing or by a nonzero erroInterno; httpStatus alone is not checked.
            if (FPDFeOwner->OnTransmit) {
                FPDFeOwner->OnTransmit(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType, FPRetornoWS,
                                       httpStatus, erroInterno);
                if (erroInterno != 0) throw EZvDFeException("Erro ao Transmitir");
            } else {
                TDFeSSL& ssl = FPDFeOwner->SSL();
                try {
                    FPRetornoWS = ssl.Enviar(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType,
                                             FPAuthorizationHeader, FPValidateReturnCode);
                } catch (...) {
                    // Copied before rethrowing, or OnTransmitError would be given zeros for both
                    // codes.
                    httpStatus = ssl.HTTPResultCode;
                    erroInterno = ssl.InternalErrorCode;
                    throw;
                }
                httpStatus = ssl.HTTPResultCode;
                erroInterno = ssl.InternalErrorCode;
            }
        } catch (const std::exception&) {
            // The handler decides: Retentar sends again, even when Tratado is set too; Tratado
            // alone ends the loop without an error, and Executar goes on to TratarResposta with
            // whatever FPRetornoWS holds; neither passes the exception on. The loop itself sets no
            // limit on attempts.
            if (!FPDFeOwner->OnTransmitError) throw;
            FPDFeOwner->OnTransmitError(httpStatus, erroInterno, FPURL, FPEnvelopeSoap, FPSoapAction,
                                        Retentar, Tratado);
            if (!Retentar && !Tratado) throw;
        }
    } while (Retentar);
}

// Tells a missing result from a missing answer: when something did arrive but nothing was
// extracted into FPRetWS, the raw text is added to the message.
void TDFeWebService::ChecarRetornoVazio() {
    if (!FPRetWS.empty()) return;
    std::string texto = "Erro ao obter resposta do webservice.";
    if (!FPRetornoWS.empty()) texto += "\n" + FPRetornoWS;
    throw EZvDFeException(texto);
}

void TDFeWebService::AssinarDadosMsg(const std::string& ConteudoXML, const std::string& docElement,
                                     const std::string& infElement, const std::string& MsgErro,
                                     const std::string& SignatureNode, const std::string& SelectionNamespaces,
                                     const std::string& IdSignature) {
    try {
        // If signing throws, the assignment does not happen and FPDadosMsg keeps its earlier
        // content. The name of the Id attribute is left at Assinar's default, "Id".
        FPDadosMsg = FPDFeOwner->SSL().Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                               SelectionNamespaces, IdSignature);
    } catch (const std::exception& E) {
        LevantarErro(MsgErro, &E);
    }
}

void TDFeWebService::CopiarOpcoesGerador(TGeradorOpcoes& Opcoes) {
    const TGeralConf& g = FPConfiguracoes->Geral();
    Opcoes.FormatoAlerta = g.FormatoAlerta();
    Opcoes.RetirarAcentos = g.RetirarAcentos;
    Opcoes.RetirarEspacos = g.RetirarEspacos;
    Opcoes.IdentarXML = g.IdentarXML;
    Opcoes.QuebraLinha = FPConfiguracoes->WebServices().QuebradeLinha;
    // This reaches beyond Opcoes, so call the method before generating text that depends on the
    // fiscal time zone.
    SetFiscalTimeZone(FPConfiguracoes->WebServices().TimeZoneConf);
}

}  // namespace zv
