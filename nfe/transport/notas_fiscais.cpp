/*
 * Turns NF-e documents into XML text and back: it reads or generates a note, signs it, validates
 * it, and saves, prints or mails the result. Each note keeps its document and its current and
 * signed texts side by side; generating or reading replaces both texts, so a signature survives
 * only while the text carrying it does. Signing always regenerates the XML first, then reads the
 * signature values back into the document and, for model 65, adds the QR code group that depends
 * on them. It also leaves the signed tree in memory for the next validation, which uses it only if
 * the text has not changed. The collection cuts loaded text into single documents and runs the
 * operations over its notes in order.
 */
#include "nfe/transport/notas_fiscais.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "nfe/model/dfe_xml_text.h"
#include "nfe/model/leitor.h"
#include "nfe/model/nfe_namespaces.h"
#include "nfe/model/nfe_reescrita.h"
#include "nfe/transport/dfe_ssl.h"
#include "nfe/transport/mem_ini.h"
#include "nfe/transport/nfe_exception.h"
#include "nfe/transport/xml_utf8.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/core/secret_box.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

// The separator is written only once the result holds something, so empty lines at the start leave
// no separator, while later ones do: "a", "", "b" with "," gives "a,,b".
std::string juntar(const std::vector<std::string>& linhas, std::string_view separador) {
    std::string r;
    for (const std::string& l : linhas) {
        if (!r.empty()) r += separador;
        r += l;
    }
    return r;
}

// The content of the first element <nome>...</nome> of the text.
std::string conteudoDe(const std::string& xml, const std::string& nome) {
    // The tags are matched as bare text, so an element written with attributes or a namespace
    // prefix is not found this way.
    return str::Between(xml, "<" + nome + ">", "</" + nome + ">");
}

// Removes the default NF-e namespace declaration in either quote style. Other namespaces, such as
// that of the signature, and declarations that bind a prefix stay in the text.
std::string semNamespaceNFe(std::string texto) {
    const std::string ns(kNsNFe);
    texto = str::StringReplace(texto, " xmlns=\"" + ns + "\"", "");
    return str::StringReplace(texto, " xmlns='" + ns + "'", "");
}

// Puts the supplementary group right after infNFe, in place of the one the
// text holds.
void colocarInfNFeSupl(std::string& xml, const std::string& grupo) {
    static constexpr std::string_view kFimInfNFe = "</infNFe>";
    static constexpr std::string_view kAbre = "<infNFeSupl>", kFecha = "</infNFeSupl>";
    const auto fimInf = xml.find(kFimInfNFe);
    if (fimInf == std::string::npos)
        throw EZvNFeException("Erro ao assinar: elemento <infNFe> não encontrado.");
    const std::size_t depois = fimInf + kFimInfNFe.size();
    // With ate equal to depois the replace below is a pure insertion. It moves past the old group
    // only when that group starts directly after </infNFe> and its end tag is found.
    std::size_t ate = depois;
    if (xml.compare(depois, kAbre.size(), kAbre) == 0) {
        const auto f = xml.find(kFecha, depois);
        if (f != std::string::npos) ate = f + kFecha.size();
    }
    xml.replace(depois, ate - depois, grupo);
}

// Counts from position desde on. The callers need to know whether a tag occurs exactly once,
// because only then does its position in the text identify one node of the tree.
std::size_t ocorrencias(std::string_view texto, std::string_view procurado, std::size_t desde = 0) {
    std::size_t n = 0;
    for (auto p = texto.find(procurado, desde); p != std::string_view::npos; p = texto.find(procurado, p + 1))
        ++n;
    return n;
}

bool semPrefixo(xmlNodePtr n) { return !n->ns || !n->ns->prefix; }

// Accepts a null node, so callers can pass the result of a sibling or root lookup unchecked. An
// element written with a prefix does not match, even when its local name does.
bool elementoChamado(xmlNodePtr n, const char* nome) {
    return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome) && semPrefixo(n);
}

