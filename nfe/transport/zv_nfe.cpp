/*
 * Turns the settings and the loaded notes into calls on the SEFAZ service clients, and builds the
 * texts that go with a note: the QR code, the consult address, the contingency key and the schema
 * file names. Address and schema lookups start from the settings as they stand at the call.
 * Sending signs, validates, transmits and then prints; events are completed in place from the
 * loaded notes before they go out. The clients are members shared between operations, so their
 * inputs must be set again before a run. Limits and failed answers go through GerarException,
 * which returns to the code here when the log hook handled the error.
 */
#include "nfe/transport/zv_nfe.h"

#include <openssl/evp.h>

#include <cstdio>
#include <mutex>

#include "nfe/model/access_key.h"
#include "nfe/transport/inutilizacao_nfe.h"
#include "nfe/transport/nfe_webservices.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/core/random.h"
#include "platform/core/secret_box.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

std::string hexadecimal(std::string_view bytes) {
    static constexpr char kDigitos[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(bytes.size() * 2);
    // The unsigned type matters: with a signed char, a byte from 0x80 up would give a negative
    // index. Byte 0x4A gives "4A", so the text is twice as long as the input.
    for (unsigned char c : bytes) {
        r += kDigitos[c >> 4];
        r += kDigitos[c & 15];
    }
    return r;
}

// The digest is 20 bytes, so the result is 40 upper-case hex digits. Both QR-code forms put it at
// the end of their address.
std::string sha1Hex(std::string_view texto) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(texto.data(), texto.size(), md, &n, EVP_sha1(), nullptr);
    return hexadecimal(std::string_view(reinterpret_cast<const char*>(md), n));
}

// Stands in for a missing CSC: random for each run, never stored.
const std::string& cscSubstituto() {
    static std::once_flag uma;
    static std::string csc;
    // One value serves the whole run, so printing a note twice gives the same code. If the lambda
    // throws, the flag stays unset and the next call tries again.
    std::call_once(uma, [] {
        unsigned char bytes[18];
        if (!SecureRandomBytes(bytes, sizeof bytes)) throw EZvNFeException("Falha ao gerar número aleatório");
        csc = hexadecimal(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
    });
    return csc;
}

// Turns the secret store's error into the component's own exception type, so callers building a QR
// code needn't know how the CSC is kept.
std::string revelar(const std::string& guardado) {
    try {
        return secret::reveal(guardado);
    } catch (const secret::Error& e) {
        throw EZvNFeException(std::string("CSC ilegível: ") + e.what());
    }
}

}  // namespace

TZvNFe::TZvNFe(TZvComponent* AOwner) : TZvDFe(AOwner) {
    // The virtual CriarConfiguracoes reaches this class only once the base constructor is done.
    // The cast in TZvNFe::Configuracoes() relies on the tree being a TConfiguracoesNFe.
    Configuracoes();  // the NF-e tree, made now that this is a TZvNFe
    FNotasFiscais = std::make_unique<TNotasFiscais>(this);
    FEventoNFe = std::make_unique<TEventoNFe>();
    FWebServices = std::make_unique<TWebServices>(*this);
    // Must be made before FInutilizacao, which is given a reference to it.
    FInutNFe = std::make_unique<TInutNFe>();
    FInutilizacao = std::make_unique<TNFeInutilizacao>(*this, *FInutNFe);
}

TZvNFe::~TZvNFe() {
    // The parts go while the base, with its settings and security layer, still exists.
    // FInutilizacao goes before FInutNFe, the object it was built on. Unlinking the DANFE last
    // leaves it no pointer to this component.
    FNotasFiscais.reset();
    FEventoNFe.reset();
    FWebServices.reset();
    FInutilizacao.reset();
    FInutNFe.reset();
    SetDANFE(nullptr);
}

std::unique_ptr<TConfiguracoes> TZvNFe::CriarConfiguracoes() {
    return std::make_unique<TConfiguracoesNFe>(this);
}

void TZvNFe::SetDANFE(TZvDFeDANFeReport* AValue) {
    if (AValue == FDANFE) return;
    TZvDFeDANFeReport* antigo = FDANFE;
    // The new link is stored before either component is called, so a call back into this setter
    // with the same value ends at the first test. The tests on ZvNFe() below likewise skip a link
    // back that is already right.
    FDANFE = AValue;
    if (antigo) {
        antigo->RemoveFreeNotification(this);
        if (antigo->ZvNFe() == this) antigo->SetZvNFe(nullptr);
    }
    if (AValue) {
        AValue->FreeNotification(this);
        if (AValue->ZvNFe() != this) AValue->SetZvNFe(this);
    }
}

