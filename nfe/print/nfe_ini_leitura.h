// Reading side of the NF-e INI form, shared by the document and the item
// readers: one section with the alias, default and value-form rules.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "nfe/print/nfe_ini.h"
#include "nfe/transport/mem_ini.h"
#include "platform/core/text_utils.h"

namespace zv::ini {

using Chaves = std::initializer_list<std::string_view>;

class Secao {
public:
    Secao(const TMemIniFile& ini, std::string nome) : ini_(ini), nome_(std::move(nome)) {}

    const std::string& Nome() const { return nome_; }
    bool Existe() const { return ini_.SectionHasLines(nome_); }

    // The value of the first key present (an empty value counts).
    std::optional<std::string> Valor(Chaves chaves) const {
        for (std::string_view c : chaves)
            if (ini_.ValueExists(nome_, c)) return ini_.ReadString(nome_, c);
        return std::nullopt;
    }
    // The first present value, or "" when none.
    std::string Bruto(Chaves chaves) const { return Valor(chaves).value_or(std::string{}); }
    // A present non-empty value other than "FIM".
    bool Preenchido(Chaves chaves) const {
        const std::string v = Bruto(chaves);
        return !v.empty() && v != "FIM";
    }

    std::string Texto(Chaves chaves, std::string_view padrao = {}) const {
        auto v = Valor(chaves);
        return v ? *v : std::string(padrao);
    }
    // Left as it is when no key holds a non-empty value.
    void TextoSeHouver(Chaves chaves, std::string& campo) const {
        for (std::string_view c : chaves) {
            std::string v = ini_.ReadString(nome_, c);
            if (!v.empty()) {
                campo = std::move(v);
                return;
            }
        }
    }
    int Inteiro(Chaves chaves, int padrao = 0) const {
        auto v = Valor(chaves);
        if (!v) return padrao;
        int n = 0;
        return LerInteiro(*v, n) ? n : padrao;
    }
    // A text that is not an integer (a missing key included) raises.
    int Estrito(Chaves chaves) const { return InteiroEstrito(Bruto(chaves)); }
    Currency Dec(Chaves chaves, Currency padrao = Currency{}) const {
        auto v = Valor(chaves);
        if (!v) return padrao;
        Currency c;
        return LerDecimal(*v, c) ? c : Currency{};
    }
    double DecD(Chaves chaves, double padrao = 0) const {
        auto v = Valor(chaves);
        if (!v) return padrao;
        double d = 0;
        return LerDecimal(*v, d) ? d : 0;
    }
    TDateTime Data(Chaves chaves) const {
        auto v = Valor(chaves);
        return v ? LerDataHora(*v) : 0;
    }
    // The code table's reading function; an unrecognised code gives the
    // table's first value.
    template <class E>
    E Codigo(Chaves chaves, std::string_view padrao, E (*ler)(bool&, std::string_view)) const {
        auto v = Valor(chaves);
        bool ok = false;
        return ler(ok, v ? std::string_view(*v) : padrao);
    }

private:
    const TMemIniFile& ini_;
    std::string nome_;
};

// The first name when its section exists with a line, the second otherwise.
inline Secao Escolher(const TMemIniFile& ini, const std::string& primeiro, const std::string& segundo) {
    return Secao(ini, ini.SectionHasLines(primeiro) ? primeiro : segundo);
}

inline bool FimDeLista(const std::optional<std::string>& v) { return !v || v->empty() || *v == "FIM"; }

// The item sections of one item (number n, from 1).
void LerItem(const TMemIniFile& ini, TDetCollectionItem& det, int n);

}  // namespace zv::ini
