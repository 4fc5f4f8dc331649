// The SEFAZ answer readers on arbitrary answers: each reader takes the text
// and must return (true or false) without reading past a text, without
// raising, and within the run's memory and time limits (an answer whose
// entities would expand is refused).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nfe/transport/evento_nfe.h"
#include "nfe/transport/sefaz_respostas.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string texto(reinterpret_cast<const char*>(data) + 1, size - 1);
    bool leu = false;
    switch (data[0] % 5) {
        case 0: {
            TretEnvNFe r;
            r.Leitor.Arquivo = texto;
            leu = r.LerXml();
            break;
        }
        case 1: {
            TRetConsReciDFe r("NFe");
            r.Leitor.Arquivo = texto;
            leu = r.LerXML();
            for (int i = 0; i < r.ProtDFe.Count(); ++i)
                if (r.ProtDFe[i].XMLprotDFe.size() > texto.size()) std::abort();
            break;
        }
        case 2: {
            TRetConsSitNFe r;
            r.Leitor.Arquivo = texto;
            leu = r.LerXml();
            if (r.XMLprotNFe.size() > texto.size()) std::abort();
            break;
        }
        case 3: {
            TRetConsStatServ r("NFe");
            r.XmlRetorno = texto;
            leu = r.LerXml();
            break;
        }
        default: {
            TRetEventoNFe r;
            r.Leitor.Arquivo = texto;
            leu = r.LerXml();
            break;
        }
    }
    (void)leu;
    return 0;
}
