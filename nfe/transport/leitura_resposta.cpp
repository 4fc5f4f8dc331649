/*
 * Gets values out of service answers in two ways. TLeituraResposta parses the text and searches
 * the tree: its typed readers fetch a field through Texto and convert it, and they accept a null
 * group, so a lookup that found nothing can be passed on without a test. The nodes belong to the
 * parsed document and must not be used after the TLeituraResposta is gone. The free functions scan
 * the raw text instead and cut elements out as written, without parsing. DecodificarRetorno
 * prepares a body for either way.
 */
#include "nfe/transport/leitura_resposta.h"

#include <cctype>

#include "nfe/model/leitor.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

// At or below node, in document order: the item-th element of that name.
const TZvXmlNode* procurarGrupo(const TZvXmlNode* node, std::string_view nome, int& item) {
    // item is a reference shared by the whole recursion and counts down on each name match: for
    // item 3, two matches bring it to 1 and the third to 0. A match that is not yet the wanted one
    // is still descended into, so nested elements of the same name count too.
    if (node->LocalName() == nome && --item == 0) return node;
    for (const auto& filho : node->Childrens())
        if (const TZvXmlNode* achado = procurarGrupo(filho.get(), nome, item)) return achado;
    return nullptr;
}

// Searches beneath node, not node itself, and depth first: a field deep inside an earlier child
// wins over a later direct child. An element passed over for having attributes still has its
// children searched.
const TZvXmlNode* procurarCampo(const TZvXmlNode* node, std::string_view nome) {
    for (const auto& filho : node->Childrens()) {
        if (filho->Attributes().Count() == 0 && str::SameText(filho->LocalName(), nome)) return filho.get();
        if (const TZvXmlNode* achado = procurarCampo(filho.get(), nome)) return achado;
    }
    return nullptr;
}

// The node's own attribute comes before those of its descendants, so an Id on the group hides one
// further down.
const TZvXmlAttribute* procurarAtributo(const TZvXmlNode* node, std::string_view nome) {
    if (const TZvXmlAttribute* a = node->Attributes().Items(nome)) return a;
    for (const auto& filho : node->Childrens())
        if (const TZvXmlAttribute* a = procurarAtributo(filho.get(), nome)) return a;
    return nullptr;
}

// A missing field reaches the converter as empty text, the same as a blank one.
TLeitorValor valor(const TZvXmlNode* grupo, std::string_view nome, TpcnTipoCampo tipo) {
    return ConverterCampoLeitor(tipo, nome, TLeituraResposta::Texto(grupo, nome));
}

// A tag at texto[p] ('<' already there): its name, and where it ends.
struct Tag {
    bool fechamento = false;
    std::string local;                    // the name after any prefix, in lower case
    std::size_t fim = std::string::npos;  // position of its '>'
    bool vazia = false;                   // written "<name/>"
};

// For "<soap:Body>" the name read is "soap:Body" and local becomes "body". When the text ends
// before a '>', fim stays npos and callers have to check it.
Tag lerTag(std::string_view texto, std::size_t p) {
    Tag t;
    std::size_t i = p + 1;
    if (i < texto.size() && texto[i] == '/') {
        t.fechamento = true;
        ++i;
    }
    const std::size_t ini = i;
    while (i < texto.size() && texto[i] != '>' && texto[i] != '/' &&
           !std::isspace(static_cast<unsigned char>(texto[i])))
        ++i;
    std::string nome(texto.substr(ini, i - ini));
    const auto dois = nome.rfind(':');
    t.local = str::LowerCase(dois == std::string::npos ? nome : nome.substr(dois + 1));
    t.fim = texto.find('>', i);
    // Also holds with attributes in between, as in "<a x="1"/>".
    if (t.fim != std::string::npos && t.fim > 0 && texto[t.fim - 1] == '/') t.vazia = true;
    return t;
}

