/*
 * Builds, signs and validates the request that voids a range of document numbers, then reads the
 * answer to it. Request and result both live in the TInutNFe given to the constructor:
 * DefinirDadosMsg takes the asked range from it and leaves the signed text in XML, and
 * TratarResposta fills RetInutNFe and XMLRetorno and, on status 102, joins both texts in
 * XMLProcInutNFe. So the message has to be built before its answer is handled. FcUF must be
 * current by then too, because it enters both the request and the id.
 */
#include "nfe/transport/inutilizacao_nfe.h"

#include <cstdio>

#include "nfe/model/dfe_types.h"
#include "nfe/model/leitor.h"
#include "nfe/transport/leitura_resposta.h"
#include "nfe/transport/nfe_exception.h"
#include "nfe/transport/xml_utf8.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/text_utils.h"

namespace zv {

namespace {

// Pads to a minimum width and never cuts: zeros(7, 3) gives "007", but zeros(1234, 3) gives
// "1234". A minus sign takes up one of the places.
std::string zeros(long long n, int largura) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*lld", largura, n);
    return b;
}

// Escapes free text for element content. Each line-break character becomes one blank, so "\r\n"
// gives two; the bytes of multi-byte UTF-8 letters pass through unchanged.
std::string escapar(const std::string& s) {
    std::string r;
    for (char c : s) {
        switch (c) {
            case '&':
                r += "&amp;";
                break;
            case '<':
                r += "&lt;";
                break;
            case '>':
                r += "&gt;";
                break;
            case '"':
                r += "&quot;";
                break;
            case '\r':
            case '\n':
                r += ' ';
                break;
            default:
                r += c;
        }
    }
    return r;
}

}  // namespace

// State 35, year 2026, CNPJ 11222333000181, model 65, series 1 and range 7 to 9 give
// "ID35261122233300018165001000000007000000009". The year is taken modulo 100, so 26 and 2026 lead
// to the same id.
std::string TInutNFe::Id(int cUF) const {
    std::string cnpj = str::OnlyNumber(CNPJ);
    // Keeps the later parts of the id in their fixed positions when the CNPJ is short.
    if (cnpj.size() < 14) cnpj.insert(0, 14 - cnpj.size(), '0');
    return "ID" + zeros(cUF, 2) + zeros(Ano % 100, 2) + cnpj + zeros(Modelo, 2) + zeros(Serie, 3) +
           zeros(NumeroInicial, 9) + zeros(NumeroFinal, 9);
}

// AInut is held by pointer, not copied, so it must outlive this client. Construction already drops
// the answer it held.
TNFeInutilizacao::TNFeInutilizacao(TZvNFe& AOwner, TInutNFe& AInut) : TNFeWebService(AOwner), FInut(&AInut) {
    TNFeInutilizacao::Clear();
}

// Drops what an earlier answer left behind; the request fields and the signed XML are not touched.
void TNFeInutilizacao::Clear() {
    TNFeWebService::Clear();
    Constantes(stNFeInutilizacao, LayNfeInutilizacao, "ped-inu", "inu");
    FInut->RetInutNFe = {};
    FInut->XMLRetorno.clear();
    FInut->XMLProcInutNFe.clear();
    FcUF = ConfNFe().WebServices().UFCodigo();
}

void TNFeInutilizacao::DefinirURL() {
    // Read again here because the settings may have changed since Clear.
    FcUF = ConfNFe().WebServices().UFCodigo();
    // Model 55 selects the NF-e service; every other value selects the NFC-e one.
    const TpcnModeloDF modelo = FInut->Modelo == 55 ? moNFe : moNFCe;
    LerServico(modelo, Autoridade(FcUF), ConfNFe().WebServices().Ambiente, FPLayout,
               VersaoDFToNumero(ConfNFe().Geral().VersaoDF));
}

// Names already set are kept. The action is derived from the service name, so the service has to
// be settled first.
void TNFeInutilizacao::DefinirServicoEAction() {
    const std::string R = RaizWSDL();
    if (FPServico.empty()) FPServico = R + "NFeInutilizacao4";
    if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeInutilizacaoNF";
}

