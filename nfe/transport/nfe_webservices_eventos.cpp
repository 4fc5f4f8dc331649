// The web services that ask about one note by its key and send its events.
#include "nfe/transport/nfe_webservices.h"
#include "nfe/transport/nfe_webservices_texto.h"

#include <zlib.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include "nfe/model/access_key.h"
#include "nfe/model/dfe_exception.h"
#include "nfe/model/dfe_types.h"
#include "nfe/transport/leitura_resposta.h"
#include "nfe/transport/nfe_exception.h"
#include "nfe/transport/notas_fiscais.h"
#include "nfe/transport/sefaz_pedidos.h"
#include "nfe/transport/xml_utf8.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/base64.h"
#include "platform/core/date_time.h"
#include "platform/core/text_utils.h"

namespace zv {

using namespace webservice_texto;

// ---- TNFeConsulta -------------------------------------------------------------------------------

TNFeConsulta::TNFeConsulta(TZvNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(&ANotasFiscais) {
    // The qualified call names the version that runs during construction, where virtual dispatch
    // goes no further down than this class. It also creates the three answer objects, which
    // protNFe(), retCancNFe() and procEventoNFe() dereference without a null test.
    TNFeConsulta::Clear();
}

std::string TNFeConsulta::str_trim(const std::string& s) { return str::Trim(s); }

// Stores the key as bare digits, so a key typed with spaces or dots is accepted. The check runs
// before the assignment: when it raises, the previous key is still in place.
void TNFeConsulta::SetNFeChave(const std::string& AValue) {
    if (AValue == FNFeChave) return;
    const std::string digitos = str::OnlyNumber(AValue);
    if (!ChaveNFeConfere(digitos)) throw EZvNFeException("Chave \"" + AValue + "\" inválida.");
    FNFeChave = digitos;
}

// Resets what an answer fills and puts environment and state back to the settings. The key and
// FExtrairEventos are inputs and survive, so a caller may set them before a Clear. The answer
// objects are replaced, which invalidates references obtained earlier through the getters.
void TNFeConsulta::Clear() {
    TNFeWebService::Clear();
    Constantes(stNFeConsulta, LayNfeConsulta, "ped-sit", "sit");
    FverAplic.clear();
    FXMotivo.clear();
    Fversao.clear();
    FProtocolo.clear();
    FRetNFeDFe.clear();
    FDhRecbto = 0;
    FcStat = 0;
    FTpAmb = ConfNFe().WebServices().Ambiente;
    FcUF = ConfNFe().WebServices().UFCodigo();
    FprotNFe = std::make_unique<TProcNFe>();
    FretCancNFe = std::make_unique<TRetCancNFe>();
    FprocEventoNFe = std::make_unique<TRetEventoNFeCollection>();
}

void TNFeConsulta::DefinirURL() {
    const TpcnModeloDF modelo = ModeloDaChave(FNFeChave);
    // The state that issued the document is in the first two digits of its key: a key starting
    // with 35 gives 35, whatever state the settings name. A key that is not set gives 0.
    FcUF = str::StrToIntDef(str::Copy(FNFeChave, 1, 2), 0);
    // The first loaded note decides the environment, even when it is not the note of the key; the
    // settings count only when no note is loaded.
    FTpAmb =
        FNotasFiscais->Count() > 0 ? (*FNotasFiscais)[0].NFe().Ide.tpAmb : ConfNFe().WebServices().Ambiente;
    LerServico(modelo, Autoridade(FcUF), FTpAmb, FPLayout, VersaoDFToNumero(ConfNFe().Geral().VersaoDF));
}

void TNFeConsulta::DefinirServicoEAction() {
    const std::string R = RaizWSDL();
    const TGeralConfNFe& g = ConfNFe().Geral();
    // From 4.00 on, a service name or action already filled in, as LerServico does from the
    // service table, is kept and the names here are just defaults. The older layouts below
    // overwrite both fields.
    if (g.VersaoDF >= ve400) {
        if (FPServico.empty()) FPServico = R + "NFeConsultaProtocolo4";
        if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeConsultaNF";
    } else if (ConfNFe().WebServices().UFCodigo() == 29 && g.ModeloDF == moNFe && g.VersaoDF == ve310 &&
               g.FormaEmissao == teNormal) {
        FPServico = R + "NfeConsulta";
        FPSoapAction = FPServico;
    } else {
        FPServico = R + "NfeConsulta2";
        FPSoapAction = FPServico;
    }
}

void TNFeConsulta::DefinirDadosMsg() {
    TConsSitNFe pedido;
    pedido.tpAmb = FTpAmb;
    pedido.chNFe = FNFeChave;
    pedido.Versao = FPVersaoServico;
    CopiarOpcoesGerador(pedido.Gerador.Opcoes);
    pedido.GerarXML();
    FPDadosMsg = pedido.Gerador.ArquivoFormatoXML;
}

// The SOAP header carries the state of the key, as the endpoint does, so consulting a document of
// another state stays consistent. It is read from the key again because FcUF is overwritten by the
// answer.
std::string TNFeConsulta::MontarcUFCabecalho() {
    return "<cUF>" + std::to_string(str::StrToIntDef(str::Copy(FNFeChave, 1, 2), 0)) + "</cUF>";
}

// Works in three stages: reads the answer into the fields, settles which protocol, date and
// message represent the document, then updates the loaded note with that key and saves the files.
// The result depends on the status of the whole answer, so it can be true with no note loaded.
bool TNFeConsulta::TratarResposta() {
    FPRetWS = ConteudoPrimeiroElemento(FPRetornoWS,
                                       {"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"});
    ChecarRetornoVazio();
    // The decoded text is kept because it is used twice: the reader parses it here, and the events
    // are later cut out of it as text.
    const std::string texto = DecodificarRetorno(FPRetWS);
    TRetConsSitNFe r;
    r.Leitor.Arquivo = texto;
    r.LerXml();
    Fversao = r.versao;
    FTpAmb = r.tpAmb;
    FverAplic = r.verAplic;
    FcStat = r.cStat;
    FXMotivo = r.xMotivo;
    FcUF = r.cUF;
    FPMsg = FXMotivo;

    // Turns true once a cancellation has supplied FProtocolo, FDhRecbto and FPMsg, and then keeps
    // the authorization protocol from replacing them further down.
    bool achou = false;
    if (r.retCancNFe.cStat > 0) {
        *FretCancNFe = r.retCancNFe;
        FretCancNFe->versao = r.versao;
        FProtocolo = r.retCancNFe.nProt;
        FDhRecbto = r.retCancNFe.dhRecbto;
        FPMsg = r.xMotivo;
        achou = true;
    }
    *FprotNFe = r.protNFe;
    if (r.procEventoNFe && r.procEventoNFe->Count() > 0) {
        // A new collection, so that events of an earlier answer are not mixed with these. With no
        // events in the answer, the collection already held stays.
        FprocEventoNFe = std::make_unique<TRetEventoNFeCollection>();
        for (const TRetEventoNFeCollectionItem& ev : *r.procEventoNFe) {
            TRetEventoNFe& copia = FprocEventoNFe->New().RetEventoNFe;
            copia.idLote = ev.RetEventoNFe.idLote;
            copia.tpAmb = ev.RetEventoNFe.tpAmb;
            copia.verAplic = ev.RetEventoNFe.verAplic;
            copia.cOrgao = ev.RetEventoNFe.cOrgao;
            copia.cStat = ev.RetEventoNFe.cStat;
            copia.xMotivo = ev.RetEventoNFe.xMotivo;
            copia.XML = ev.RetEventoNFe.XML;
            copia.InfEvento = ev.RetEventoNFe.InfEvento;
            for (const TRetInfEventoCollectionItem& item : ev.RetEventoNFe.retEvento) {
                copia.retEvento.New().RetInfEvento = item.RetInfEvento;
                const TRetInfEvento& ri = item.RetInfEvento;
                // A cancellation registered as an event outranks the separate cancellation group
                // read above, since it is written later. If several are listed, the last one
                // supplies protocol, date and message.
                if (ri.tpEvento == teCancelamento || ri.tpEvento == teCancSubst) {
                    achou = true;
                    FProtocolo = ri.nProt;
                    FDhRecbto = ri.dhRegEvento;
                    FPMsg = ri.xMotivo;
                }
            }
        }
    }
    // Without a cancellation, the authorization protocol represents the document. An empty
    // protocol number leaves the fields untouched, and FPMsg keeps the reason of the answer.
    if (!achou && !r.protNFe.nProt.empty()) {
        FProtocolo = r.protNFe.nProt;
        FDhRecbto = r.protNFe.dhRecbto;
        FPMsg = r.protNFe.xMotivo;
    }

    const bool resultado = TZvNFe::CstatProcessado(r.cStat) || TZvNFe::CstatCancelada(r.cStat);
    // Cuts the events out as text, from the first one to the end tag of the answer, so that their
    // content is saved as received rather than generated again. If the end tag is not found, the
    // rest of the text is taken.
    const std::size_t inicioEventos = texto.find("<procEventoNFe");
    std::string eventos;
    if (inicioEventos != std::string::npos) {
        const std::size_t fim = texto.find("</retConsSitNFe", inicioEventos);
        eventos =
            texto.substr(inicioEventos, fim == std::string::npos ? std::string::npos : fim - inicioEventos);
    }
    TArquivosConfNFe& arquivos = ConfNFe().Arquivos();

    if (resultado && FNotasFiscais->Count() > 0) {
        if (NotaFiscal* nota = notaDaChave(*FNotasFiscais, FNFeChave)) {
            // Decides whether the note is rewritten. A protocol in the answer asks for it; a
            // cancelled document withdraws that when AtualizarXMLCancelado is off; a protocol
            // whose own status counts as processed sets it again. The order matters: with the
            // setting off, a cancelled answer that still carries a processed protocol ends as
            // true.
            bool atualizar = !r.XMLprotNFe.empty();
            if (TZvNFe::CstatCancelada(r.cStat) && !ConfNFe().Geral().AtualizarXMLCancelado)
                atualizar = false;
            if (TZvNFe::CstatProcessado(r.protNFe.cStat)) atualizar = true;
            // Checked before the first write to the note, so a mismatch raises with the note
            // unchanged. The comparison needs both digests: if the answer or the note has none, it
            // is skipped.
            if (ConfNFe().Geral().ValidarDigest && !r.protNFe.digVal.empty() &&
                !nota->NFe().signature.DigestValue.empty() &&
                !str::SameText(r.protNFe.digVal, nota->NFe().signature.DigestValue))
                throw EZvNFeException("DigestValue do documento " + nota->NumID() + " não confere.");
            nota->NFe().procNFe.cStat = r.cStat;
            if (atualizar) {
                TProcNFe& p = nota->NFe().procNFe;
                // For a cancelled document the note's protocol data is filled by hand: number and
                // date are those settled above, normally the cancellation's, and the status is
                // that of the whole answer, while the digest stays that of the authorization. The
                // XML is then generated again from the note.
                if (TZvNFe::CstatCancelada(r.cStat) && ConfNFe().Geral().AtualizarXMLCancelado) {
                    p.tpAmb = r.tpAmb;
                    p.verAplic = r.verAplic;
                    p.chNFe = r.chNfe;
                    p.dhRecbto = FDhRecbto;
                    p.nProt = FProtocolo;
                    p.digVal = r.protNFe.digVal;
                    p.cStat = r.cStat;
                    p.xMotivo = r.xMotivo;
                    p.Versao = r.protNFe.Versao;
                    nota->GerarXML();
                } else {
                    TProcNFe prot = r.protNFe;
                    const std::string xmlProt = str::StringReplace(r.XMLprotNFe, "'", "\"");
                    // FPVersaoServico is lent to AnexarProtocolo with the version of the protocol,
                    // which can differ from the one of this consult. It has to be put back on both
                    // paths, also when attaching raises, because later calls of this client read
                    // it.
                    const std::string versaoAntes = FPVersaoServico;
                    if (!r.protNFe.Versao.empty()) FPVersaoServico = r.protNFe.Versao;
                    try {
                        // A copy rather than a reference, because AnexarProtocolo receives it by
                        // pointer while it replaces the XML of the same note.
                        const std::string original = nota->XMLOriginal();
                        AnexarProtocolo(*nota, prot, xmlProt, TZvNFe::CstatProcessado(r.protNFe.cStat),
                                        &original);
                    } catch (...) {
                        FPVersaoServico = versaoAntes;
                        throw;
                    }
                    FPVersaoServico = versaoAntes;
                }
            }
            if (!eventos.empty()) {
                // Read after the protocol was attached, so it already holds the nfeProc document
                // when one was built.
                const std::string proc = nota->XMLOriginal();
                const std::size_t a = proc.find("<nfeProc");
                const std::size_t b = proc.rfind("</nfeProc>");
                std::string conteudoProc;
                // Takes the text from the start of nfeProc through its end tag; the 10 is the
                // length of "</nfeProc>". Without a complete nfeProc the content stays empty and
                // procNFe is written with nothing inside.
                if (a != std::string::npos && b != std::string::npos && b > a)
                    conteudoProc = ConteudoDoGrupo(proc.substr(a, b + 10 - a));
                FRetNFeDFe = std::string(kDeclaracaoXMLUTF8) + "<NFeDFe><procNFe versao=\"" + Fversao +
                             "\">" + conteudoProc + "</procNFe><procEventoNFe versao=\"" + Fversao + "\">" +
                             eventos + "</procEventoNFe></NFeDFe>";
            }
            // Files are written just when the note was updated. The folder follows the emission
            // date or the current date, as EmissaoPathNFe says, and the NFeDFe file goes there
            // under the key.
            if (arquivos.Salvar && atualizar) {
                const TNFe& nfe = nota->NFe();
                const std::string pasta =
                    PathWithDelim(arquivos.GetPathNFe(arquivos.EmissaoPathNFe ? nfe.Ide.dEmi.value : Now(),
                                                      nfe.Emit.CNPJCPF, nfe.Emit.IE, nfe.Ide.modelo));
                if (!FRetNFeDFe.empty()) ZvNFe().Gravar(FNFeChave + "-NFeDFe.xml", FRetNFeDFe, pasta);
                SalvarNotaProcessada(*nota);
                if (FExtrairEventos) salvarEventos(eventos);
            }
        }
    } else if (resultado && FNotasFiscais->Count() == 0 && FExtrairEventos && arquivos.Salvar &&
               !eventos.empty()) {
        // Reached when no note is loaded at all. If notes are loaded but none has this key, the
        // events are not written.
        salvarEventos(eventos);
    }
    return resultado;
}

// Writes each event found in the text to a file of its own, in the folder for its type and the
// first CNPJ it contains. Text without events writes nothing.
void TNFeConsulta::salvarEventos(const std::string& eventos) {
    for (const std::string& ev : GruposDoTexto(eventos, "procEventoNFe")) {
        // The outer tag is rebuilt with its own version and namespace: an event cut out of the
        // answer may have relied on a namespace declared by an enclosing element, which a separate
        // file no longer has.
        const std::string texto = "<procEventoNFe versao=\"" + Fversao + "\" xmlns=\"" + std::string(kNsNFe) +
                                  "\">" + ConteudoDoGrupo(ev) + "</procEventoNFe>";
        const std::size_t id = texto.find("Id=");
        // The 6 skips Id="ID (four characters of attribute and the two letters). The 52 digits
        // after it are the event type (6), the key (44) and the sequence (2), so events of one
        // document get different names. Without an Id the current time names the file.
        const std::string nome =
            (id == std::string::npos ? FormatDateTime("yyyymmddhhnnss", Now()) : texto.substr(id + 6, 52)) +
            "-procEventoNFe.xml";
        bool ok = false;
        const TpcnTpEvento tipo = CodigoToTpEventoNFe(ok, ConteudoPrimeiroElemento(texto, {"tpEvento"}));
        const std::string pasta =
            ConfNFe().Arquivos().GetPathEvento(tipo, ConteudoPrimeiroElemento(texto, {"CNPJ"}));
        ZvNFe().Gravar(nome, texto, pasta);
    }
}

// The values go into the %s marks by position, so both lists must keep the same order and length:
// eleven of each, with the key used twice.
std::string TNFeConsulta::MontarMsgLog() {
    return formatar(
        "Versão Layout: %s \r\nIdentificador: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus "
        "Código: "
        "%s \r\nStatus Descrição: %s \r\nUF: %s \r\nChave Acesso: %s \r\nRecebimento: %s \r\nProtocolo: %s "
        "\r\nDigest Value: %s \r\n",
        {Fversao, FNFeChave, ambienteCodigo(FTpAmb), FverAplic, std::to_string(FcStat), FXMotivo,
         CodigoUFToSiglaUF(FcUF), FNFeChave, dataHora(FDhRecbto), FProtocolo, FprotNFe->digVal});
}

// ---- TNFeEnvEvento -------------------------------------------------------------------------------

TNFeEnvEvento::TNFeEnvEvento(TZvNFe& AOwner, TEventoNFe& AEvento)
    : TNFeWebService(AOwner), FEvento(&AEvento) {
    // Runs this class's Clear, which also creates FEventoRetorno; EventoRetorno() and
    // TratarResposta dereference it without a null test.
    TNFeEnvEvento::Clear();
}

// Leaves FidLote and the caller's events as they are: both are inputs, and FEvento is a pointer to
// an object this client does not own.
void TNFeEnvEvento::Clear() {
    TNFeWebService::Clear();
    Constantes(stNFeEvento, LayNFeEvento, "ped-eve", "eve");
    FcStat = 0;
    FxMotivo.clear();
    FCNPJ.clear();
    FIE.clear();
    FTpAmb = ConfNFe().WebServices().Ambiente;
    FEventoRetorno = std::make_unique<TRetEventoNFe>();
}

// One request has one endpoint, so the first event decides layout, authority and environment for
// the whole batch. With no events the type stays teNaoMapeado, which leads to the default case.
void TNFeEnvEvento::DefinirURL() {
    std::string chave;
    TpcnTpEvento tipo = teNaoMapeado;
    if (FEvento->Evento.Count() > 0) {
        const TInfEvento& e = FEvento->Evento.Items(0).InfEvento;
        FCNPJ = e.CNPJ;
        FTpAmb = e.tpAmb;
        FIE = e.detEvento.IE;
        chave = e.chNFe;
        tipo = e.tpEvento;
    }
    const TpcnModeloDF modelo = ModeloDaChave(chave);
    const int cUF = str::StrToIntDef(str::Copy(str::OnlyNumber(chave), 1, 2), 0);
    std::string autoridade = Autoridade(cUF);
    switch (tipo) {
        // With 35 as the state of the settings and an NFC-e key, the event has a layout of its own
        // and keeps the authority derived from the key. In the other cases it goes to "AN".
        case teEPECNFe:
            if (ConfNFe().WebServices().UFCodigo() == 35 && modelo == moNFCe)
                FPLayout = LayNFCeEPEC;
            else {
                FPLayout = LayNFeEventoAN;
                autoridade = "AN";
            }
            break;
        // These types go to the authority already derived from the key, or to the contingency one
        // when the emission type asks for it.
        case teCCe:
        case teCancelamento:
        case tePedProrrog1:
        case tePedProrrog2:
        case teCanPedProrrog1:
        case teCanPedProrrog2:
        case teCancSubst:
            FPLayout = LayNFeEvento;
            break;
        // Same layout as the group above, but sent to "SVRS" whatever state the key names.
        case teInsucessoEntregaNFe:
        case teCancInsucessoEntregaNFe:
            FPLayout = LayNFeEvento;
            autoridade = "SVRS";
            break;
        // Takes the types not listed, among them the recipient's manifestations, the delivery
        // receipt and the interested party, all sent to "AN". A new event type lands here unless
        // it gets a case above.
        default:
            FPLayout = LayNFeEventoAN;
            autoridade = "AN";
            break;
    }
    // Comes last because the switch may have changed both the layout and the authority that the
    // lookup uses.
    LerServico(modelo, autoridade, FTpAmb, FPLayout, VersaoDFToNumero(ConfNFe().Geral().VersaoDF));
}

void TNFeEnvEvento::DefinirServicoEAction() {
    const std::string R = RaizWSDL();
    if (ConfNFe().Geral().VersaoDF >= ve400) {
        if (FPServico.empty()) FPServico = R + "NFeRecepcaoEvento4";
        if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeRecepcaoEvento";
    } else {
        FPServico = R + "RecepcaoEvento";
        FPSoapAction = FPServico;
    }
}

// Builds a second batch from the caller's events, generates its XML, signs the events one by one,
// validates envelope and details, and finally hands the Ids back. An exception on the way leaves
// the caller's events unchanged, though FPDadosMsg and FPMsg may already hold partial results.
void TNFeEnvEvento::DefinirDadosMsg() {
    TEventoNFe envio;
    envio.idLote = FidLote;
    // One value for the whole batch: each mapped type overwrites it, and the details are later
    // validated against the last one set. If no event has a mapped type it stays schErro, which
    // ends in an exception.
    TSchemaNFe esquema = schErro;
    for (const TInfEventoCollectionItem& fonte : FEvento->Evento) {
        const TInfEvento& s = fonte.InfEvento;
        TInfEvento& e = envio.Evento.New().InfEvento;
        // The environment DefinirURL took from the first event, so the content agrees with the
        // endpoint chosen.
        e.tpAmb = FTpAmb;
        e.CNPJ = s.CNPJ;
        e.SetcOrgao(s.cOrgao());
        e.chNFe = s.chNFe;
        e.dhEvento = s.dhEvento;
        e.tpEvento = s.tpEvento;
        e.nSeqEvento = s.nSeqEvento;
        e.versaoEvento = s.versaoEvento;
        const TDetEvento& o = s.detEvento;
        TDetEvento& d = e.detEvento;
        // The author's fields of the events that carry them.
        const auto autor = [&](bool comTipo) {
            d.cOrgaoAutor = o.cOrgaoAutor;
            if (comTipo) d.tpAutor = o.tpAutor;
            d.verAplic = o.verAplic;
        };
        // Copies just the detail fields that the type uses and picks its schema. A field left out
        // here does not reach the message even if the caller filled it, so a new field of an event
        // must be added in its case.
        switch (s.tpEvento) {
            case teCCe:
                d.xCorrecao = o.xCorrecao;
                d.SetxCondUso(o.xCondUso());
                esquema = schEnvCCe;
                break;
            case teCancelamento:
                d.nProt = o.nProt;
                d.xJust = o.xJust;
                esquema = schcancNFe;
                break;
            case teManifDestConfirmacao:
                esquema = schManifDestConfirmacao;
                break;
            case teManifDestCiencia:
                esquema = schManifDestCiencia;
                break;
            case teManifDestDesconhecimento:
                esquema = schManifDestDesconhecimento;
                break;
            case teManifDestOperNaoRealizada:
                d.xJust = o.xJust;
                esquema = schManifDestOperNaoRealizada;
                break;
            case teEPECNFe:
                autor(true);
                d.dhEmi = o.dhEmi;
                d.tpNF = o.tpNF;
                d.IE = o.IE;
                d.dest = o.dest;
                d.vNF = o.vNF;
                d.vICMS = o.vICMS;
                d.vST = o.vST;
                esquema = schEnvEPEC;
                break;
            case tePedProrrog1:
            case tePedProrrog2:
                d.nProt = o.nProt;
                d.itemPedido = o.itemPedido;
                esquema = s.tpEvento == tePedProrrog1 ? schPedProrrog1 : schPedProrrog2;
                break;
            case teCanPedProrrog1:
            case teCanPedProrrog2:
                d.idPedidoCancelado = o.idPedidoCancelado;
                d.nProt = o.nProt;
                esquema = s.tpEvento == teCanPedProrrog1 ? schCanPedProrrog1 : schCanPedProrrog2;
                break;
            case teCancSubst:
                autor(true);
                d.nProt = o.nProt;
                d.xJust = o.xJust;
                d.chNFeRef = o.chNFeRef;
                esquema = schCancSubst;
                break;
            case teComprEntregaNFe:
                autor(true);
                d.dhEntrega = o.dhEntrega;
                d.nDoc = o.nDoc;
                d.xNome = o.xNome;
                d.latGPS = o.latGPS;
                d.longGPS = o.longGPS;
                d.hashComprovante = o.hashComprovante;
                d.dhHashComprovante = o.dhHashComprovante;
                esquema = schCompEntrega;
                break;
            case teCancComprEntregaNFe:
                autor(true);
                d.nProtEvento = o.nProtEvento;
                esquema = schCancCompEntrega;
                break;
            case teAtorInteressadoNFe:
                autor(true);
                d.autXML = o.autXML;
                d.tpAutorizacao = o.tpAutorizacao;
                d.SetxCondUso(o.xCondUso());
                esquema = schAtorInteressadoNFe;
                break;
            case teInsucessoEntregaNFe:
                autor(false);
                d.dhTentativaEntrega = o.dhTentativaEntrega;
                d.nTentativa = o.nTentativa;
                d.tpMotivo = o.tpMotivo;
                d.xJustMotivo = o.xJustMotivo;
                d.latGPS = o.latGPS;
                d.longGPS = o.longGPS;
                d.hashTentativaEntrega = o.hashTentativaEntrega;
                d.dhHashTentativaEntrega = o.dhHashTentativaEntrega;
                d.UF = o.UF;
                esquema = schInsucessoEntregaNFe;
                break;
            case teCancInsucessoEntregaNFe:
                autor(false);
                d.nProtEvento = o.nProtEvento;
                esquema = schCancInsucessoEntregaNFe;
                break;
            default:
                break;
        }
    }

    envio.Versao = FPVersaoServico;
    CopiarOpcoesGerador(envio.Gerador.Opcoes);
    // Has to stand between the two calls: CopiarOpcoesGerador would overwrite the option, and
    // GerarXML already needs it. Accents are kept in the text of this event type.
    if (esquema == schAtorInteressadoNFe) envio.Gerador.Opcoes.RetirarAcentos = false;
    envio.GerarXML();
    const std::string gerado = envio.Gerador.ArquivoFormatoXML;

    // Splits the generated text into what precedes the first event, which is the opening of
    // envEvento, and the events themselves. The space after the name matches the start tag with
    // its attributes.
    const std::size_t inicio = gerado.find("<evento ");
    const std::string cabeca = gerado.substr(0, inicio);
    std::string partes;
    if (inicio != std::string::npos) {
        const std::size_t fim = gerado.rfind("</envEvento>");
        partes = gerado.substr(inicio,
                               fim == std::string::npos || fim < inicio ? std::string::npos : fim - inicio);
    }
    // Each evento is signed on its own; the signer's declaration is dropped,
    // as the message goes inside the SOAP body.
    std::string assinados;
    std::size_t p = 0;
    // Cuts one event per turn; 9 is the length of "</evento>". If the first end tag starts at 500,
    // the first event is the text from 0 up to 509 and the next search begins at 509. Text after
    // the last end tag is left out.
    for (std::size_t q = partes.find("</evento>", p); q != std::string::npos;
         q = partes.find("</evento>", p)) {
        const std::string evento = partes.substr(p, q + 9 - p);
        p = q + 9;
        // Signing leaves its result in FPDadosMsg, which serves here as a buffer overwritten on
        // each turn. That is why the signed events are gathered in assinados and the full message
        // is put together after the loop.
        AssinarDadosMsg(evento, "evento", "infEvento", "Falha ao assinar o Envio de Evento ");
        assinados += RemoverDeclaracaoXML(FPDadosMsg);
    }
    FPDadosMsg = cabeca + assinados + "</envEvento>";

    FPMsg.clear();
    const double versao = ZvNFe().LerNumeroVersao(FPVersaoServico);
    std::string msg;
    // The signed envelope is validated as a whole against the layout's schema; the details have
    // schemas of their own and are checked separately below.
    const bool valido = ZvNFe().SSL().Validar(FPDadosMsg, ZvNFe().GerarNomeArqSchema(FPLayout, versao), msg);
    FPMsg = msg;
    // An event type without a schema is refused even when the envelope is valid. In that case the
    // validator may have given no message, so a default text explains the refusal.
    if (!valido || esquema == schErro) {
        if (FPMsg.empty()) FPMsg = "Schema do Evento não foi definido";
        throw EZvNFeException("Falha na validação da Mensagem do Evento: " + FPMsg);
    }
    for (const std::string& evento : GruposDoTexto(partes, "evento")) {
        const std::vector<std::string> det = GruposDoTexto(evento, "detEvento");
        if (det.empty()) continue;
        // The detail is validated as a document by itself, so it needs the namespace it otherwise
        // inherits from its parent elements.
        const std::string detalhe = "<detEvento versao=\"" + FPVersaoServico + "\" xmlns=\"" +
                                    std::string(kNsNFe) + "\">" + ConteudoDoGrupo(det[0]) + "</detEvento>";
        std::string m;
        if (!ZvNFe().SSL().Validar(detalhe, ZvNFe().GerarNomeArqSchemaEvento(esquema, versao), m)) {
            FPMsg = m;
            throw EZvNFeException("Falha na validação dos dados do Evento: " + FPMsg);
        }
    }
    // Hands the Ids of the built events back to the caller's events, which were added in the same
    // order. TratarResposta names the saved files after them.
    for (int i = 0; i < FEvento->Evento.Count() && i < envio.Evento.Count(); ++i)
        FEvento->Evento.Items(i).InfEvento.id = envio.Evento.Items(i).InfEvento.id;
}

// Reads the answer, then pairs the caller's events with the returned ones, records each result in
// the event and, for the registered ones, joins the sent and returned parts into one procEventoNFe
// document. It relies on FPDadosMsg still holding the message that was sent.
bool TNFeEnvEvento::TratarResposta() {
    FEvento->idLote = FidLote;
    FPRetWS = ConteudoPrimeiroElemento(
        FPRetornoWS, {"nfeRecepcaoEventoResult", "nfeRecepcaoEventoNFResult", "nfeResultMsg"});
    ChecarRetornoVazio();
    TRetEventoNFe& r = *FEventoRetorno;
    r.Leitor.Arquivo = DecodificarRetorno(FPRetWS);
    r.LerXml();
    FcStat = r.cStat;
    FxMotivo = r.xMotivo;
    FTpAmb = r.tpAmb;
    FPMsg = FxMotivo;

    // The one batch status that gives true and lets the single events be examined. With another
    // status the caller's events keep their earlier results.
    if (FcStat == 128) {
        const std::string V = ZvNFe().LerVersaoDeParams(LayNFeEvento);
        // The first four lists come from the sent message and are indexed by the event's position
        // in the batch, since every event was signed separately; infRet comes from the answer and
        // is indexed by the position of the returned event.
        const std::vector<std::string> infEnv = GruposDoTexto(FPDadosMsg, "infEvento");
        const std::vector<std::string> signedInfo = GruposDoTexto(FPDadosMsg, "SignedInfo");
        const std::vector<std::string> sigValue = GruposDoTexto(FPDadosMsg, "SignatureValue");
        const std::vector<std::string> keyInfo = GruposDoTexto(FPDadosMsg, "KeyInfo");
        const std::vector<std::string> infRet = GruposDoTexto(FPRetWS, "infEvento");
        const std::string ns = " xmlns=\"" + std::string(kNsNFe) + "\"";
        for (int i = 0; i < FEvento->Evento.Count(); ++i) {
            TInfEventoCollectionItem& fonte = FEvento->Evento.Items(i);
            for (int j = 0; j < r.retEvento.Count(); ++j) {
                TRetInfEvento& item = r.retEvento.Items(j).RetInfEvento;
                // Pairs by key and not by position, so the answer may list the events in another
                // order: sent event 0 can be matched by returned event 1, which then uses
                // em(infEnv, 0) and em(infRet, 1).
                if (item.chNFe != fonte.InfEvento.chNFe) continue;
                TRetInfEvento& ret = fonte.RetInfEvento;
                ret.tpAmb = item.tpAmb;
                ret.nProt = item.nProt;
                ret.dhRegEvento = item.dhRegEvento;
                ret.cStat = item.cStat;
                ret.xMotivo = item.xMotivo;
                std::string texto;
                // With these statuses the event gets its joined document; with others texto stays
                // empty, no file is written and XML ends up empty, while status and reason are
                // still recorded.
                if (item.cStat == 135 || item.cStat == 136 || item.cStat == 155) {
                    // Gives an empty string for a position beyond the list, so a part that was not
                    // found in the message leaves a gap in the document instead of reading out of
                    // bounds.
                    auto em = [](const std::vector<std::string>& v, int k) {
                        return k < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(k)]
                                                              : std::string();
                    };
                    texto = "<procEventoNFe versao=\"" + V + "\"" + ns + "><evento versao=\"" + V + "\">" +
                            em(infEnv, i) + "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" +
                            em(signedInfo, i) + em(sigValue, i) + em(keyInfo, i) + "</Signature></evento>" +
                            "<retEvento versao=\"" + V + "\">" + em(infRet, j) +
                            "</retEvento></procEventoNFe>";
                    if (ConfNFe().Arquivos().Salvar) {
                        // The folder takes the event type from the first event of the batch, but
                        // CNPJ and IE from the event being saved.
                        const TInfEvento& e0 = FEvento->Evento.Items(0).InfEvento;
                        const std::string pasta = ConfNFe().Arquivos().GetPathEvento(
                            e0.tpEvento, fonte.InfEvento.CNPJ, fonte.InfEvento.detEvento.IE);
                        // The Id without its letters: "ID" and 52 digits give a name of 52 digits.
                        // It is the Id that DefinirDadosMsg handed back, so it must have run for
                        // these events.
                        const std::string nome = str::OnlyNumber(fonte.InfEvento.id) + "-procEventoNFe.xml";
                        // The file receives the joined text as it is; the decoding below affects
                        // just the XML kept in memory.
                        ZvNFe().Gravar(nome, texto, pasta);
                        const std::string completo = PathWithDelim(pasta) + nome;
                        item.NomeArquivo = completo;
                        ret.NomeArquivo = completo;
                    }
                }
                // The processed event as text for its reader: the accented
                // letters the authority wrote as references decoded.
                const std::string xml = texto.empty()
                                            ? std::string()
                                            : DecodificarReferenciasDeCaracteres(ConverterXMLParaUTF8(texto));
                item.XML = xml;
                ret.XML = xml;
                break;
            }
        }
    }
    return FcStat == 128;
}

std::string TNFeEnvEvento::MontarMsgLog() {
    const TRetEventoNFe& r = *FEventoRetorno;
    std::string s = formatar(
        "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus "
        "Descrição: %s \r\n",
        {r.versao, ambienteCodigo(r.tpAmb), r.verAplic, std::to_string(r.cStat), r.xMotivo});
    // The date of the first returned event stands for the batch; an answer without events has no
    // such line in the log.
    if (r.retEvento.Count() > 0)
        s += "Recebimento: " + dataHoraOpcional(r.retEvento.Items(0).RetInfEvento.dhRegEvento) + " \r\n";
    return s;
}

}  // namespace zv