// Returns the raw text up to the next closing tag of that name, with inner markup and entities
// left as they are. Prefixes and case play no part, so "</ns:Result>" closes a search for
// "result".
std::string conteudoDaTag(std::string_view texto, std::string_view nome) {
    const std::string alvo = str::LowerCase(nome);
    for (std::size_t p = texto.find('<'); p != std::string_view::npos; p = texto.find('<', p + 1)) {
        const Tag abre = lerTag(texto, p);
        if (abre.fechamento || abre.local != alvo || abre.fim == std::string::npos) continue;
        // The first complete opening tag of the name decides: if it is empty or never closed,
        // later elements of the same name are not tried.
        if (abre.vazia) return {};
        const std::size_t ini = abre.fim + 1;
        for (std::size_t q = texto.find("</", ini); q != std::string_view::npos;
             q = texto.find("</", q + 2)) {
            const Tag fecha = lerTag(texto, q);
            if (fecha.local == alvo) return str::Trim(texto.substr(ini, q - ini));
        }
        return {};
    }
    return {};
}

}  // namespace

TLeituraResposta::TLeituraResposta(std::string_view xml) { FDocumento.LoadFromXml(xml); }

const TZvXmlNode* TLeituraResposta::Grupo(const TZvXmlNode* dentro, std::string_view nome, int item) {
    // Items count from 1. The null test lets the result of one lookup be the starting point of the
    // next.
    if (!dentro || item < 1) return nullptr;
    return procurarGrupo(dentro, nome, item);
}

const TZvXmlNode* TLeituraResposta::Campo(const TZvXmlNode* grupo, std::string_view nome) {
    return grupo ? procurarCampo(grupo, nome) : nullptr;
}

// A missing field and a blank one both give empty text; Campo tells them apart.
std::string TLeituraResposta::Texto(const TZvXmlNode* grupo, std::string_view nome) {
    const TZvXmlNode* c = Campo(grupo, nome);
    return c ? str::Trim(c->Content()) : std::string();
}

int TLeituraResposta::Inteiro(const TZvXmlNode* grupo, std::string_view nome) {
    return valor(grupo, nome, tcInt).AsInteger();
}

std::int64_t TLeituraResposta::Inteiro64(const TZvXmlNode* grupo, std::string_view nome) {
    return valor(grupo, nome, tcInt64).AsInt64();
}

TFiscalDateTime TLeituraResposta::DataHora(const TZvXmlNode* grupo, std::string_view nome) {
    return valor(grupo, nome, tcDatHor).AsFiscalDateTime();
}

double TLeituraResposta::Decimal(const TZvXmlNode* grupo, std::string_view nome) {
    return valor(grupo, nome, tcDe10).AsFloat();
}

// Reads the field exactly as Decimal does, but takes the result as Currency instead of double.
Currency TLeituraResposta::Moeda(const TZvXmlNode* grupo, std::string_view nome) {
    return valor(grupo, nome, tcDe10).AsCurrency();
}

std::string TLeituraResposta::CNPJCPF(const TZvXmlNode* grupo, std::string_view cnpj, std::string_view cpf) {
    std::string s = Texto(grupo, cnpj);
    // Texto trims, so a CNPJ element holding just blanks also falls through to the CPF.
    if (s.empty()) s = Texto(grupo, cpf);
    return s;
}

// Unlike Texto, the content is returned untrimmed.
std::string TLeituraResposta::Atributo(const TZvXmlNode* grupo, std::string_view nome) {
    if (!grupo) return {};
    const TZvXmlAttribute* a = procurarAtributo(grupo, nome);
    return a ? a->Content() : std::string();
}

std::string TLeituraResposta::Xml(const TZvXmlNode* grupo) {
    return grupo ? grupo->OuterXml() : std::string();
}