void TNFeInutilizacao::DefinirDadosMsg() {
    const TInutNFe& i = *FInut;
    const std::string cnpj = str::OnlyNumber(i.CNPJ);
    // Punctuation is accepted because just the digits are counted, but unlike Id this does not
    // fill up a short number: 13 digits raise.
    if (cnpj.size() != 14) throw EZvNFeException("CNPJ do emitente inválido para a inutilização: " + i.CNPJ);
    // Equal bounds pass, so a single number can be voided as 7 to 7.
    if (i.NumeroInicial < 1 || i.NumeroFinal < i.NumeroInicial)
        throw EZvNFeException("Faixa de numeração inválida para a inutilização.");
    // Blanks at either end do not count towards the 15, and the trimmed text is what gets sent.
    const std::string just = str::Trim(i.Justificativa);
    if (just.size() < 15)
        throw EZvNFeException("A justificativa da inutilização deve ter ao menos 15 caracteres.");
    // Series and numbers go without leading zeros here, while the id pads them: series 1 is "1" in
    // serie and "001" inside the Id. The reason is the one free text among the values, hence the
    // one that is escaped.
    const std::string xml =
        "<inutNFe versao=\"" + FPVersaoServico + "\" xmlns=\"" + std::string(kNsNFe) + "\"><infInut Id=\"" +
        i.Id(FcUF) + "\"><tpAmb>" + TipoAmbienteToCodigo(ConfNFe().WebServices().Ambiente) +
        "</tpAmb><xServ>INUTILIZAR</xServ><cUF>" + zeros(FcUF, 2) + "</cUF><ano>" + zeros(i.Ano % 100, 2) +
        "</ano><CNPJ>" + cnpj + "</CNPJ><mod>" + std::to_string(i.Modelo) + "</mod><serie>" +
        std::to_string(i.Serie) + "</serie><nNFIni>" + std::to_string(i.NumeroInicial) + "</nNFIni><nNFFin>" +
        std::to_string(i.NumeroFinal) + "</nNFFin><xJust>" + escapar(just) + "</xJust></infInut></inutNFe>";
    AssinarDadosMsg(xml, "inutNFe", "infInut", "Falha ao assinar Inutilização Nota Fiscal Eletrônica ");
    // The request is later embedded in ProcInutNFe, and an XML declaration may stand only at the
    // very start of a document.
    FPDadosMsg = RemoverDeclaracaoXML(FPDadosMsg);
    std::string msg;
    const double versao = ZvNFe().LerNumeroVersao(FPVersaoServico);
    if (!ZvNFe().SSL().Validar(FPDadosMsg, ZvNFe().GerarNomeArqSchema(FPLayout, versao), msg))
        throw EZvNFeException("Falha na validação dos dados da inutilização: " + msg);
    // Reached only once the schema check has passed.
    FInut->XML = FPDadosMsg;
}

bool TNFeInutilizacao::TratarResposta() {
    FPRetWS = ConteudoPrimeiroElemento(FPRetornoWS, {"nfeInutilizacaoNF2Result", "nfeResultMsg"});
    ChecarRetornoVazio();
    const std::string texto = DecodificarRetorno(FPRetWS);
    TLeitor l;
    l.Arquivo = texto;
    TInutNFeDados& r = FInut->RetInutNFe;
    // Starting from a blank record keeps fields of an earlier answer from surviving. Without an
    // infInut in the text cStat stays 0 and the result is false.
    r = {};
    r.xJust = str::Trim(FInut->Justificativa);
    if (!l.rExtrai(1, "infInut").empty()) {
        r.ID = l.rAtributo("Id=", "infInut");
        bool ok = false;
        r.tpAmb = CodigoToTipoAmbiente(ok, l.rCampo(tcStr, "tpAmb").AsString());
        r.verAplic = l.rCampo(tcStr, "verAplic").AsString();
        r.cStat = l.rCampo(tcInt, "cStat").AsInteger();
        r.xMotivo = l.rCampo(tcStr, "xMotivo").AsString();
        r.cUF = l.rCampo(tcInt, "cUF").AsInteger();
        r.ano = l.rCampo(tcInt, "ano").AsInteger();
        r.CNPJ = l.rCampo(tcStr, "CNPJ").AsString();
        r.Modelo = l.rCampo(tcInt, "mod").AsInteger();
        r.Serie = l.rCampo(tcInt, "serie").AsInteger();
        r.nNFIni = l.rCampo(tcInt, "nNFIni").AsInteger();
        r.nNFFin = l.rCampo(tcInt, "nNFFin").AsInteger();
        r.dhRecbto = l.rCampo(tcDatHor, "dhRecbto").AsDateTime();
        r.nProt = l.rCampo(tcStr, "nProt").AsString();
    }
    // The answer names its range only when it voided one.
    if (r.Modelo == 0) r.Modelo = FInut->Modelo;
    // Zero stands for "not given": a refusal of range 7 to 9 that names no numbers is still
    // reported with 7 and 9. A requested series 0 comes out as 0 either way.
    if (r.Serie == 0) r.Serie = FInut->Serie;
    if (r.nNFIni == 0) r.nNFIni = FInut->NumeroInicial;
    if (r.nNFFin == 0) r.nNFFin = FInut->NumeroFinal;
    if (r.ano == 0) r.ano = FInut->Ano % 100;
    if (r.ID.empty()) r.ID = FInut->Id(FcUF);
    // Kept for refusals as well as for successes.
    FInut->XMLRetorno = RemoverDeclaracaoXML(texto);
    FPMsg = r.xMotivo;
    // Both embedded texts have lost their own declaration, so the one written here is the only one
    // in the result.
    if (r.cStat == 102)
        FInut->XMLProcInutNFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"" +
                                FPVersaoServico + "\" xmlns=\"" + std::string(kNsNFe) + "\">" + FInut->XML +
                                FInut->XMLRetorno + "</ProcInutNFe>";
    return r.cStat == 102;
}

// Reads the parsed answer, so it reports defaults until TratarResposta has run.
std::string TNFeInutilizacao::MontarMsgLog() {
    const TInutNFeDados& r = FInut->RetInutNFe;
    return "Ambiente: " + TipoAmbienteToCodigo(r.tpAmb) + "\r\nVersão Aplicativo: " + r.verAplic +
           "\r\nStatus Código: " + std::to_string(r.cStat) + "\r\nStatus Descrição: " + r.xMotivo +
           "\r\nProtocolo: " + r.nProt + "\r\n";
}

}  // namespace zv
