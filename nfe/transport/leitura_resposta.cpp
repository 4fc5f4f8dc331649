#include "nfe/transport/leitura_resposta.h"

#include <cctype>

#include "nfe/model/leitor.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

// At or below node, in document order: the item-th element of that name.
const TZvXmlNode* procurarGrupo(const TZvXmlNode* node, std::string_view nome, int& item) {
    if (node->LocalName() == nome && --item == 0) return node;
    for (const auto& filho : node->Childrens())
        if (const TZvXmlNode* achado = procurarGrupo(filho.get(), nome, item)) return achado;
    return nullptr;
}

const TZvXmlNode* procurarCampo(const TZvXmlNode* node, std::string_view nome) {
    for (const auto& filho : node->Childrens()) {
        if (filho->Attributes().Count() == 0 && str::SameText(filho->LocalName(), nome)) return filho.get();
        if (const TZvXmlNode* achado = procurarCampo(filho.get(), nome)) return achado;
    }
    return nullptr;
}

const TZvXmlAttribute* procurarAtributo(const TZvXmlNode* node, std::string_view nome) {
    if (const TZvXmlAttribute* a = node->Attributes().Items(nome)) return a;
    for (const auto& filho : node->Childrens())
        if (const TZvXmlAttribute* a = procurarAtributo(filho.get(), nome)) return a;
    return nullptr;
}

TLeitorValor valor(const TZvXmlNode* grupo, std::string_view nome, TpcnTipoCampo tipo) {
    return ConverterCampoLeitor(tipo, nome, TLeituraResposta::Texto(grupo, nome));
}

// A tag at texto[p] ('<' already there): its name, and where it ends.
struct Tag {
    bool fechamento = false;
    std::string local;  // the name after any prefix, in lower case
    std::size_t fim = std::string::npos;  // position of its '>'
    bool vazia = false;                   // written "<name/>"
};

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
    if (t.fim != std::string::npos && t.fim > 0 && texto[t.fim - 1] == '/') t.vazia = true;
    return t;
}

std::string conteudoDe(std::string_view texto, std::string_view nome) {
    const std::string alvo = str::LowerCase(nome);
    for (std::size_t p = texto.find('<'); p != std::string_view::npos; p = texto.find('<', p + 1)) {
        const Tag abre = lerTag(texto, p);
        if (abre.fechamento || abre.local != alvo || abre.fim == std::string::npos) continue;
        if (abre.vazia) return {};
        const std::size_t ini = abre.fim + 1;
        for (std::size_t q = texto.find("</", ini); q != std::string_view::npos; q = texto.find("</", q + 2)) {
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
    if (!dentro || item < 1) return nullptr;
    return procurarGrupo(dentro, nome, item);
}

const TZvXmlNode* TLeituraResposta::Campo(const TZvXmlNode* grupo, std::string_view nome) {
    return grupo ? procurarCampo(grupo, nome) : nullptr;
}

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

TDateTime TLeituraResposta::DataHora(const TZvXmlNode* grupo, std::string_view nome) {
    return valor(grupo, nome, tcDatHor).AsDateTime();
}

double TLeituraResposta::Decimal(const TZvXmlNode* grupo, std::string_view nome) {
    return valor(grupo, nome, tcDe10).AsFloat();
}

Currency TLeituraResposta::Moeda(const TZvXmlNode* grupo, std::string_view nome) {
    return valor(grupo, nome, tcDe10).AsCurrency();
}

std::string TLeituraResposta::CNPJCPF(const TZvXmlNode* grupo, std::string_view cnpj, std::string_view cpf) {
    std::string s = Texto(grupo, cnpj);
    if (s.empty()) s = Texto(grupo, cpf);
    return s;
}

std::string TLeituraResposta::Atributo(const TZvXmlNode* grupo, std::string_view nome) {
    if (!grupo) return {};
    const TZvXmlAttribute* a = procurarAtributo(grupo, nome);
    return a ? a->Content() : std::string();
}

std::string TLeituraResposta::Xml(const TZvXmlNode* grupo) { return grupo ? grupo->OuterXml() : std::string(); }

std::string ConteudoPrimeiroElemento(std::string_view texto, std::initializer_list<std::string_view> nomes) {
    for (std::string_view nome : nomes) {
        std::string c = conteudoDe(texto, nome);
        if (!c.empty()) return c;
    }
    return {};
}

std::string DecodificarRetorno(std::string_view corpo) {
    std::string texto = str::IsValidUtf8(corpo) ? std::string(corpo) : str::AnsiToUtf8(corpo);
    if (str::StartsStr("&lt;", str::TrimLeft(texto))) texto = DecodificarTextoXML(texto);
    return texto;
}

}  // namespace zv
