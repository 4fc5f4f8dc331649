// The NF-e reader: reading order, the document's attributes, identification,
// issuer, separate issue, recipient, pickup and delivery places and the
// authorised parties; the cutting out of the items.
#include "nfe/model/nfe_reader.h"

#include <algorithm>
#include <utility>

#include "nfe/model/decimal_text.h"
#include "nfe/model/nfe_namespaces.h"
#include "nfe/model/nfe_reader_leitura.h"
#include "platform/core/exceptions.h"
#include "platform/core/text_utils.h"

namespace zv {

namespace {
// cNF 0 is kept as -2: the access-key composer then writes eight zeros
// instead of drawing a new code.
constexpr int kCNFZeros = -2;
}  // namespace

// Failures come out as exceptions; a return is always true. The notices of an earlier reading are
// cleared first.
bool TNFeR::LerXml() {
    Avisos.clear();
    // Elements of the NF-e and the signature found by namespace, whatever
    // prefix the text gives them: the reading runs on the text without them.
    TNFeNamespaces ns = RetirarPrefixosNFe(Leitor.Arquivo);
    std::string original;
    if (ns.alterado) {
        // Swaps the rewritten text in for the reading and keeps the caller's text, which is put
        // back afterwards.
        original = std::exchange(Leitor.Arquivo, std::move(ns.texto));
    }
    leitura_nfe::Leitura(Leitor, NFe).Ler();
    // The text that was read no longer shows the signature's prefix, so it comes from the
    // namespace step.
    NFe.signature.Prefixo = ns.prefixoAssinatura;
    Avisos = std::move(ns.avisos);
    if (ns.alterado) Leitor.Arquivo = std::move(original);
    return true;
}

void TNFe::SetXMLString(const std::string& AValue) {
    // The reader is local, so its Avisos are gone when this returns; a caller that wants them has
    // to run a TNFeR itself.
    TNFeR leitor(*this);
    leitor.Leitor.Arquivo = TextoParaLeitura(AValue);
    leitor.LerXml();
}

// ---- Cutting out the items ---------------------------------------------------

namespace {
// Matched literally: one blank after "det", and nItem as the first attribute.
constexpr std::string_view kAbreItem = "<det nItem=";
constexpr std::string_view kFechaItem = "</det>";
}  // namespace

TCorteItens::TCorteItens(std::string_view documento) {
    const auto pt = documento.find("<total");
    const auto pd = documento.find(kAbreItem);
    // With no item, no total, or a total ahead of the first item, the buffer stays empty and
    // Proximo yields nothing.
    if (pt == std::string_view::npos || pd == std::string_view::npos || pt <= pd) return;
    buf_ = str::StringReplace(documento.substr(pd, pt - pd), "\r\n", "");
}

// The first occurrence in the text left: one that begins in the kept part
// and ends in the rest (the kept part holds none whole), else the first in
// the rest.
std::size_t TCorteItens::achar(std::string_view marca) const {
    // The text left is two pieces of buf_: the kept part [0, r_) and the rest from g_ to the end.
    // Positions passed between these methods count in the two joined together, not in buf_ itself.
    const std::string_view buf(buf_);
    const std::size_t m = marca.size() - 1;
    if (r_ > 0) {
        // The window takes at most one character less than the mark from each side, so a match in
        // it must cross the seam. For "</det>" that is up to 5 + 5 characters.
        const std::size_t cauda = std::min(r_, m);
        std::string janela(buf.substr(r_ - cauda, cauda));
        janela += buf.substr(g_, m);
        const auto j = janela.find(marca);
        if (j != std::string::npos) return r_ - cauda + j;
    }
    const auto x = buf.find(marca, g_);
    // Converts a buffer index to a joined position: with r_ = 3 and g_ = 20, a hit at 25 is
    // position 8.
    return x == std::string_view::npos ? x : r_ + (x - g_);
}

std::string TCorteItens::trecho(std::size_t de, std::size_t ate) const {
    std::string s;
    // Copies [de, ate) from both sides of the gap. With r_ = 3 and g_ = 20, positions 1 to 5 take
    // buffer 1 to 3 and then 20 to 22.
    if (de < r_) s.append(buf_, de, std::min(ate, r_) - de);
    if (ate > r_) {
        const std::size_t a = std::max(de, r_);
        s.append(buf_, g_ + (a - r_), ate - a);
    }
    return s;
}

void TCorteItens::remover(std::size_t de, std::size_t ate) {
    if (de >= r_) {
        // What lay between the last item and this one joins the kept part.
        const std::size_t entre = de - r_;
        // Moves just the text between the items, not the whole rest, so cutting many items does
        // not shift the long tail each time. The two ranges may overlap, which move allows.
        if (entre > 0) std::char_traits<char>::move(buf_.data() + r_, buf_.data() + g_, entre);
        r_ += entre;
        g_ += entre + (ate - de);
    } else {
        // The range begins in the kept part and must end at or past r_. Proximo ensures this, as
        // the kept part holds no whole opening mark. With r_ = 3 and g_ = 20, removing 1 to 8
        // gives g_ = 25 and r_ = 1.
        g_ += ate - r_;
        r_ = de;
    }
}

bool TCorteItens::Proximo(std::string& E) {
    constexpr auto npos = std::string::npos;
    // E is written only when an item is returned. A false result changes nothing, so asking again
    // gives the same answer.
    if (tamanho() == 0) return false;
    const std::size_t a = achar(kAbreItem);
    const std::size_t f = achar(kFechaItem);
    // The element runs from its opening through the first closing tag; when
    // that closing tag comes first there is no whole element to take.
    if (a == npos || f == npos || f < a + kAbreItem.size()) return false;
    const std::size_t ate = f + kFechaItem.size();
    // Copied before the removal, which shifts r_ and g_ and so changes what these positions mean.
    E = trecho(a, ate);
    remover(a, ate);
    return true;
}

namespace leitura_nfe {

// ---- Reading order -------------------------------------------------------------

void Leitura::Ler() {
    // The header step searches the current group, so that starts as the whole text. lerCabecalho
    // has to run first: it refuses a text with no NF-e and sets V, the layout version on which
    // later steps choose their fields.
    l.Grupo = l.Arquivo;
    lerCabecalho();
    lerIde();
    lerEmit();
    lerAvulsa();
    lerDest();
    // Both places share one routine; when the group is absent the place keeps the values it had.
    if (grupo(1, "retirada")) lerLocal(nfe.Retirada);
    if (grupo(1, "entrega")) lerLocal(nfe.Entrega);
    lerAutXML();
    lerItens();
    lerTotal();
    lerTransp();
    lerCobr();
    lerPag();
    lerFechamento();
    lerAssinatura();
    lerSupl();
    lerProtocolo();
}

bool Leitura::presente(std::string_view tag) const { return TemElementoNFe(l.Grupo, tag); }

void Leitura::lerCabecalho() {
    // Notes which quote the document puts around attribute values, judged by versao; without a
    // double-quoted versao, single quotes are assumed.
    aspas_ = l.Grupo.find("versao=\"") != std::string::npos ? '"' : '\'';
    // A text with no infNFe holds no NF-e: it is no empty note.
    if (!TemElementoNFe(l.Grupo, "infNFe")) throw EZvException(kNFeNaoEncontrada);

    nfe.infNFe.ID = l.rAtributo("Id=", "infNFe");
    // One digit is enough to pass, so "NFe" alone is refused here but the length of the key is not
    // checked.
    if (nfe.infNFe.ID.find_first_of("0123456789") == std::string::npos)
        throw EZvException("Não encontrei o atributo: Id");

    const std::string versao = l.rAtributo("versao=", "infNFe");
    const auto numero = TDecimalTexto::Parse(versao);
    // Missing, unreadable and -1 versions all end in the same error. The test of numero must come
    // before it is dereferenced.
    if (versao.empty() || !numero || numero->ToDouble() == -1)
        throw EZvException("Não encontrei o atributo: versao");
    V = numero->ToDouble();
    nfe.infNFe.Versao = V;
}

// ---- Identification ------------------------------------------------------------

void Leitura::lerIde() {
    // Without the group, Ide keeps the values it had.
    if (!grupo(1, "ide")) return;
    TIde& ide = nfe.Ide;
    ide.cUF = inteiro("cUF");
    ide.cNF = inteiro("cNF");
    if (ide.cNF == 0) ide.cNF = kCNFZeros;
    ide.natOp = texto("natOp");
    ide.indPag = codigo(CodigoToIndicadorPagamento, "indPag");
    ide.modelo = inteiro("mod");
    ide.serie = inteiro("serie");
    ide.nNF = inteiro("nNF");
    // From 3.00 on the two dates carry their time in one tag; before that they are plain dates,
    // and the exit time has a tag of its own.
    if (V >= 3) {
        ide.dEmi = dataHora("dhEmi");
        ide.dSaiEnt = dataHora("dhSaiEnt");
    } else {
        ide.dEmi = data("dEmi");
        ide.dSaiEnt = data("dSaiEnt");
        ide.hSaiEnt = hora("hSaiEnt");
    }
    ide.tpNF = codigo(CodigoToTipoNFe, "tpNF");
    // Fields that an older layout lacks are not looked up, so they keep their initial values; the
    // same goes for the other version tests here.
    if (V >= 3) ide.idDest = codigo(CodigoToDestinoOperacao, "idDest");
    ide.cMunFG = inteiro("cMunFG");
    ide.tpImp = codigo(CodigoToTipoImpressao, "tpImp");
    ide.tpEmis = codigo(CodigoToTipoEmissao, "tpEmis");
    ide.cDV = inteiro("cDV");
    ide.tpAmb = codigo(CodigoToTipoAmbiente, "tpAmb");
    ide.finNFe = codigo(CodigoToFinalidadeNFe, "finNFe");
    if (V >= 3) {
        ide.indFinal = codigo(CodigoToConsumidorFinal, "indFinal");
        ide.indPres = codigo(CodigoToPresencaComprador, "indPres");
    }
    if (V >= 4) ide.indIntermed = codigo(CodigoToIndIntermed, "indIntermed");
    ide.procEmi = codigo(CodigoToProcessoEmissao, "procEmi");
    ide.verProc = texto("verProc");
    ide.dhCont = dataHora("dhCont");
    ide.xJust = texto("xJust");
    lerNFref();
}

void Leitura::lerNFref() {
    TNFrefCollection& refs = nfe.Ide.NFref;
    // Emptied first, so that reading into a document already filled does not append to its old
    // references.
    refs.Clear();
    repetido(2, "NFref", [&] {
        TNFrefCollectionItem& ref = refs.New();
        ref.refNFe = bruto("refNFe");
        ref.refNFeSig = bruto("refNFeSig");
        // The inner fields are read by bare names such as cUF and CNPJ, which refNF and refNFP
        // share. This test keeps the fields of one kind from landing in the other.
        if (!bruto("refNF").empty()) {
            ref.RefNF.cUF = inteiro("cUF");
            ref.RefNF.AAMM = bruto("AAMM");
            ref.RefNF.CNPJ = bruto("CNPJ");
            ref.RefNF.modelo = inteiro("mod");
            ref.RefNF.serie = inteiro("serie");
            ref.RefNF.nNF = inteiro("nNF");
        }
        if (!bruto("refNFP").empty()) {
            ref.RefNFP.cUF = inteiro("cUF");
            ref.RefNFP.AAMM = bruto("AAMM");
            ref.RefNFP.CNPJCPF = l.rCampoCNPJCPF();
            ref.RefNFP.IE = bruto("IE");
            // Goes through a number, so leading zeros are lost: "04" is held as "4".
            ref.RefNFP.modelo = std::to_string(inteiro("mod"));
            ref.RefNFP.serie = inteiro("serie");
            ref.RefNFP.nNF = inteiro("nNF");
        }
        ref.refCTe = bruto("refCTe");
        ref.RefECF.modelo = codigo(CodigoToECFModRef, "mod");
        ref.RefECF.nECF = texto("nECF");
        ref.RefECF.nCOO = texto("nCOO");
    });
}

// ---- Parties -------------------------------------------------------------------

// The address fields the issuer's and recipient's addresses share with the
// pickup and delivery places, in reading order.
template <class Endereco>
void Leitura::lerCamposEndereco(Endereco& e) {
    // A template because the two address types have these fields in common but no base class that
    // declares them.
    e.xLgr = texto("xLgr");
    e.nro = texto("nro");
    e.xCpl = texto("xCpl");
    e.xBairro = texto("xBairro");
    e.cMun = inteiro("cMun");
    e.xMun = texto("xMun");
    e.UF = texto("UF");
    e.CEP = inteiro("CEP");
    e.cPais = inteiro("cPais");
    e.xPais = texto("xPais");
    e.fone = texto("fone");
}

void Leitura::lerEndereco(TEndereco& e) {
    lerCamposEndereco(e);
    // TEndereco itself starts with country 0 and no name, so the Brazilian values are filled in
    // here. lerLocal calls lerCamposEndereco directly and leaves an absent country at 0.
    if (e.cPais == 0) e.cPais = kCodigoPaisBrasil;
    if (e.xPais.empty()) e.xPais = kNomePaisBrasil;
}

void Leitura::lerEmit() {
    if (!grupo(1, "emit")) return;
    TEmit& emit = nfe.Emit;
    emit.CNPJCPF = l.rCampoCNPJCPF();
    emit.xNome = texto("xNome");
    emit.xFant = texto("xFant");
    emit.IE = texto("IE");
    emit.IEST = texto("IEST");
    emit.IM = texto("IM");
    emit.CNAE = texto("CNAE");
    emit.CRT = codigo(CodigoToCRT, "CRT");
    // Read after the issuer's own fields: the address calls name no group and depend on the one
    // opened just before them.
    if (grupo(2, "enderEmit")) lerEndereco(emit.EnderEmit);
}

void Leitura::lerAvulsa() {
    if (!grupo(1, "avulsa")) return;
    TAvulsa& a = nfe.Avulsa;
    a.CNPJ = texto("CNPJ");
    a.xOrgao = texto("xOrgao");
    a.matr = texto("matr");
    a.xAgente = texto("xAgente");
    a.fone = texto("fone");
    a.UF = texto("UF");
    a.nDAR = texto("nDAR");
    a.dEmi = data("dEmi");
    a.vDAR = decimal("vDAR");
    a.repEmi = texto("repEmi");
    a.dPag = data("dPag");
}

void Leitura::lerDest() {
    TDest& dest = nfe.Dest;
    if (!grupo(1, "dest")) {
        // TDest starts as inContribuinte, which would be wrong for a note without a recipient, so
        // the value is set explicitly.
        dest.indIEDest = inNaoContribuinte;
        return;
    }
    dest.CNPJCPF = l.rCampoCNPJCPF();
    if (V >= 3) dest.idEstrangeiro = texto("idEstrangeiro");
    dest.xNome = texto("xNome");
    // Before 3.00 this is not read, and a recipient that is present keeps the indIEDest it had.
    if (V >= 3) dest.indIEDest = codigo(CodigoToIndIEDest, "indIEDest");
    dest.IE = texto("IE");
    dest.ISUF = texto("ISUF");
    if (V >= 3) dest.IM = texto("IM");
    dest.Email = texto("email");
    if (grupo(2, "enderDest")) lerEndereco(dest.EnderDest);
}

void Leitura::lerLocal(TLocalRetiradaEntrega& local) {
    // The caller must have opened the "retirada" or "entrega" group already; nothing here checks
    // for it.
    local.CNPJCPF = l.rCampoCNPJCPF();
    local.xNome = texto("xNome");
    lerCamposEndereco(local);
    local.Email = texto("email");
    local.IE = texto("IE");
}

void Leitura::lerAutXML() {
    // Emptied first for the same reason as the references: a second reading must replace the
    // parties, not add to them.
    nfe.autXML.Clear();
    repetido(1, "autXML", [&] { nfe.autXML.New().CNPJCPF = l.rCampoCNPJCPF(); });
}

}  // namespace leitura_nfe

}  // namespace zv
