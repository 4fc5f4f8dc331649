// The NF-e TXT reader on arbitrary text: a reading either succeeds, answers
// false or raises one of the system's errors, and always ends. A reading that
// succeeds gives one item per H record of the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nfe/model/nfe_document.h"
#include "nfe/print/nfe_txt_reader.h"
#include "platform/core/exceptions.h"
#include "platform/core/text_utils.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string texto(reinterpret_cast<const char*>(data), size);
    TNFe doc;
    TNFeRTXT leitor(doc);
    leitor.CarregarTexto(texto);
    int registrosH = 0;
    for (std::size_t i = 1; i < leitor.ConteudoArquivo.size(); ++i) {
        const std::string& linha = leitor.ConteudoArquivo[i];
        if (str::UpperCase(linha.substr(0, linha.find('|'))) == "H") ++registrosH;
    }
    try {
        if (leitor.LerTxt() && doc.Det.Count() != registrosH) std::abort();
    } catch (const EZvException&) {
    }
    return 0;
}
