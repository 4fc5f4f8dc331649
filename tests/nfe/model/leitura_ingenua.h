// Reference readings done the plain way, each search from the start of the
// text: the item-th group of a tag and the cutting out of the items of a
// document. The resumable readings must give exactly what these give; the
// tests and the fuzz target compare the two.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/text_utils.h"

namespace zv::ingenuo {

// The item-th group of TagInicio (closed by TagFim, empty: the same name)
// in T: skip item - 1 closing tags, cut one character past the next closing
// tag, take the first opening tag inside the cut through its closing tag.
inline std::string Extrai(std::string_view T, std::string_view TagInicio, std::string_view TagFim, int item) {
    using str::Pos;
    const std::string inicio = str::Trim(TagInicio);
    std::string fim = str::Trim(TagFim);
    if (fim.empty()) fim = inicio;
    const int L = static_cast<int>(fim.size());
    const std::string fecha = "</" + fim + ">";
    const std::string fechaPrefixo = "</" + fim + ":";
    for (int i = 1; i < item; ++i) {
        const int p = Pos(fecha, T);
        const auto corte = static_cast<std::size_t>(p + L + 2);
        T = corte >= T.size() ? std::string_view() : T.substr(corte);
    }
    auto fechamento = [&](std::string_view t) {
        const int p = Pos(fecha, t);
        return p > 0 ? p : Pos(fechaPrefixo, t);
    };
    T = T.substr(0, std::min(T.size(), static_cast<std::size_t>(fechamento(T) + L + 3)));
    int q = Pos("<" + inicio + ">", T);
    if (q == 0) q = Pos("<" + inicio + " ", T);
    if (q == 0) q = Pos("<" + inicio + ":", T);
    if (q == 0) return {};
    T = T.substr(static_cast<std::size_t>(q - 1));
    const int p = fechamento(T);
    return str::TrimRight(str::Copy(T, 1, p + L + 2));
}

// Every group of a tag, item 1, 2, 3 ... until one comes back empty (at most
// `limite`).
inline std::vector<std::string> Grupos(std::string_view T, std::string_view TagInicio,
                                       std::string_view TagFim = {}, int limite = 100000) {
    std::vector<std::string> out;
    for (int k = 1; k <= limite; ++k) {
        std::string g = Extrai(T, TagInicio, TagFim, k);
        if (g.empty()) break;
        out.push_back(std::move(g));
    }
    return out;
}

// The item elements of a document as the plain reading cuts them: the text
// from the first "<det nItem=" up to "<total" without CR LF pairs; each time
// the first element "<det nItem=" ... "</det>" is taken and its first
// occurrence removed from the text.
inline std::vector<std::string> Itens(std::string_view S) {
    using str::Pos;
    const int pt = Pos("<total", S);
    const int pd = Pos("<det nItem=", S);
    std::string D = str::StringReplace(str::Copy(S, pd, pt - pd), "\r\n", "");
    auto cortar = [&D] {
        return str::Copy(D, Pos("<det nItem=", D), Pos("</det>", D) - Pos("<det nItem=", D) + 6);
    };
    std::vector<std::string> out;
    std::string E = cortar();
    while (Pos("<det nItem=", E) > 0) {
        out.push_back(E);
        const int p = Pos(E, D);
        str::Delete(D, p, static_cast<int>(E.size()));
        E = cortar();
    }
    return out;
}

// The raw content of the field TAG of a group, each search from the start of
// the group in upper case: the first "<TAG>" and the first "</TAG>"; the
// content after the opening (or, without one, after the last ">" before the
// closing) up to the closing, trimmed; empty when the closing comes first.
inline std::string Campo(std::string_view grupo, std::string_view TAG) {
    using str::Pos;
    const std::string tag = str::UpperCase(str::Trim(TAG));
    const std::string U = str::UpperCase(grupo);
    const int a = Pos("<" + tag + ">", U);
    const int b = Pos("</" + tag + ">", U);
    if (b < a) return {};
    int inicio = 0;
    if (a > 0)
        inicio = a + static_cast<int>(tag.size()) + 2;
    else if (b > 0)
        inicio = str::LastPos(">", grupo.substr(0, static_cast<std::size_t>(b))) + 1;
    return inicio > 0 ? str::Trim(str::Copy(grupo, inicio, b - inicio)) : std::string();
}

}  // namespace zv::ingenuo