// True when the document is what validation reads from the text: the NFe
// element of a text holding nothing else after the declaration.
bool documentoDoTexto(xmlDocPtr doc, const std::string& texto) {
    static constexpr std::string_view kFimNFe = "</NFe>";
    if (!elementoChamado(xmlDocGetRootElement(doc), "NFe") || !str::StartsStr(kDeclaracaoXMLUTF8, texto))
        return false;
    const std::string_view corpo = std::string_view(texto).substr(kDeclaracaoXMLUTF8.size());
    // The first </NFe> must also be the last thing in the text, which rules out a second document
    // or anything trailing. The subtraction cannot wrap, since the prefix test has already shown
    // the body to be longer than </NFe>.
    return str::StartsStr("<NFe xmlns=", corpo) && corpo.find(kFimNFe) == corpo.size() - kFimNFe.size();
}

// colocarInfNFeSupl made in the signed document `doc`, whose text is
// `assinado`, so that the document stays what the text with the group in
// place reads as. False when that cannot be seen from the text, or the group
// does not read in place; the document is then not to be used.
bool colocarInfNFeSuplNoDocumento(xmlDocPtr doc, const std::string& assinado, const std::string& grupo) {
    // Works on text and tree together: the text tells whether a group already follows infNFe, the
    // tree must show the same, and only then is the tree edited. The text passed in must therefore
    // still be the one from before the group was replaced.
    static constexpr std::string_view kFimInfNFe = "</infNFe>";
    static constexpr std::string_view kAbre = "<infNFeSupl>", kFecha = "</infNFeSupl>";
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    if (!elementoChamado(raiz, "NFe")) return false;
    // The one end of infNFe in the text is that of the child of NFe.
    xmlNodePtr inf = raiz->children;
    while (inf && inf->type != XML_ELEMENT_NODE) inf = inf->next;
    if (!elementoChamado(inf, "infNFe") || !inf->children || ocorrencias(assinado, kFimInfNFe) != 1)
        return false;
    // Exactly one </infNFe> was counted above, so this find cannot fail and the position belongs
    // to the infNFe node just checked.
    const std::size_t depois = assinado.find(kFimInfNFe) + kFimInfNFe.size();
    xmlNodePtr substituido = nullptr;
    if (assinado.compare(depois, kAbre.size(), kAbre) == 0) {
        // The text has the old group directly after </infNFe>, so the next sibling must be that
        // element. A different node, or more than one closing tag from here on, means text and
        // tree cannot be matched with certainty.
        substituido = inf->next;
        if (!elementoChamado(substituido, "infNFeSupl") || ocorrencias(assinado, kFecha, depois) != 1)
            return false;
    }
    // Parsing in the context of the root lets the group's unprefixed elements take the default
    // namespace in scope there, as they would if the whole text were read again.
    xmlNodePtr lista = nullptr;
    if (xmlParseInNodeContext(raiz, grupo.data(), static_cast<int>(grupo.size()),
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING,
                              &lista) != XML_ERR_OK) {
        xmlFreeNodeList(lista);
        return false;
    }
    // The old group is removed only after the new one has parsed, so a group that fails to parse
    // does not cost the tree the one it had.
    if (substituido) {
        xmlUnlinkNode(substituido);
        xmlFreeNode(substituido);
    }
    // Inserts the parsed nodes one after another behind infNFe, keeping their order. The next
    // pointer is saved before the links are cleared, and the links are cleared so that each node
    // enters the tree on its own. The insertion point follows the returned node, because libxml2
    // may merge adjacent text nodes and free the one passed in.
    xmlNodePtr ponto = inf;
    for (xmlNodePtr n = lista; n;) {
        xmlNodePtr proximo = n->next;
        n->next = n->prev = nullptr;
        n->parent = nullptr;
        ponto = xmlAddNextSibling(ponto, n);
        n = proximo;
    }
    return true;
}

// Binary mode keeps the bytes as stored, with no line-end translation, so the text read is exactly
// the text in the file.
std::string lerArquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    if (!f) throw EZvNFeException("Arquivo não encontrado: " + caminho);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

// ---- NotaFiscal ----------------------------------------------------------------------

