// The SEFAZ authorisation protocol of a document ("protNFe") and the builder
// of the distribution file "nfeProc", which joins the signed NF-e with its
// protocol.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "nfe/model/code_tables.h"
#include "nfe/model/gerador.h"
#include "platform/core/date_time.h"
#include "platform/core/fiscal_time_zone.h"

namespace zv {

class TProcNFe {
public:
    // The UTC offset text ("-03:00") of a state (UF letters) at a wall-clock
    // moment. Empty: the process-wide fiscal time zone.
    using TFusoHorarioUF = std::function<std::string(std::string_view uf, TDateTime momento)>;

    TProcNFe() = default;
    // A copy holds every property but the generator, which is its own (as
    // Assign does).
    TProcNFe(const TProcNFe& other) { Assign(other); }
    TProcNFe& operator=(const TProcNFe& other) {
        Assign(other);
        return *this;
    }

    TGerador Gerador;  // its own generator

    std::string PathNFe;             // file of the signed NF-e (file mode)
    std::string PathRetConsReciNFe;  // file of a receipt-consult answer
    std::string PathRetConsSitNFe;   // file of a protocol-consult answer
    TpcnTipoAmbiente tpAmb = taProducao;
    std::string verAplic;  // first two letters: the authoriser's state, or "SV"
    std::string chNFe;
    // The "Id" of "infProt" as received ("ID" and the protocol number, as a
    // rule); empty: "ID" followed by nProt is written.
    std::string Id;
    // "dhRecbto" with the offset the authority wrote: written back as received.
    TFiscalDateTime dhRecbto;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    std::string Versao;  // "versao" of protNFe and nfeProc, e.g. "4.00"
    int cMsg = 0;
    std::string xMsg;
    std::string XML_NFe;   // the signed NF-e XML
    std::string XML_prot;  // the "protNFe" XML

    TFusoHorarioUF FusoHorarioUF;  // not copied by Assign

    // Copies every property but the generator (and the time-zone seam).
    void Assign(const TProcNFe& Source);

    // Builds "nfeProc" into Gerador.ArquivoFormatoXML. With XML_NFe and
    // XML_prot both empty the NF-e and the protocol are taken from the files
    // named by the paths. True when the text was written and no alert was
    // recorded; when nothing is written the text is emptied, an alert
    // explains why and the result is false.
    bool GerarXML();

private:
    std::string protocoloDasPropriedades() const;
};

}  // namespace zv
