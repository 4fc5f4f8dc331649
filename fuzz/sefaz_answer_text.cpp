// The NFC-e console's reading of an authority's answer as text (its
// signatures taken out, its elements laid out one a line), on arbitrary
// answers: each returns, within the run's time and memory, a text no
// larger than a bounded multiple of the answer.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "nfce/nfce_respostas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString sem = zv::semAssinaturas(texto);
    if (sem.size() > texto.size()) std::abort();
    const QString indentado = zv::xmlIndentado(texto);
    // Each token on its own line, indented by its depth (at most 100 levels).
    if (indentado.size() > 300 * (texto.size() + 64)) std::abort();
    return 0;
}