NotaFiscal::NotaFiscal(TNotasFiscais& ACollection)
    : FCollection(ACollection),
      FNFe(std::make_unique<TNFe>()),
      FNFeW(std::make_unique<TNFeW>(*FNFe)),
      FNFeR(std::make_unique<TNFeR>(*FNFe)) {
    // Writer and reader were just built on this same TNFe. The object must stay the same for the
    // life of the note; LerXML therefore assigns a fresh document into it instead of replacing the
    // pointer.
    TNFe& d = *FNFe;
    d.Ide.tpNF = tnSaida;
    d.Ide.indPag = ipVista;
    d.Ide.verProc = "ZvNFe";
    d.Emit.EnderEmit.xPais = "BRASIL";
    d.Emit.EnderEmit.cPais = 1058;
    d.Emit.EnderEmit.nro = "SEM NUMERO";
    d.Dest.EnderDest.xPais = "BRASIL";
    d.Dest.EnderDest.cPais = 1058;
}

// Reader and writer go before the document they refer to.
NotaFiscal::~NotaFiscal() {
    FNFeR.reset();
    FNFeW.reset();
    FNFe.reset();
}

TZvNFe& NotaFiscal::componente() const { return FCollection.ZvNFe(); }

TConfiguracoesNFe& NotaFiscal::Configuracoes() const { return FCollection.Configuracoes(); }

// Keeps the two texts in step: a text without a signature clears the signed one, so a later
// XMLAssinado signs again and Validar falls back to the current text. The tree kept by the last
// signing is not touched here; Validar compares texts before using it.
void NotaFiscal::SetXMLOriginal(const std::string& AValue) {
    FXMLOriginal = ConverterXMLParaUTF8(AValue);
    if (XmlContemAssinatura(FXMLOriginal))
        FXMLAssinado = FXMLOriginal;
    else
        FXMLAssinado.clear();
}

// This getter can do much work: with no signed text it runs the whole of Assinar, which
// regenerates the XML, may write a file and may raise.
const std::string& NotaFiscal::XMLAssinado() {
    if (FXMLAssinado.empty()) Assinar();
    return FXMLAssinado;
}

// Status and message come from the protocol part of the document, procNFe; which codes count as
// confirmed or processed is decided by the component.
int NotaFiscal::cStat() const { return FNFe->procNFe.cStat; }
std::string NotaFiscal::Msg() const { return FNFe->procNFe.xMotivo; }
bool NotaFiscal::Confirmada() const { return TZvNFe::CstatConfirmada(cStat()); }
bool NotaFiscal::Processada() const { return TZvNFe::CstatProcessado(cStat()); }
std::string NotaFiscal::NumID() const { return str::OnlyNumber(FNFe->infNFe.ID); }

// Copies the settings into the writer before every generation, so a change in the configuration
// takes effect at the next one. With completo false only the text and layout options are set, and
// version, model, emission type, environment and CSRT stay as they were.
void NotaFiscal::prepararWriter(bool completo) {
    TConfiguracoesNFe& c = Configuracoes();
    TGeralConfNFe& geral = c.Geral();
    TArquivosConfNFe& arquivos = c.Arquivos();
    TNFeW& w = *FNFeW;
    w.Gerador.Opcoes.FormatoAlerta = geral.FormatoAlerta();
    w.Gerador.Opcoes.RetirarAcentos = geral.RetirarAcentos;
    w.Gerador.Opcoes.RetirarEspacos = geral.RetirarEspacos;
    // A signed document, or one being signed, is never indented: the
    // signature covers the text as signed, and regenerating it (the NFC-e's
    // QR code) must give the same text.
    const TSignature& s = FNFe->signature;
    w.Gerador.Opcoes.IdentarXML =
        geral.IdentarXML && !FAssinando && s.SignatureValue.empty() && s.DigestValue.empty();
    w.Opcoes.CamposFatObrigatorios = geral.CamposFatObrigatorios;
    w.Opcoes.ForcarGerarTagRejeicao938 = geral.ForcarGerarTagRejeicao938;
    w.Opcoes.ForcarGerarTagRejeicao906 = geral.ForcarGerarTagRejeicao906;
    w.Opcoes.NormatizarMunicipios = arquivos.NormatizarMunicipios;
    w.Opcoes.PathArquivoMunicipios = arquivos.PathArquivoMunicipios;
    if (!completo) return;
    w.VersaoDF = geral.VersaoDF;
    w.ModeloDF = geral.ModeloDF;
    w.tpEmis = geral.FormaEmissao;
    w.tpAmb = c.WebServices().Ambiente;
    SetFiscalTimeZone(c.WebServices().TimeZoneConf);
    w.IdCSRT = c.RespTec().IdCSRT;
    // The CSRT is kept protected in the settings and revealed only for the writer. GerarXML and
    // GerarTXT clear the writer's copy after writing, and this method fills it again for the next
    // generation.
    try {
        w.CSRT = secret::reveal(c.RespTec().CSRT);
    } catch (const secret::Error& e) {
        throw EZvNFeException(std::string("CSRT ilegível: ") + e.what());
    }
}