void TZvNFe::Notification(TZvComponent* AComponent, TOperation Operation) {
    TZvDFe::Notification(AComponent, Operation);
    // Just the pointer is dropped. SetDANFE would call methods of a component that is being
    // destroyed.
    if (Operation == TOperation::opRemove && FDANFE && AComponent == static_cast<TZvComponent*>(FDANFE))
        FDANFE = nullptr;
}

void TZvNFe::SetStatus(TStatusZvNFe stNewStatus) {
    if (stNewStatus == FStatus) return;
    // Stored before the hook runs, so a handler that reads Status() sees the new value.
    FStatus = stNewStatus;
    if (OnStatusChange) OnStatusChange(*this);
}

void TZvNFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                         const std::vector<std::string>& sMensagem, const std::vector<std::string>& sCC,
                         const std::vector<std::string>& Anexos, const std::string* StreamNFe,
                         const std::string& NomeArq, const std::vector<std::string>& sReplyTo,
                         const std::vector<std::string>& sBCC) {
    SetStatus(stNFeEmail);
    try {
        TZvDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq, sReplyTo, sBCC);
    } catch (...) {
        // The status goes back to idle on failure too, and the mail error then carries on to the
        // caller. It is always stIdle, not the status from before the call.
        SetStatus(stIdle);
        throw;
    }
    SetStatus(stIdle);
}

// ---- NFC-e QR code and consult address --------------------------------------------

TpcnVersaoQrCode TZvNFe::AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode, TpcnVersaoDF AVersaoXML) {
    // Relies on both enumerations being declared in ascending order. With ve400, a setting of
    // veqr000 is raised to veqr100 and veqr200 stays; with ve310 the setting is ignored.
    if (AVersaoXML >= ve400) return AVersaoQRCode < veqr100 ? veqr100 : AVersaoQRCode;
    return veqr000;
}

std::string TZvNFe::GetURLQRCode(int CUF, TpcnTipoAmbiente TipoAmbiente, std::string_view AChaveNFe,
                                 std::string_view Destinatario, const TFiscalDateTime& DataHoraEmissao,
                                 Currency ValorTotalNF, Currency ValorTotalICMS, std::string_view DigestValue,
                                 double Versao) {
    bool ok = false;
    const TpcnVersaoDF versaoXML = NumeroToVersaoDF(ok, Versao);
    TGeralConfNFe& geral = Configuracoes().Geral();
    const TpcnVersaoQrCode versaoQR = AjustarVersaoQRCode(geral.VersaoQRCode, versaoXML);
    // The lookup uses the QR-code version, not the layout version, and the model is fixed to
    // "NFCe" whatever model the settings hold.
    const std::string base = LerURLDeParams("NFCe", CodigoUFToSiglaUF(CUF), TipoAmbiente, "URL-QRCode",
                                            VersaoQrCodeToNumero(versaoQR));

    const std::string chave = str::OnlyNumber(AChaveNFe);
    const std::string destinatario = str::Trim(Destinatario);
    // This is the hex of the characters of the date text, not of a number: a "2" becomes "32". The
    // digest text is treated the same way.
    std::string emissao = hexadecimal(DateTimeWithFiscalOffset(DataHoraEmissao, CUF));
    std::string digest = hexadecimal(DigestValue);
    // The case must be settled before hashing, because the hash covers these digits exactly as
    // they appear in the address.
    if (CUF == 35 || CUF == 41 || CUF == 50) {
        emissao = str::LowerCase(emissao);
        digest = str::LowerCase(digest);
    }
    const std::string vNF = ValorTotalNF.toString(2);
    const std::string vICMS = ValorTotalICMS.toString(2);
    // An identifier that is not a number counts as 0. Identifier "000001" becomes "1" in version 2
    // and stays "000001" in the older ones.
    const int idToken = str::StrToIntDef(str::Trim(geral.IdCSC()), 0);
    const std::string token = versaoQR == veqr200 ? std::to_string(idToken) : str::ZeroPad(idToken, 6);
    std::string csc = revelar(geral.CSC());
    if (csc.empty()) csc = cscSubstituto();
    const std::string ambiente = TipoAmbienteToCodigo(TipoAmbiente);

    std::string parametros;
    if (versaoQR == veqr200) {
        parametros = chave + "|" + VersaoQrCodeToCodigo(versaoQR) + "|" + ambiente + "|";
        // Day, total and digest are added only when the 35th digit of the key is 9; the size test
        // keeps the index within a short key.
        if (chave.size() >= 35 && chave[34] == '9')
            parametros += str::ZeroPad(DayOf(DataHoraEmissao), 2) + "|" + vNF + "|" + digest + "|";
        // The CSC enters the hash but never the address. With identifier 1, the hashed text ends
        // in "|1" followed directly by the CSC, while the address ends in "|1|" and the hash.
        const std::string hash = sha1Hex(parametros + token + csc);
        const std::string separador = base.find("?p=") != std::string::npos ? "" : "?p=";
        return base + separador + parametros + token + "|" + hash;
    }
    // Versions 0 and 1 share this named-parameter form. An empty recipient leaves cDest out of
    // both the address and the hashed text, which must stay identical up to the identifier.
    parametros = "chNFe=" + chave + "&nVersao=100&tpAmb=" + ambiente;
    if (!destinatario.empty()) parametros += "&cDest=" + destinatario;
    parametros +=
        "&dhEmi=" + emissao + "&vNF=" + vNF + "&vICMS=" + vICMS + "&digVal=" + digest + "&cIdToken=";
    const std::string hash = sha1Hex(parametros + token + csc);
    const std::string separador = base.find('?') != std::string::npos ? "&" : "?";
    return base + separador + parametros + token + "&cHashQRCode=" + hash;
}

