/*
 * Turns the public fields of three request objects into SEFAZ request XML. The status query joins
 * its text straight into the caller's string, while the two consults open a root group, write
 * their fields and close it in the object's own Gerador, whose alert list then decides the result.
 * Callers set the fields first.
 */
#include "nfe/transport/sefaz_pedidos.h"

#include "nfe/model/dfe_types.h"

namespace zv {

TConsStatServ::TConsStatServ(std::string AVersao, bool AGerarcUF, std::string AtagGrupoMsg,
                             std::string ANameSpace)
    : FVersao(std::move(AVersao)),
      FGerarcUF(AGerarcUF),
      FtagGrupoMsg(std::move(AtagGrupoMsg)),
      FNameSpace(std::move(ANameSpace)) {}

bool TConsStatServ::GerarXML(std::string& AXML) const {
    AXML = "<consStatServ" + FtagGrupoMsg + " " + FNameSpace + " versao=\"" + FVersao + "\">" + "<tpAmb>" +
           TipoAmbienteToCodigo(tpAmb) + "</tpAmb>";
    // cUF is written unpadded between tpAmb and xServ; left at its default it goes out as
    // <cUF>0</cUF>.
    if (FGerarcUF) AXML += "<cUF>" + std::to_string(cUF) + "</cUF>";
    AXML += "<xServ>STATUS</xServ></consStatServ" + FtagGrupoMsg + ">";
    return true;
}

bool TConsSitNFe::GerarXML() {
    TGerador& g = Gerador;
    g.ArquivoFormatoXML.clear();
    g.wGrupo("consSitNFe xmlns=\"" + std::string(kNsNFe) + "\" versao=\"" + Versao + "\"");
    g.wCampo(tcStr, "EP03", "tpAmb", 1, 1, 1, TipoAmbienteToCodigo(tpAmb), "Identificação do Ambiente");
    g.wCampo(tcStr, "EP04", "xServ", 9, 9, 1, "CONSULTAR");
    g.wCampo(tcEsp, "EP05", "chNFe", 44, 44, 1, chNFe, "Chave da NFe");
    g.wGrupo("/consSitNFe");
    return g.ListaDeAlertas.empty();
}

TConsReciDFe::TConsReciDFe(std::string AVersao, std::string AtagGrupoMsg, std::string ANameSpace)
    : FVersao(std::move(AVersao)), FtagGrupoMsg(std::move(AtagGrupoMsg)), FNameSpace(std::move(ANameSpace)) {}

bool TConsReciDFe::GerarXML() {
    TGerador& g = Gerador;
    g.ArquivoFormatoXML.clear();
    // With the tag "NFe" the root becomes consReciNFe. The closing call must repeat the same name
    // after its slash, or the two tags would differ.
    g.wGrupo("consReci" + FtagGrupoMsg + " " + FNameSpace + " versao=\"" + FVersao + "\"");
    g.wCampo(tcStr, "BP03", "tpAmb", 1, 1, 1, TipoAmbienteToCodigo(tpAmb), "Identificação do Ambiente");
    g.wCampo(tcEsp, "BP04", "nRec", 15, 15, 1, nRec, "Numero do recibo");
    g.wGrupo("/consReci" + FtagGrupoMsg);
    return g.ListaDeAlertas.empty();
}

}  // namespace zv