// Reading notices are added behind the writer's alerts each time, because every generation
// replaces FAlertas and would otherwise lose them.
std::string NotaFiscal::alertasComAvisos(const std::vector<std::string>& alertas) const {
    std::vector<std::string> todos = alertas;
    todos.insert(todos.end(), FAvisosLeitura.begin(), FAvisosLeitura.end());
    return juntar(todos, "\n");
}

std::string NotaFiscal::GerarXML() {
    // Generation may give the document another ID, so the old one is kept to tell whether the file
    // name has to follow.
    const std::string idAnterior = FNFe->infNFe.ID;
    prepararWriter(true);
    FNFeW->Opcoes.GerarTXTSimultaneamente = false;
    FNFeW->GerarXml();
    FNFeW->CSRT.clear();
    SetXMLOriginal(FNFeW->Gerador.ArquivoFormatoXML);
    // Only a note that already has a file name is renamed, and only in memory: "/x/<old
    // key>-nfe.xml" becomes "/x/<new key>-nfe.xml". A name of the user's own is replaced by the
    // key too. A name without a folder gives an empty path, so the note folder of the settings is
    // used.
    if (!FNomeArq.empty() && FNFe->infNFe.ID != idAnterior)
        FNomeArq = CalcularNomeArquivoCompleto({}, std::filesystem::path(FNomeArq).parent_path().string());
    FAlertas = alertasComAvisos(FNFeW->Gerador.ListaDeAlertas);
    return FXMLOriginal;
}

// The comparison needs the new text, so generation runs first and the alerts are then built a
// second time with the losses included. The losses stay in FAvisosLeitura until the next LerXML or
// Assinar clears them.
std::string NotaFiscal::GerarXMLConferindo(const std::string& lido) {
    GerarXML();
    std::vector<std::string> perdas = PerdasNaReescrita(lido, FXMLOriginal);
    if (!perdas.empty()) {
        FAvisosLeitura.insert(FAvisosLeitura.end(), perdas.begin(), perdas.end());
        FAlertas = alertasComAvisos(FNFeW->Gerador.ListaDeAlertas);
    }
    return FXMLOriginal;
}

std::string NotaFiscal::GerarTXT() {
    const std::string idAnterior = FNFe->infNFe.ID;
    // The whole set of settings, as for the XML: a writer left at its
    // defaults would write (and change in the document) the model,
    // environment and emission type of a note never generated before.
    prepararWriter(true);
    FNFeW->Opcoes.GerarTXTSimultaneamente = true;
    FNFeW->GerarXml();
    // The writer is kept between calls, so the flag is put back once the TXT has been written.
    FNFeW->Opcoes.GerarTXTSimultaneamente = false;
    FNFeW->CSRT.clear();
    SetXMLOriginal(FNFeW->Gerador.ArquivoFormatoXML);
    if (!FNomeArq.empty() && FNFe->infNFe.ID != idAnterior)
        FNomeArq = CalcularNomeArquivoCompleto({}, std::filesystem::path(FNomeArq).parent_path().string());
    FAlertas = alertasComAvisos(FNFeW->Gerador.ListaDeAlertas);
    return FNFeW->Gerador.ArquivoFormatoTXT;
}

