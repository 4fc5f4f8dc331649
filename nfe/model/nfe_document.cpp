/*
 * Gives a new document its few non-empty starting values and copies one document into another by
 * delegating to the Assign of each group.
 */
#include "nfe/model/nfe_document.h"

namespace zv {

TNFe::TNFe() {
    infNFe.Versao = 0;
    Emit.EnderEmit.xPais = kNomePaisBrasil;
    Emit.EnderEmit.cPais = kCodigoPaisBrasil;
    Dest.EnderDest.xPais = kNomePaisBrasil;
    Dest.EnderDest.cPais = kCodigoPaisBrasil;
}

TNFe::~TNFe() = default;

void TNFe::Assign(const TNFe& Source) {
    // Assigning a document to itself leaves it untouched.
    if (&Source == this) return;
    // Copying is written out by hand: a group added to TNFe needs its own line here, otherwise the
    // target keeps its old content.
    infNFe.Assign(Source.infNFe);
    Ide.Assign(Source.Ide);
    Emit.Assign(Source.Emit);
    Avulsa.Assign(Source.Avulsa);
    Dest.Assign(Source.Dest);
    Retirada.Assign(Source.Retirada);
    Entrega.Assign(Source.Entrega);
    autXML.Assign(Source.autXML);
    Det.Assign(Source.Det);
    Total.Assign(Source.Total);
    Transp.Assign(Source.Transp);
    Cobr.Assign(Source.Cobr);
    pag.Assign(Source.pag);
    infIntermed.Assign(Source.infIntermed);
    InfAdic.Assign(Source.InfAdic);
    exporta.Assign(Source.exporta);
    compra.Assign(Source.compra);
    cana.Assign(Source.cana);
    infNFeSupl.Assign(Source.infNFeSupl);
    signature.Assign(Source.signature);
    procNFe.Assign(Source.procNFe);
    infRespTec.Assign(Source.infRespTec);
}

}  // namespace zv