std::string TZvNFe::GetURLConsultaNFCe(int CUF, TpcnTipoAmbiente TipoAmbiente, double Versao) {
    bool ok = false;
    // The same version rule as in GetURLQRCode, so both addresses printed on one note are looked
    // up under the same version.
    const TpcnVersaoQrCode versaoQR =
        AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode, NumeroToVersaoDF(ok, Versao));
    return LerURLDeParams("NFCe", CodigoUFToSiglaUF(CUF), TipoAmbiente, "URL-ConsultaNFCe",
                          VersaoQrCodeToNumero(versaoQR));
}

// ---- Services and schemas ----------------------------------------------------------

void TZvNFe::LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL, std::string& Servico,
                                std::string& SoapAction) {
    TConfiguracoesNFe& c = Configuracoes();
    std::string autoridade = c.WebServices().UF();
    if (c.Geral().FormaEmissao == teSVCAN) autoridade = "SVC-AN";
    if (c.Geral().FormaEmissao == teSVCRS) autoridade = "SVC-RS";
    // Versao is overwritten here, so what the caller passes in has no effect; on return it holds
    // the version the lookup settled on. Clearing the three texts keeps values of an earlier call
    // from lingering.
    Versao = VersaoDFToNumero(c.Geral().VersaoDF);
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    TZvDFe::LerServicoDeParams(GetNomeModeloDFe(), autoridade, c.WebServices().Ambiente,
                               LayOutToServico(LayOutServico), Versao, URL, Servico, SoapAction);
}

std::string TZvNFe::LerVersaoDeParams(TLayOut LayOutServico) {
    TConfiguracoesNFe& c = Configuracoes();
    const double v =
        TZvDFe::LerVersaoDeParams(GetNomeModeloDFe(), c.WebServices().UF(), c.WebServices().Ambiente,
                                  LayOutToServico(LayOutServico), VersaoDFToNumero(c.Geral().VersaoDF));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Goes from service name to layout to schema name. An unknown service gives an empty name, which
// GerarNomeArqSchema returns as an empty file name without searching the folder.
std::string TZvNFe::SchemaDoServico(std::string_view NomeServico) {
    bool ok = false;
    const TLayOut layout = ServicoToLayOut(ok, NomeServico);
    if (!ok) return {};
    return SchemaNFeToNome(LayOutToSchema(layout));
}

std::string TZvNFe::GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico) {
    const std::string nome = SchemaDoServico(LayOutToServico(ALayOut));
    if (nome.empty()) return {};
    std::string arquivo;
    // VersaoServico is a copy, so a lower version chosen here shows only in the file name. Asking
    // for 4.00 where 3.10 is the highest file gives the 3.10 file, and the caller's number stays
    // 4.00.
    LocalizarArquivoSchema(nome, VersaoServico, arquivo);
    return arquivo;
}

bool TZvNFe::EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo) {
    // State 13 is the exception for NFC-e in layout 3.10 only; the same state with 4.00, or with
    // another model in 3.10, gives true.
    if (AModelo == moNFCe && AVersao == ve310) return AUFCodigo != 13;
    return AVersao == ve310 || AVersao == ve400;
}

bool TZvNFe::CstatConfirmada(int AValue) {
    switch (AValue) {
        case 100:
        case 110:
        case 150:
        case 301:
        case 302:
        case 303:
            return true;
        default:
            return false;
    }
}