// The order matters: the certificate check comes before any change to the note, the XML is
// generated without indentation, and the text is signed. Signature values are read back next,
// since the QR code of model 65 needs the digest. Both texts are stored only at the end, so a
// failure in signing leaves no text marked as signed by this call.
void NotaFiscal::Assinar() {
    TZvNFe& c = componente();
    TDFeSSL& ssl = c.SSL();
    if (!c.OnAntesDeAssinar()) ssl.ValidarCNPJCertificado(FNFe->Emit.CNPJCPF);

    {
        // Holds the flag for this block only and lowers it even when GerarXML raises; otherwise
        // later drafts of this note would never be indented again.
        struct Assinando {
            bool& f;
            explicit Assinando(bool& a) : f(a) { f = true; }
            ~Assinando() { f = false; }
        } marca(FAssinando);
        GerarXML();
    }
    // The tree and text of an earlier signing are dropped before the new signature is made, so a
    // failure from here on cannot leave Validar an outdated document.
    FDocAssinado.reset();
    FTextoDocAssinado.clear();
    std::unique_ptr<TDocumentoXML> documento;
    std::string assinado = ssl.Assinar(ConverterXMLParaUTF8(FXMLOriginal), "NFe", "infNFe", documento);
    // The signature is ours now: written in the default namespace, and what
    // the reading could not carry no longer matters.
    FAvisosLeitura.clear();

    // The values are taken from the signed text, not computed here. Once SignatureValue and
    // DigestValue are filled, prepararWriter stops indenting this note.
    TSignature& s = FNFe->signature;
    s.URI = str::Between(assinado, "Reference URI=\"", "\"");
    s.DigestValue = conteudoDe(assinado, "DigestValue");
    s.SignatureValue = conteudoDe(assinado, "SignatureValue");
    s.X509Certificate = conteudoDe(assinado, "X509Certificate");
    s.Prefixo.clear();

    TNFe& d = *FNFe;
    if (d.Ide.modelo == 65) {
        // A foreign identification goes before the CNPJ or CPF digits; with neither filled in the
        // recipient is passed as empty text.
        const std::string destinatario =
            !d.Dest.idEstrangeiro.empty() ? d.Dest.idEstrangeiro : str::Trim(str::OnlyNumber(d.Dest.CNPJCPF));
        d.infNFeSupl.qrCode =
            c.GetURLQRCode(d.Ide.cUF, d.Ide.tpAmb, NumID(), destinatario, d.Ide.dEmi, d.Total.ICMSTot.vNF,
                           d.Total.ICMSTot.vICMS, s.DigestValue, d.infNFe.Versao);
        if (d.infNFe.Versao >= 4)
            d.infNFeSupl.urlChave = c.GetURLConsultaNFCe(d.Ide.cUF, d.Ide.tpAmb, d.infNFe.Versao);
        // The supplementary group lies outside infNFe: it goes into the
        // signed text in place of the one generated before the QR code was
        // known, and the signature stays valid. The document is not written
        // a second time.
        const std::string grupo = FNFeW->TextoInfNFeSupl();
        // The tree is changed first because that step locates the old group in the text as signed.
        // Once the text holds the new group it would no longer describe the tree. When the tree
        // cannot be updated with certainty it is dropped and Validar reads the text instead.
        if (!colocarInfNFeSuplNoDocumento(documento->doc(), assinado, grupo)) documento.reset();
        colocarInfNFeSupl(assinado, grupo);
        FAlertas = alertasComAvisos(FNFeW->Gerador.ListaDeAlertas);
    }
    // The first assignment copies and the second moves, so this order is needed: after the move
    // the local text must not be read again.
    FXMLAssinado = assinado;
    FXMLOriginal = std::move(assinado);
    // The tree is kept only when the text is the declaration plus a single NFe element, so that
    // validating the tree equals validating the text. FTextoDocAssinado records which text it
    // stands for.
    if (documento && documentoDoTexto(documento->doc(), FXMLAssinado)) {
        FDocAssinado = std::move(documento);
        FTextoDocAssinado = FXMLAssinado;
    }

    TArquivosConfNFe& arquivos = Configuracoes().Arquivos();
    if (arquivos.Salvar && !arquivos.SalvarApenasNFeProcessadas)
        c.Gravar(FNomeArq.empty() ? CalcularNomeArquivoCompleto() : FNomeArq, FXMLAssinado);
}

