// The NF-e reader on arbitrary bytes: a reading either succeeds or raises one
// of the system's errors, never reads past its text and always ends. The
// resumable readings (items cut out of the text, repeated groups) must give
// exactly what the plain readings that search from the start give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "nfe/model/leitor.h"
#include "nfe/model/nfe_reader.h"
#include "platform/core/exceptions.h"
#include "tests/nfe/model/leitura_ingenua.h"

using namespace zv;

namespace {

void compararItens(std::string_view texto) {
    TCorteItens corte(texto);
    std::string E;
    for (const std::string& esperado : ingenuo::Itens(texto)) {
        if (!corte.Proximo(E) || E != esperado) std::abort();
    }
    if (corte.Proximo(E)) std::abort();
}

void compararGrupos(std::string_view texto, std::string_view tag) {
    TBuscaGrupos busca(texto, tag);
    for (int k = 1; k <= 12; ++k) {
        if (busca.Proximo() != ingenuo::Extrai(texto, tag, {}, k)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string texto(reinterpret_cast<const char*>(data), size);

    // What TNFe::SetXMLString does, with the reader's text checked after.
    TNFe nfe;
    TNFeR leitor(nfe);
    const std::string interno = TextoParaLeitura(texto);
    leitor.Leitor.Arquivo = interno;
    try {
        leitor.LerXml();
        // The whole text is back once the items are read.
        if (leitor.Leitor.Arquivo != interno) std::abort();
    } catch (const EZvException&) {
    }

    // The plain readings search from the start for every group: compare on
    // a slice, so each run stays short.
    const std::string_view amostra = std::string_view(texto).substr(0, 3000);
    compararItens(amostra);
    for (std::string_view tag : {"det", "dup", "NFref", "a"}) compararGrupos(amostra, tag);
    return 0;
}
