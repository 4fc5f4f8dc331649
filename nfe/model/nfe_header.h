// Header groups of an NF-e/NFC-e document: the infNFe attributes, the
// identification "ide" with its referenced documents, the issuer, the
// separate-issue group, the recipient, the pickup and delivery places and the
// parties authorised to download the XML.
//
// Property names are the layout's tag names (see the notes where they differ).
// Values: std::string (UTF-8), int, double, Currency (four decimals) and
// TDateTime (0 = no date). Initial values are the empty text, 0, the zero date
// and the value given in each declaration.
#pragma once

#include <string>

#include "nfe/model/code_tables.h"
#include "nfe/model/code_tables_payment.h"
#include "nfe/model/code_tables_tax.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/model/nfe_group.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"
#include "platform/core/fiscal_time_zone.h"

namespace zv {

// Attributes of "infNFe".
struct TInfNFe : TNFeGroup<TInfNFe> {
    std::string ID;     // "Id": "NFe" followed by the 44-digit access key
    double Versao = 0;  // "versao": layout version (4.00 for the current layout)
};

// ---- Referenced documents ("NFref") ------------------------------------------

// "refNF": a model 1 or 1A paper note.
struct TRefNF : TNFeGroup<TRefNF> {
    int cUF = 0;
    std::string AAMM;  // year and month
    std::string CNPJ;
    int modelo = 0;  // tag "mod"
    int serie = 0;
    int nNF = 0;
};

// "refNFP": a rural producer's note.
struct TRefNFP : TNFeGroup<TRefNFP> {
    int cUF = 0;
    std::string AAMM;
    std::string CNPJCPF;
    std::string IE;
    std::string modelo;  // tag "mod"; text here, unlike TRefNF.modelo
    int serie = 0;
    int nNF = 0;
};

// "refECF": a fiscal printer receipt.
struct TRefECF : TNFeGroup<TRefECF> {
    TpcnECFModRef modelo = ECFModRefVazio;  // tag "mod"
    std::string nECF;
    std::string nCOO;
};

// One referenced document; only the fields of its kind are filled.
struct TNFrefCollectionItem : TNFeGroup<TNFrefCollectionItem> {
    std::string refNFe;     // access key of an NF-e
    std::string refNFeSig;  // tag "refNFeSig"
    std::string refCTe;     // access key of a CT-e
    TRefNF RefNF;
    TRefNFP RefNFP;
    TRefECF RefECF;
};
using TNFrefCollection = TNFeList<TNFrefCollectionItem>;

// ---- Identification ("ide") --------------------------------------------------

struct TIde : TNFeGroup<TIde> {
    int cUF = 0;  // IBGE code of the issuer's state
    int cNF = 0;  // numeric code of the access key
    std::string natOp;
    TpcnIndicadorPagamento indPag = ipVista;  // layouts before 4.00
    int modelo = 0;                           // tag "mod": 55 NF-e, 65 NFC-e
    int serie = 0;
    int nNF = 0;
    // "dhEmi" and "dhSaiEnt" from 3.00 on ("dEmi", "dSaiEnt", dates, in
    // 2.00); read ones keep the UTC offset they were written with.
    TFiscalDateTime dEmi;
    TFiscalDateTime dSaiEnt;
    TDateTime hSaiEnt = 0;  // "hSaiEnt", layout 2.00 only
    TpcnTipoNFe tpNF = tnEntrada;
    TpcnDestinoOperacao idDest = doInterna;
    int cMunFG = 0;
    TNFrefCollection NFref;
    TpcnTipoImpressao tpImp = tiSemGeracao;
    TpcnTipoEmissao tpEmis = teNormal;
    int cDV = 0;
    TpcnTipoAmbiente tpAmb = taProducao;
    TpcnFinalidadeNFe finNFe = fnNormal;
    TpcnConsumidorFinal indFinal = cfNao;
    TpcnPresencaComprador indPres = pcNao;
    TindIntermed indIntermed = iiSemOperacao;
    TpcnProcessoEmissao procEmi = peAplicativoContribuinte;
    std::string verProc;
    TFiscalDateTime dhCont;
    std::string xJust;
};

// ---- Issuer, separate issue, recipient ---------------------------------------

// Country code and name of Brazil in addresses.
inline constexpr int kCodigoPaisBrasil = 1058;
inline constexpr const char* kNomePaisBrasil = "BRASIL";

// "enderEmit" and "enderDest" (same fields). A new document gives both the
// country 1058 "BRASIL".
struct TEndereco : TNFeGroup<TEndereco> {
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;  // IBGE municipality code
    std::string xMun;
    std::string UF;
    int CEP = 0;  // 8-digit postal code as a number (leading zeros restored when written)
    int cPais = 0;
    std::string xPais;
    std::string fone;
};
using TenderEmit = TEndereco;
using TenderDest = TEndereco;

struct TEmit : TNFeGroup<TEmit> {
    std::string CNPJCPF;  // "CPF" for 1 to 11 digits, "CNPJ" otherwise
    std::string xNome;
    std::string xFant;
    TenderEmit EnderEmit;
    std::string IE;
    std::string IEST;
    std::string IM;
    std::string CNAE;
    TpcnCRT CRT = crtRegimeNormal;
};

// "avulsa": a document issued by the tax office.
struct TAvulsa : TNFeGroup<TAvulsa> {
    std::string CNPJ;
    std::string xOrgao;
    std::string matr;
    std::string xAgente;
    std::string fone;
    std::string UF;
    std::string nDAR;
    TDateTime dEmi = 0;  // date
    Currency vDAR;
    std::string repEmi;
    TDateTime dPag = 0;  // date
};

struct TDest : TNFeGroup<TDest> {
    std::string CNPJCPF;
    std::string idEstrangeiro;
    std::string xNome;
    TenderDest EnderDest;
    TpcnindIEDest indIEDest = inContribuinte;
    std::string IE;
    std::string ISUF;
    std::string IM;
    std::string Email;  // tag "email"
};

// "retirada" (pickup place) and "entrega" (delivery place), same fields.
// Unlike the two addresses above they start with country 0 and no name.
struct TLocalRetiradaEntrega : TNFeGroup<TLocalRetiradaEntrega> {
    std::string CNPJCPF;
    std::string xNome;
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    std::string UF;
    int CEP = 0;
    int cPais = 0;
    std::string xPais;
    std::string fone;
    std::string Email;  // tag "email"
    std::string IE;
};
using TRetirada = TLocalRetiradaEntrega;
using TEntrega = TLocalRetiradaEntrega;

// "autXML": a party authorised to download the XML.
struct TautXMLCollectionItem : TNFeGroup<TautXMLCollectionItem> {
    std::string CNPJCPF;
};
using TautXMLCollection = TNFeList<TautXMLCollectionItem>;

}  // namespace zv