void NotaFiscal::Validar() {
    TZvNFe& c = componente();
    // The signed text has priority; a note never signed is validated with its current text.
    const std::string& xml = FXMLAssinado.empty() ? FXMLOriginal : FXMLAssinado;
    // The document just signed is validated as it stands in memory, once,
    // while the text is still the one signed; any other text is read.
    std::unique_ptr<TDocumentoXML> emMemoria = std::move(FDocAssinado);
    if (emMemoria && xml != FTextoDocAssinado) emMemoria.reset();
    FTextoDocAssinado.clear();
    // Without a usable tree, the NFe element alone is taken from the text, since a note read from
    // a file may be inside a wrapper such as nfeProc. An empty result means none was found and is
    // reported without calling the schema validator.
    const std::string documento = emMemoria ? std::string() : ExtrairElementoDFe(xml, "NFe", kNsNFe);

    TNFe& d = *FNFe;
    std::string mensagem;
    bool valido = false;
    if (!emMemoria && documento.empty()) {
        mensagem = "NFe não encontrada no XML";
    } else {
        const std::string schema = ArquivoDoEsquema();
        valido = emMemoria ? c.SSL().Validar(*emMemoria, schema, mensagem)
                           : c.SSL().Validar(documento, schema, mensagem);
    }
    if (valido) return;
    // The short text holds the note number and the alerts; the complete one adds the validator's
    // message. Both are stored whichever one the exception carries, so a caller can still fetch
    // the details.
    FErroValidacao = "Falha na validação dos dados da nota: " + std::to_string(d.Ide.nNF) + "\n" + FAlertas;
    FErroValidacaoCompleto = FErroValidacao + "\n" + mensagem;
    throw EZvNFeException(Configuracoes().Geral().ExibirErroSchema ? FErroValidacaoCompleto : FErroValidacao);
}

// The layout, and with it the schema, depends on version, model and state together. Any model
// other than 65 is treated as moNFe.
std::string NotaFiscal::ArquivoDoEsquema() const {
    TZvNFe& c = componente();
    const TNFe& d = *FNFe;
    bool ok = false;
    const TpcnVersaoDF versao = NumeroToVersaoDF(ok, d.infNFe.Versao);
    const TpcnModeloDF modelo = d.Ide.modelo == 65 ? moNFCe : moNFe;
    const TLayOut layout = c.EhAutorizacao(versao, modelo, d.Ide.cUF) ? LayNfeAutorizacao : LayNfeRecepcao;
    return c.GerarNomeArqSchema(layout, d.infNFe.Versao);
}

bool NotaFiscal::LerXML(const std::string& AXML) {
    SetXMLOriginal(AXML);
    // Only this copy is simplified for the reader, with character references decoded and the
    // default NF-e namespace removed. FXMLOriginal keeps the text itself, because a signature
    // covers it as written.
    std::string copia = semNamespaceNFe(DecodificarReferenciasDeCaracteres(TextoParaLeitura(FXMLOriginal)));
    // A note read again starts from an empty document: what the new text
    // lacks must not survive from the old one.
    FNFe->Assign(TNFe());
    // A new TLeitor ensures that nothing from an earlier reading carries over. The notices are
    // likewise cleared before LerXml, so a reading that raises does not leave those of the
    // previous text.
    FNFeR->Leitor = TLeitor();
    FNFeR->Leitor.Arquivo = std::move(copia);
    FAvisosLeitura.clear();
    FNFeR->LerXml();
    FAvisosLeitura = FNFeR->Avisos;
    FAlertas = juntar(FAvisosLeitura, "\n");
    return true;
}

bool NotaFiscal::GravarXML(const std::string& NomeArquivo, const std::string& PathArquivo, FileSync Sincronia) {
    // Generation comes before the name is computed, because the default name is built from the
    // note's key and the key may only be set while generating.
    if (FXMLOriginal.empty()) GerarXML();
    FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    return componente().Gravar(FNomeArq, FXMLOriginal, {}, true, Sincronia);
}

bool NotaFiscal::GravarStream(std::string& AStream) {
    if (FXMLOriginal.empty()) GerarXML();
    AStream = FXMLOriginal;
    return true;
}

