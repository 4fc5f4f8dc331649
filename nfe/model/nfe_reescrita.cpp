#include "nfe/model/nfe_reescrita.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "platform/core/parse_bounds.h"

#include <map>
#include <memory>

namespace zv {
namespace {

struct LiberarDocReescrita {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, LiberarDocReescrita>;

Doc ler(std::string_view t) {
    // Bounded before it is parsed: the parser's work grows faster than the text.
    if (!xmlBeyondBounds(t).empty()) return nullptr;
    // No network, no entities, no DTD: only the text itself.
    Doc d(xmlReadMemory(t.data(), static_cast<int>(t.size()), nullptr, nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // A DTD's entities could make the text expand without bound: none is read.
    if (d && (d->intSubset || d->extSubset)) d.reset();
    return d;
}

bool branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A number "-12.3400" compares as "-12.34", "5.000" as "5"; any other text
// without its blanks.
std::string normalizar(std::string_view v) {
    std::string s;
    for (char c : v)
        if (!branco(c)) s.push_back(c);
    const std::size_t inicio = (!s.empty() && s[0] == '-') ? 1 : 0;
    std::size_t ponto = std::string::npos;
    bool numero = s.size() > inicio;
    for (std::size_t i = inicio; i < s.size() && numero; ++i) {
        if (s[i] == '.' && ponto == std::string::npos && i > inicio)
            ponto = i;
        else if (s[i] < '0' || s[i] > '9')
            numero = false;
    }
    if (numero && ponto != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

std::string nome(const xmlChar* n) { return n ? reinterpret_cast<const char*>(n) : std::string(); }

// Each item once: how often it is there, and how to show it.
struct Item {
    int vezes = 0;
    std::string texto;
};
using Itens = std::map<std::string, Item>;

// Blanks at either end of a value dropped, to be shown.
std::string aparadoTexto(std::string_view v) {
    while (!v.empty() && branco(v.front())) v.remove_prefix(1);
    while (!v.empty() && branco(v.back())) v.remove_suffix(1);
    return std::string(v);
}

void contar(Itens& itens, const std::string& caminho, const xmlChar* valor) {
    const std::string v = nome(valor);
    Item& i = itens[caminho + '\0' + normalizar(v)];
    if (i.vezes++ == 0) i.texto = caminho + " = \"" + aparadoTexto(v) + "\"";
}

// Every element (its path of local names), every leaf's value and every
// attribute's value, counted.
void listar(const xmlNode* n, const std::string& pai, Itens& itens) {
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        const std::string caminho = pai.empty() ? nome(n->name) : pai + "/" + nome(n->name);
        bool folha = true;
        for (const xmlNode* c = n->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE) folha = false;
        if (folha) {
            xmlChar* v = xmlNodeGetContent(n);
            contar(itens, caminho, v);
            xmlFree(v);
        } else {
            Item& i = itens[caminho];
            if (i.vezes++ == 0) i.texto = caminho;
        }
        for (const xmlAttr* a = n->properties; a; a = a->next) {
            xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
            contar(itens, caminho + "/@" + nome(a->name), v);
            xmlFree(v);
        }
        if (!folha) listar(n->children, caminho, itens);
    }
}

std::string encurtar(const std::string& item) {
    constexpr std::size_t kMaximo = 90;
    if (item.size() <= kMaximo) return item;
    std::size_t corte = kMaximo - 3;  // never inside a UTF-8 sequence
    while (corte > 0 && (static_cast<unsigned char>(item[corte]) & 0xC0) == 0x80) --corte;
    return item.substr(0, corte) + "...";
}

}  // namespace

std::vector<std::string> PerdasNaReescrita(std::string_view lido, std::string_view escrito) {
    const Doc a = ler(lido);
    const Doc b = ler(escrito);
    if (!a || !b) return {};
    Itens antes, depois;
    listar(xmlDocGetRootElement(a.get()), {}, antes);
    listar(xmlDocGetRootElement(b.get()), {}, depois);

    // Paths are compared from the NF-e on: a text may come in a wrapper
    // (nfeProc) the other has not, and its own items then count apart.
    auto semEnvelope = [](const std::string& chave) -> std::string {
        const std::string caminho = chave.substr(0, chave.find('\0'));
        if (caminho == "NFe" || caminho.starts_with("NFe/")) return chave;
        const std::size_t barra = caminho.find('/');
        return barra == std::string::npos ? chave : chave.substr(barra + 1);
    };
    std::map<std::string, int> escritos;
    for (const auto& [chave, item] : depois) escritos[semEnvelope(chave)] += item.vezes;

    // An element lost whole is named, not everything in it (below the root).
    std::vector<std::string> inteirosPerdidos;
    auto dentroDeUmPerdido = [&](const std::string& chave) {
        for (const std::string& p : inteirosPerdidos)
            if (chave.starts_with(p + "/")) return true;
        return false;
    };
    std::vector<std::string> perdidos;
    std::size_t total = 0, mostrados = 0;
    for (const auto& [chave, item] : antes) {
        const auto e = escritos.find(semEnvelope(chave));
        const int faltam = item.vezes - (e == escritos.end() ? 0 : e->second);
        if (faltam <= 0 || dentroDeUmPerdido(chave)) continue;
        const bool elemento = chave.find('\0') == std::string::npos;
        if (elemento && faltam == item.vezes && chave.find('/') != std::string::npos)
            inteirosPerdidos.push_back(chave);
        total += static_cast<std::size_t>(faltam);
        if (perdidos.size() == 5) continue;
        mostrados += static_cast<std::size_t>(faltam);
        perdidos.push_back(encurtar(item.texto) +
                           (faltam > 1 ? " (" + std::to_string(faltam) + " vezes)" : ""));
    }
    if (total == 0) return {};
    std::string frase = "O XML gerado de novo não leva o que foi lido em: ";
    for (std::size_t i = 0; i < perdidos.size(); ++i) frase += (i ? "; " : "") + perdidos[i];
    if (total > mostrados) frase += "; e mais " + std::to_string(total - mostrados) + " item(ns)";
    return {frase + "."};
}

}  // namespace zv