bool TZvNFe::CstatProcessado(int AValue) { return CstatConfirmada(AValue); }

// Shares no code with CstatConfirmada, so a status is never both confirmed and cancelled.
bool TZvNFe::CstatCancelada(int AValue) {
    return AValue == 101 || AValue == 135 || AValue == 151 || AValue == 155;
}

// ---- Operations on the notes and events ------------------------------------------------------

bool TZvNFe::Enviar(const std::string& ALote, bool Imprimir, bool Sincrono, bool Zipado) {
    // Earlier answers are cleared before the checks, so a batch refused below doesn't leave the
    // last one's outcome standing.
    FWebServices->Enviar().Clear();
    FWebServices->Retorno().Clear();
    const int n = FNotasFiscais->Count();
    if (n <= 0) GerarException("ERRO: Nenhuma NF-e adicionada ao Lote");
    if (n > 50)
        GerarException(
            "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
            std::to_string(n));
    FNotasFiscais->Assinar();
    FNotasFiscais->Validar();
    const bool resultado = FWebServices->Envia(ALote, Sincrono, Zipado);
    // Doesn't depend on resultado: when only part of a batch is accepted, the confirmed notes are
    // still printed. It has to follow the sending, whose answer decides what is confirmed.
    if (Imprimir && FDANFE)
        for (int i = 0; i < FNotasFiscais->Count(); ++i)
            if ((*FNotasFiscais)[i].Confirmada()) (*FNotasFiscais)[i].Imprimir();
    return resultado;
}

bool TZvNFe::Consultar(const std::string& AChave, bool AExtrairEventos) {
    if (FNotasFiscais->Count() == 0 && AChave.empty())
        GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
    TNFeConsulta& consulta = FWebServices->Consulta();
    if (!AChave.empty()) {
        FNotasFiscais->Clear();
        consulta.SetNFeChave(AChave);
        consulta.SetExtrairEventos(AExtrairEventos);
        consulta.Executar();
    } else {
        for (int i = 0; i < FNotasFiscais->Count(); ++i) {
            // One client object serves all the notes, so key and flag are set again before each
            // run.
            consulta.SetNFeChave((*FNotasFiscais)[i].NumID());
            consulta.SetExtrairEventos(AExtrairEventos);
            consulta.Executar();
        }
    }
    return true;
}

bool TZvNFe::Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int AModelo,
                        int ASerie, int AInicial, int AFinal) {
    // FInutilizacao was built on this same object, so filling it is how the request reaches the
    // client. All seven fields are replaced, so nothing of an earlier request remains.
    TInutNFe& i = *FInutNFe;
    i.CNPJ = ACNPJ;
    i.Justificativa = AJustificativa;
    i.Ano = AAno;
    i.Modelo = AModelo;
    i.Serie = ASerie;
    i.NumeroInicial = AInicial;
    i.NumeroFinal = AFinal;
    return FInutilizacao->Executar();
}

bool TZvNFe::EnviarEvento(std::int64_t idLote) {
    const int n = FEventoNFe->Evento.Count();
    if (n <= 0) GerarException("ERRO: Nenhum Evento adicionado ao Lote");
    if (n > 20)
        GerarException("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: " +
                       std::to_string(n));
    TNFeEnvEvento& envio = FWebServices->EnvEvento();
    envio.SetidLote(idLote);
    for (TInfEventoCollectionItem& item : FEventoNFe->Evento) {
        // A reference: the completed values stay in EventoNFe after the call.
        TInfEvento& e = item.InfEvento;
        if (e.nSeqEvento == 0) e.nSeqEvento = 1;
        e.tpAmb = Configuracoes().WebServices().Ambiente;
        // With no notes loaded, the event goes out as the caller filled it, apart from sequence
        // and environment.
        if (FNotasFiscais->Count() == 0) continue;
        const std::string chave = str::OnlyNumber(e.chNFe);
        NotaFiscal* nota = nullptr;
        if (chave.empty()) {
            // An event without a key is taken to concern the first loaded note.
            nota = &(*FNotasFiscais)[0];
        } else {
            for (int i = 0; i < FNotasFiscais->Count() && !nota; ++i)
                if ((*FNotasFiscais)[i].NumID() == chave) nota = &(*FNotasFiscais)[i];
            if (!nota) {
                GerarException("Não existe NFe com a chave [" + chave + "] carregada");
                // GerarException returns when the log hook handled the error, and nota is still
                // null then; this event is left without completion.
                continue;
            }
        }
        if (str::Trim(e.CNPJ).empty()) e.CNPJ = nota->NFe().Emit.CNPJCPF;
        // Must come before the consult below, which uses e.chNFe as its key.
        if (chave.empty()) e.chNFe = nota->NumID();
        if (e.tpEvento == teCancelamento && str::Trim(e.detEvento.nProt).empty()) {
            // The protocol held by the note is tried first; the authority is asked only when the
            // note has none.
            e.detEvento.nProt = nota->NFe().procNFe.nProt;
            if (str::Trim(e.detEvento.nProt).empty()) {
                TNFeConsulta& consulta = FWebServices->Consulta();
                consulta.SetNFeChave(e.chNFe);
                if (!consulta.Executar()) GerarException(consulta.Msg());
                e.detEvento.nProt = consulta.Protocolo();
            }
        }
    }
    const bool resultado = envio.Executar();
    if (!resultado) GerarException(envio.Msg());
    // False is returned only when the log hook handled the error raised just above.
    return resultado;
}