// Name and folder are settled separately. "lote/a.xml" is returned unchanged even when PathArquivo
// is given, while "a.xml" is placed in PathArquivo or, if that is empty, in the folder from the
// settings. The key is needed only when no name is given.
std::string NotaFiscal::CalcularNomeArquivoCompleto(std::string NomeArquivo, std::string PathArquivo) {
    if (NomeArquivo.empty()) {
        const std::string id = NumID();
        if (id.empty()) throw EZvNFeException("ID Inválido. Impossível Salvar XML");
        NomeArquivo = id + "-nfe.xml";
    }
    if (std::filesystem::path(NomeArquivo).has_parent_path()) return NomeArquivo;
    if (PathArquivo.empty()) {
        TArquivosConfNFe& arquivos = Configuracoes().Arquivos();
        const TNFe& d = *FNFe;
        // The folder depends on a date: that of emission when EmissaoPathNFe is on, otherwise the
        // current one. In the second case the same note can get a different folder on another day.
        PathArquivo = arquivos.GetPathNFe(arquivos.EmissaoPathNFe ? d.Ide.dEmi.value : Now(), d.Emit.CNPJCPF,
                                          d.Emit.IE, d.Ide.modelo);
    } else {
        PathArquivo = str::Trim(PathArquivo);
    }
    return PathWithDelim(PathArquivo) + NomeArquivo;
}

void NotaFiscal::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                             const std::vector<std::string>& sMensagem, bool EnviaPDF,
                             const std::vector<std::string>& sCC, const std::vector<std::string>& Anexos,
                             const std::vector<std::string>& sReplyTo) {
    TZvNFe& c = componente();
    if (!c.MAIL()) throw EZvNFeException("Componente ZvMail não associado");
    std::vector<std::string> anexos = Anexos;
    std::string xml;
    // Generates the XML if the note has none yet, so the attachment and the key used in its name
    // below exist.
    GravarStream(xml);
    // The PDF is made first, as ArquivoPDF is read after printing. With no DANFE component linked
    // the mail goes out without a PDF and no error is raised. Attachments are added to a local
    // copy, so the caller's list is unchanged.
    if (EnviaPDF && c.DANFE()) {
        c.DANFE()->ImprimirDANFEPDF(FNFe.get());
        anexos.push_back(c.DANFE()->ArquivoPDF);
    }
    c.EnviarEmail(sPara, sAssunto, sMensagem, sCC, anexos, &xml, NumID() + "-nfe.xml", sReplyTo, {});
}

// The component name in the error follows the model in the settings, not that of this note.
void NotaFiscal::Imprimir() {
    TZvNFe& c = componente();
    if (!c.DANFE())
        throw EZvNFeException(std::string("Componente DA") +
                              (Configuracoes().Geral().ModeloDF == moNFCe ? "NFCe" : "NFe") +
                              " não associado.");
    c.DANFE()->ImprimirDANFE(FNFe.get());
}

// ---- TNotasFiscais ----------------------------------------------------------------------

TNotasFiscais::TNotasFiscais(TZvComponent* AOwner) : FZvNFe(dynamic_cast<TZvNFe*>(AOwner)) {
    // The cast gives null both for a null owner and for a component of another type, so one test
    // refuses both and FZvNFe is never null afterwards.
    if (!FZvNFe) throw EZvNFeException("AOwner deve ser do tipo TZvNFe");
}

TConfiguracoesNFe& TNotasFiscais::Configuracoes() const { return FZvNFe->Configuracoes(); }

// Notes are held through pointers, so the returned reference stays valid while the collection
// grows; it ends with Clear or with the collection. The note keeps a reference to this collection,
// which must outlive it.
NotaFiscal& TNotasFiscais::Add() {
    FItems.push_back(std::make_unique<NotaFiscal>(*this));
    return *FItems.back();
}

void TNotasFiscais::Assinar() {
    // An error leaves the loop as an exception: notes before the failing one stay signed and those
    // after it are untouched.
    for (auto& n : FItems) n->Assinar();
}

void TNotasFiscais::Validar() {
    for (auto& n : FItems) n->Validar();
}

bool TNotasFiscais::LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe) {
    return LoadFromFileText(CaminhoArquivo, lerArquivo(CaminhoArquivo), AGerarNFe);
}