namespace {

// Where the element opening at p ends (past its closing tag), counting
// nested elements of the same name; npos when it is not closed.
std::size_t fimDoGrupo(std::string_view texto, std::string_view nome, std::size_t p) {
    // p has to be the '<' of an opening tag, as inicioDoGrupo returns it.
    const std::size_t fimAbertura = texto.find('>', p);
    if (fimAbertura == std::string_view::npos) return std::string_view::npos;
    // A self-closed element has no closing tag to look for and ends at its own '>'.
    if (texto[fimAbertura - 1] == '/') return fimAbertura + 1;
    const std::string abre = "<" + std::string(nome), fecha = "</" + std::string(nome) + ">";
    // In "<a><a></a></a>" the level starts at 1, the inner opening makes it 2, and the two
    // closings bring it to 0 with i at 14, just past the end.
    int nivel = 1;
    std::size_t i = fimAbertura + 1;
    while (nivel > 0) {
        const std::size_t a = texto.find(abre, i);
        const std::size_t f = texto.find(fecha, i);
        if (f == std::string_view::npos) return std::string_view::npos;
        // Whichever comes first, opening or closing, is handled first; otherwise the levels would
        // be counted out of order.
        if (a != std::string_view::npos && a < f) {
            const char c = a + abre.size() < texto.size() ? texto[a + abre.size()] : '\0';
            const std::size_t fimA = texto.find('>', a);
            // The character after the name keeps "<detPag>" from counting as "<det". A self-closed
            // element does not raise the level, since no closing tag would lower it again.
            if ((c == '>' || c == '/' || std::isspace(static_cast<unsigned char>(c))) &&
                fimA != std::string_view::npos && texto[fimA - 1] != '/')
                ++nivel;
            i = a + abre.size();
            continue;
        }
        --nivel;
        i = f + fecha.size();
    }
    return i;
}

// The name is compared exactly, so a prefixed element is found only when nome includes the prefix.
std::size_t inicioDoGrupo(std::string_view texto, std::string_view nome, std::size_t de) {
    const std::string abre = "<" + std::string(nome);
    for (std::size_t p = texto.find(abre, de); p != std::string_view::npos; p = texto.find(abre, p + 1)) {
        const char c = p + abre.size() < texto.size() ? texto[p + abre.size()] : '\0';
        if (c == '>' || c == '/' || std::isspace(static_cast<unsigned char>(c))) return p;
    }
    return std::string_view::npos;
}

}  // namespace

// Unlike Grupo, this resumes after the end of each element, so nested ones are not counted: in
// "<a><a/></a><a/>" item 2 is the last "<a/>". An item below 1 gives empty text.
std::string GrupoDoTexto(std::string_view texto, std::string_view nome, int item) {
    std::size_t p = 0;
    for (int k = 1; item >= 1; ++k) {
        p = inicioDoGrupo(texto, nome, p);
        if (p == std::string_view::npos) return {};
        const std::size_t fim = fimDoGrupo(texto, nome, p);
        // Without an end there is no place to resume from, so an unclosed element stops the
        // search.
        if (fim == std::string_view::npos) return {};
        if (k == item) return std::string(texto.substr(p, fim - p));
        p = fim;
    }
    return {};
}

std::vector<std::string> GruposDoTexto(std::string_view texto, std::string_view nome) {
    std::vector<std::string> r;
    for (std::size_t p = inicioDoGrupo(texto, nome, 0); p != std::string_view::npos;
         p = inicioDoGrupo(texto, nome, p)) {
        const std::size_t fim = fimDoGrupo(texto, nome, p);
        // The elements collected before an unclosed one are still returned.
        if (fim == std::string_view::npos) break;
        r.emplace_back(texto.substr(p, fim - p));
        p = fim;
    }
    return r;
}

// Takes the first '>' and the last "</", so inner elements stay whole: in "<a>x</a>" these are at
// 2 and 4, which leaves "x". A self-closed element has no "</" and gives empty text.
std::string ConteudoDoGrupo(std::string_view grupo) {
    const std::size_t a = grupo.find('>');
    const std::size_t b = grupo.rfind("</");
    if (a == std::string_view::npos || b == std::string_view::npos || b < a) return {};
    return std::string(grupo.substr(a + 1, b - a - 1));
}

// The order of nomes is a preference, whatever the order in the text; a name that is present but
// empty passes the turn to the next.
std::string ConteudoPrimeiroElemento(std::string_view texto, std::initializer_list<std::string_view> nomes) {
    for (std::string_view nome : nomes) {
        std::string c = conteudoDaTag(texto, nome);
        if (!c.empty()) return c;
    }
    return {};
}

std::string DecodificarRetorno(std::string_view corpo) {
    // Bytes that do not form valid UTF-8 are taken as ANSI text.
    std::string texto = str::IsValidUtf8(corpo) ? std::string(corpo) : str::AnsiToUtf8(corpo);
    // Resolved only when the whole body is escaped. In plain XML the entities must stay, or an
    // "&amp;" in a field would become a bare '&' and break the parse.
    if (str::StartsStr("&lt;", str::TrimLeft(texto))) texto = DecodificarTextoXML(texto);
    return texto;
}

}  // namespace zv
