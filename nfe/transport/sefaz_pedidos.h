// The request messages of the SEFAZ services that carry one (the body of the
// SOAP call): the service status query, the protocol consult and the receipt
// consult. None writes an XML declaration; each root element carries the
// NF-e namespace and the attribute versao.
//
// The status query is assembled as plain text, its values sent unchanged.
// The consults are written through the generator (TGerador): each breach of a
// field's kind, length or presence is one alert in Gerador.ListaDeAlertas,
// the text is produced anyway and GerarXML is false. Generating again
// empties the text but not the alert list.
#pragma once

#include <string>

#include "nfe/model/code_tables.h"
#include "nfe/model/gerador.h"

namespace zv {

class TConsStatServ {
public:
    // AVersao: "4.00"; AGerarcUF: write cUF; AtagGrupoMsg: appended to the
    // element's name; ANameSpace: the whole namespace attribute text
    // (xmlns="...").
    TConsStatServ(std::string AVersao, bool AGerarcUF, std::string AtagGrupoMsg, std::string ANameSpace);

    TpcnTipoAmbiente tpAmb = taProducao;
    int cUF = 0;

    // The request text into AXML; true.
    bool GerarXML(std::string& AXML) const;

private:
    std::string FVersao;
    bool FGerarcUF;
    std::string FtagGrupoMsg;
    std::string FNameSpace;
};

class TConsSitNFe {
public:
    TGerador Gerador;
    TpcnTipoAmbiente tpAmb = taProducao;
    std::string chNFe;
    std::string Versao;

    // Into Gerador.ArquivoFormatoXML; true when no alert was raised.
    bool GerarXML();
};

class TConsReciDFe {
public:
    TConsReciDFe(std::string AVersao, std::string AtagGrupoMsg, std::string ANameSpace);

    TGerador Gerador;
    TpcnTipoAmbiente tpAmb = taProducao;
    std::string nRec;

    // Into Gerador.ArquivoFormatoXML; true when no alert was raised.
    bool GerarXML();

private:
    std::string FVersao;
    std::string FtagGrupoMsg;
    std::string FNameSpace;
};

}  // namespace zv
