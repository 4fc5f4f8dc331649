// The NF-e (model 55) / NFC-e (model 65) document in memory.
//
// One member per XML group of the published layout, named like the group;
// inside each group one member per element, named like the element. Every
// group and list exists for the whole life of the document: callers fill them
// in place (doc.Ide.nNF = 1; doc.Det.New().Prod.xProd = "X") and never free
// them. The model holds data only: it does not validate, format, compute or
// convert.
//
// Include this header for the whole model; nfe_header.h, nfe_items.h,
// nfe_taxes.h and nfe_totals.h hold the groups, signature.h and proc_nfe.h
// the signature block and the authorisation protocol.
#pragma once

#include <string>

#include "nfe/model/nfe_group.h"
#include "nfe/model/nfe_header.h"
#include "nfe/model/nfe_items.h"
#include "nfe/model/nfe_taxes.h"
#include "nfe/model/nfe_totals.h"
#include "nfe/model/proc_nfe.h"
#include "nfe/model/signature.h"

namespace zv {

class TNFe {
public:
    // A new empty document: every group and list created, the issuer's and
    // the recipient's address in country 1058 "BRASIL", infNFe.Versao 0.
    TNFe();
    ~TNFe();

    TNFe(const TNFe&) = delete;
    TNFe& operator=(const TNFe&) = delete;

    // Makes this document a deep copy of Source, group by group in the order
    // of the members below; the signature's and the protocol's generators are
    // not copied.
    void Assign(const TNFe& Source);

    // Reads the document from its XML (TNFeR): the whole text, as UTF-8 (bytes
    // that are not valid UTF-8 are taken as Windows-1252). Errors of the
    // reader reach the caller; the document then holds what was read before
    // the error. Reading does not reset the document: read into a new one.
    void SetXMLString(const std::string& AValue);

    TInfNFe infNFe;            // attributes of "infNFe"
    TIde Ide;                  // "ide"
    TEmit Emit;                // "emit"
    TAvulsa Avulsa;            // "avulsa"
    TDest Dest;                // "dest"
    TRetirada Retirada;        // "retirada"
    TEntrega Entrega;          // "entrega"
    TautXMLCollection autXML;  // "autXML", repeated
    TDetCollection Det;        // "det", repeated
    TTotal Total;              // "total"
    TTransp Transp;            // "transp"
    TCobr Cobr;                // "cobr"
    TpagCollection pag;        // "pag" with its "detPag" lines
    TinfIntermed infIntermed;  // "infIntermed"
    TInfAdic InfAdic;          // "infAdic"
    TExporta exporta;          // "exporta"
    TCompra compra;            // "compra"
    TCana cana;                // "cana"
    TinfNFeSupl infNFeSupl;    // "infNFeSupl"
    TSignature signature;      // "Signature"
    TProcNFe procNFe;          // "protNFe" of the authorised document
    TinfRespTec infRespTec;    // "infRespTec"
};

}  // namespace zv