bool TNotasFiscais::LoadFromFileText(const std::string& CaminhoArquivo, std::string texto, bool AGerarNFe) {
    // A Pos of 0 means the text has no declaration. It is then marked as UTF-8 so that
    // LoadFromString does not take its bytes for another encoding.
    if (str::Pos("<?xml", texto) == 0) texto = std::string(kDeclaracaoXMLUTF8) + texto;
    // Remembers where the new notes begin, so those already loaded keep their own file names. With
    // 2 notes held and 3 loaded, indexes 2 to 4 get the path.
    const int antes = Count();
    const bool r = LoadFromString(texto, AGerarNFe);
    if (r)
        for (int i = antes; i < Count(); ++i) GetItem(i).SetNomeArq(CaminhoArquivo);
    return r;
}

bool TNotasFiscais::LoadFromString(const std::string& AXMLString, bool AGerarNFe) {
    std::string resto = AXMLString;
    if (XmlEhUTF8(resto)) resto = RemoverDeclaracaoXML(TextoParaLeitura(resto));
    // Documents are found by the local names of their elements, whatever
    // prefix they are written with; a text with none is refused.
    constexpr auto npos = std::string::npos;
    std::size_t tamanhoFim = 0;
    // This test runs before any note is added, so a text without an NF-e leaves the collection as
    // it was. Inside the loop the same search finding nothing simply ends it, and whatever text
    // remains is ignored.
    if (AcharFimElemento(resto, "NFe", 0, tamanhoFim) == npos) throw EZvNFeException(kNFeNaoEncontrada);
    while (true) {
        const auto fimNFe = AcharFimElemento(resto, "NFe", 0, tamanhoFim);
        if (fimNFe == npos) break;
        // The document ends with its wrapper ("</nfeProc>", else
        // "</procNFe>") when that closes before another document begins;
        // else with "</NFe>".
        std::size_t fim = fimNFe + tamanhoFim;
        for (std::string_view envelope : {std::string_view("nfeProc"), std::string_view("procNFe")}) {
            std::size_t tamanho = 0;
            const auto p = AcharFimElemento(resto, envelope, 0, tamanho);
            if (p == npos) continue;
            // A wrapper end counts only if no other NFe starts before it. In
            // <NFe>A</NFe><nfeProc><NFe>B</NFe></nfeProc> the first pass finds </nfeProc>, but B
            // starts earlier, so A is cut at its own </NFe>; the second pass takes B up to
            // </nfeProc>. The first wrapper name found decides, and procNFe is tried only when no
            // nfeProc end exists.
            const auto outro = AcharInicioElemento(resto, "NFe", fimNFe);
            if (outro == npos || outro > p) fim = p + tamanho;
            break;
        }
        const std::string documento = resto.substr(0, fim);
        resto = str::Trim(std::string_view(resto).substr(fim));
        NotaFiscal& n = Add();
        n.LerXML(documento);
        // The same piece of text that was read is passed on, so the comparison covers this
        // document only and not its neighbours.
        if (AGerarNFe) n.GerarXMLConferindo(documento);
    }
    return Count() > 0;
}

bool TNotasFiscais::GravarTXT(const std::string& APathNomeArquivo) {
    std::vector<std::string> textos;
    // All notes are generated before anything is written, so an error in one of them leaves no
    // partial file. The count in the heading is also known only now: two notes give "NOTA
    // FISCAL|2".
    for (auto& n : FItems) textos.push_back(n->GerarTXT());
    if (textos.empty()) return false;
    std::vector<std::string> linhas{"NOTA FISCAL|" + std::to_string(textos.size())};
    // Empty lines are dropped, so the notes follow one another without gaps and each record has
    // its own line.
    for (const std::string& t : textos)
        for (std::string& l : LinhasDoTexto(t))
            if (!l.empty()) linhas.push_back(std::move(l));
    std::string caminho = APathNomeArquivo;
    if (caminho.empty()) caminho = Configuracoes().Arquivos().PathSalvar() + "NFe.TXT";
    GravarArquivoInteiro(caminho, juntar(linhas, "\r\n") + "\r\n");
    return true;
}

void TNotasFiscais::Imprimir() {
    if (!FZvNFe->DANFE()) throw EZvNFeException("Componente DANFE não associado.");
    // Null stands for every note of the collection, where NotaFiscal::Imprimir passes its own
    // document.
    FZvNFe->DANFE()->ImprimirDANFE(nullptr);
}

}  // namespace zv
