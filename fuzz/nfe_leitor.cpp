// The tag reader on arbitrary documents: extraction at every level, fields of
// every type, attributes, entity decoding and the decimal rule. Errors the
// reader is allowed to raise (bad dates, unknown types) are caught; anything
// else, a read past a text or a group that is not a piece of its parent, is a
// failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "nfe/model/code_tables.h"
#include "nfe/model/decimal_text.h"
#include "nfe/model/leitor.h"
#include "platform/core/exceptions.h"
#include "tests/nfe/model/leitura_ingenua.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int item = data[0] % 4;
    const int nivelMax = 1 + data[1] % 10;
    // "tag\nclosing tag\ndocument": the first two lines name what is read.
    std::string_view in(reinterpret_cast<const char*>(data) + 2, size - 2);
    auto linha = [&in]() {
        const auto fim = in.find('\n');
        const std::string_view l = in.substr(0, fim);
        in = fim == std::string_view::npos ? std::string_view() : in.substr(fim + 1);
        return std::string(l.substr(0, 64));
    };
    const std::string tag = linha();
    const std::string tagFim = linha();

    TLeitor l;
    l.Arquivo = std::string(in);
    for (int nivel = 1; nivel <= nivelMax; ++nivel) {
        const std::string g = l.rExtrai(nivel, tag, tagFim, item);
        if (!g.empty() && l.FNivel[static_cast<std::size_t>(nivel - 1)].find(g) == std::string::npos)
            std::abort();
        if (g != l.Grupo) std::abort();
    }
    for (const std::string& grupo : {l.Grupo, l.Arquivo}) {
        l.Grupo = grupo;
        for (int t = 0; t < kEnumCount<TpcnTipoCampo>; ++t) {
            try {
                const TLeitorValor v = l.rCampo(static_cast<TpcnTipoCampo>(t), tag);
                if (v.tipo() == TLeitorValor::Tipo::Texto && v.AsString().size() > grupo.size() * 4 + 4)
                    std::abort();
                v.AsInt64();
                v.AsInteger();
                v.AsFloat();
                v.AsCurrency();
                v.AsDateTime();
            } catch (const EZvException&) {
            }
        }
        // Read often enough to come from the group's table of tags: the same
        // content as the search from the start of the group.
        for (const std::string& nome : {tag, tagFim})
            for (int vez = 0; vez < 4; ++vez)
                if (l.rCampo(tcEsp, nome).AsString() != ingenuo::Campo(grupo, nome)) std::abort();
        l.rCampoCNPJCPF();
        l.rAtributo(tag, tagFim);
        l.rAtributo(tag + "=", "");
    }
    const int p = TLeitor::PosLast(tag, l.Arquivo);
    if (p < 0 || p > static_cast<int>(l.Arquivo.size())) std::abort();

    DecodificarTextoXML(in);
    if (const auto d = TDecimalTexto::Parse(tag)) {
        d->Format(item * 3);
        d->ToCurrency();
        d->ToDouble();
        d->ToInt64();
        if (!TDecimalTexto::Parse(d->ToPlainString())) std::abort();
    }
    return 0;
}
