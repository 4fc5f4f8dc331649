/*
 * Keeps INI text in memory as an ordered list of sections, each with its ordered key and value
 * pairs. SetText and SetStrings replace the whole content, the readers look sections up by name
 * without regard to case, and WriteString changes or adds a single value. Text writes the pairs
 * back out; comments and lines without '=' are not stored, so it does not reproduce the input
 * exactly.
 */
#include "nfe/transport/mem_ini.h"

#include "platform/core/text_utils.h"

namespace zv {

// Accepts "\n" and "\r\n" alike. A final break adds no extra line: "a\r\nb\n" gives two, while a
// blank line in the middle is kept as an empty one.
std::vector<std::string> LinhasDoTexto(std::string_view texto) {
    std::vector<std::string> linhas;
    std::size_t ini = 0;
    while (ini < texto.size()) {
        auto fim = texto.find('\n', ini);
        if (fim == std::string_view::npos) fim = texto.size();
        std::string_view l = texto.substr(ini, fim - ini);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        linhas.emplace_back(l);
        ini = fim + 1;
    }
    return linhas;
}

void TMemIniFile::SetText(std::string_view texto) { SetStrings(LinhasDoTexto(texto)); }

void TMemIniFile::SetStrings(const std::vector<std::string>& linhas) {
    FSecoes.clear();
    // Takes the lines of repeated sections when those are to be ignored; they are parsed as usual
    // and vanish on return.
    Secao descartada;
    Secao* atual = nullptr;
    for (const std::string& bruta : linhas) {
        const std::string l = str::Trim(bruta);
        if (l.empty() || l[0] == ';' || l[0] == '#') continue;
        // A lone "[" fails this test, so the length is at least 2 and size() - 2 cannot wrap.
        if (l.front() == '[' && l.back() == ']') {
            const std::string nome = str::Trim(std::string_view(l).substr(1, l.size() - 2));
            atual = nullptr;
            bool repetida = false;
            for (Secao& s : FSecoes)
                if (str::SameText(s.nome, nome)) {
                    atual = &s;
                    repetida = true;
                }
            // When repeats are not ignored, their lines are added to the section that appeared
            // first.
            if (repetida && FIgnorarRepetidas) atual = &descartada;
            if (!atual) {
                FSecoes.push_back({nome, {}});
                atual = &FSecoes.back();
            }
            continue;
        }
        // Lines ahead of the first section header belong nowhere and are dropped.
        if (!atual) continue;
        // Counted before the '=' test, so a section whose lines hold no key still reports lines in
        // SectionHasLines.
        ++atual->linhas;
        const auto igual = l.find('=');
        if (igual == std::string::npos) continue;
        // Split at the first '=': "url = a=b" gives key "url" and value "a=b". A repeated key is
        // stored again, and ReadString returns the first.
        atual->valores.emplace_back(str::Trim(std::string_view(l).substr(0, igual)),
                                    str::Trim(std::string_view(l).substr(igual + 1)));
    }
}

const TMemIniFile::Secao* TMemIniFile::achar(std::string_view secao) const {
    for (const Secao& s : FSecoes)
        if (str::SameText(s.nome, secao)) return &s;
    return nullptr;
}

bool TMemIniFile::SectionExists(std::string_view secao) const { return achar(secao) != nullptr; }

// True for a key with an empty value too, which ReadString alone cannot tell from a missing key
// when the default is empty.
bool TMemIniFile::ValueExists(std::string_view secao, std::string_view chave) const {
    const Secao* s = achar(secao);
    if (!s) return false;
    for (const auto& [k, v] : s->valores)
        if (str::SameText(k, chave)) return true;
    return false;
}

std::string TMemIniFile::ReadString(std::string_view secao, std::string_view chave,
                                    std::string_view padrao) const {
    if (const Secao* s = achar(secao))
        for (const auto& [k, v] : s->valores)
            if (str::SameText(k, chave)) return v;
    // The default stands in for a missing section or key, not for an empty value.
    return std::string(padrao);
}

std::vector<std::string> TMemIniFile::ReadSection(std::string_view secao) const {
    std::vector<std::string> r;
    if (const Secao* s = achar(secao))
        for (const auto& kv : s->valores) r.push_back(kv.first);
    return r;
}

std::vector<std::string> TMemIniFile::ReadSections() const {
    std::vector<std::string> r;
    for (const Secao& s : FSecoes) r.push_back(s.nome);
    return r;
}

bool TMemIniFile::SectionHasLines(std::string_view secao) const {
    const Secao* s = achar(secao);
    return s && s->linhas > 0;
}

void TMemIniFile::WriteString(std::string_view secao, std::string_view chave, std::string_view valor) {
    // achar is const, but the section found belongs to this object, which is not const here.
    Secao* s = const_cast<Secao*>(achar(secao));
    if (!s) {
        FSecoes.push_back({std::string(secao), {}});
        s = &FSecoes.back();
    }
    for (auto& [k, v] : s->valores)
        if (str::SameText(k, chave)) {
            // Changes the first match, the same one ReadString returns, and keeps its place; the
            // line count grows only for a new key.
            v = valor;
            return;
        }
    s->valores.emplace_back(chave, valor);
    ++s->linhas;
}

std::string TMemIniFile::Text() const {
    std::string r;
    for (const Secao& s : FSecoes) {
        r += "[" + s.nome + "]\r\n";
        for (const auto& [k, v] : s.valores) r += k + "=" + v + "\r\n";
        r += "\r\n";
    }
    return r;
}

}  // namespace zv