std::string TZvNFe::GerarChaveContingencia(const TNFe& FNFe) {
    std::string chave;
    const bool exterior = FNFe.Dest.EnderDest.UF == "EX";
    if (exterior) {
        chave = "99";
    } else {
        // An outgoing note takes the recipient's municipality, any other the issuer's; the first
        // two of its seven digits are the state, so 3550308 gives "35".
        const int cMun = FNFe.Ide.tpNF == tnSaida ? FNFe.Dest.EnderDest.cMun : FNFe.Emit.EnderEmit.cMun;
        chave = str::Copy(str::ZeroPad(cMun, 7), 1, 2);
    }
    switch (FNFe.Ide.tpEmis) {
        case teContingencia:
        case teFSDA:
        case teSVCAN:
        case teSVCRS:
            chave += TipoEmissaoToCodigo(FNFe.Ide.tpEmis);
            break;
        default:
            chave += "0";
            break;
    }
    if (exterior) {
        chave += std::string(14, '0');
    } else {
        std::string doc = str::Trim(FNFe.Dest.CNPJCPF);
        // Cutting to 14 keeps the unsigned subtraction below from wrapping. An 11-digit document
        // gets three zeros in front. It must hold digits only, since the check digit is computed
        // from it.
        if (doc.size() > 14) doc = doc.substr(0, 14);
        chave += std::string(14 - doc.size(), '0') + doc;
    }
    // Integer arithmetic on the scaled value: 1234.56 has raw value 12345600, which gives 123456
    // and then "00000000123456".
    const std::int64_t centavos = FNFe.Total.ICMSTot.vNF.rounded(2).raw() / 100;
    chave += str::ZeroPad(static_cast<long long>(centavos), 14);
    chave += FNFe.Total.ICMSTot.vICMS.isZero() ? "2" : "1";
    chave += FNFe.Total.ICMSTot.vST.isZero() ? "2" : "1";
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(FNFe.Ide.dEmi, ano, mes, dia);
    chave += str::ZeroPad(dia, 2);
    // One weight for each of the 35 digits built so far (2+1+14+14+1+1+2), running 2 to 9 from the
    // right and repeating. A sum of 255 leaves 2 modulo 11 and gives digit 9; a remainder of 0 or
    // 1 gives 0.
    static constexpr const char* kPesos = "43298765432987654329876543298765432";
    int soma = 0;
    for (std::size_t i = 0; i < chave.size() && i < 35; ++i) soma += (chave[i] - '0') * (kPesos[i] - '0');
    const int resto = soma % 11;
    const int digito = resto < 2 ? 0 : 11 - resto;
    return chave + std::to_string(digito);
}

std::string TZvNFe::GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico) {
    if (VersaoServico == 0) return {};
    // The name is composed without looking in the folder, unlike GerarNomeArqSchema, so no lower
    // version is substituted.
    std::string nome =
        PathWithDelim(Configuracoes().Arquivos().PathSchemas()) + SchemaEventoNFeToNome(ASchemaEventoNFe);
    if (ASchemaEventoNFe == schEnvEPEC) nome += GetNomeModeloDFe();
    char versao[32];
    std::snprintf(versao, sizeof versao, "%.2f", VersaoServico);
    return nome + "_v" + versao + ".xsd";
}

// Read from the settings at each call, so changing ModeloDF redirects the next service lookup and
// the EPEC schema name.
std::string TZvNFe::GetNomeModeloDFe() { return ModeloDFToPrefixo(Configuracoes().Geral().ModeloDF); }

}  // namespace zv
