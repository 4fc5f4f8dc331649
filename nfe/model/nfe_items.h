// Items of an NF-e/NFC-e document: the repeated group "det" with its product
// "prod" (import declarations, export details, batches, vehicle, medicine,
// weapon, fuel, presumed credit), its taxes, the returned-goods tax and the
// item's observation fields.
//
// The order of TDetCollection is the order of the items in the XML and on the
// printed receipt; Prod.nItem holds each item's number (from 1).
#pragma once

#include <string>

#include "nfe/model/code_tables_payment.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/model/nfe_group.h"
#include "nfe/model/nfe_taxes.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"

namespace zv {

// ---- Lists of the product ----------------------------------------------------

struct TNVECollectionItem : TNFeGroup<TNVECollectionItem> {
    std::string NVE;
};
using TNVECollection = TNFeList<TNVECollectionItem>;

// "adi": one addition of an import declaration.
struct TAdiCollectionItem : TNFeGroup<TAdiCollectionItem> {
    int nAdicao = 0;
    int nSeqAdi = 0;  // tag "nSeqAdic"
    std::string cFabricante;
    Currency vDescDI;
    std::string nDraw;
};
using TAdiCollection = TNFeList<TAdiCollectionItem>;

// "DI": an import declaration.
struct TDICollectionItem : TNFeGroup<TDICollectionItem> {
    std::string nDi;    // tag "nDI"
    TDateTime dDi = 0;  // tag "dDI", date
    std::string xLocDesemb;
    std::string UFDesemb;
    TDateTime dDesemb = 0;  // date
    TpcnTipoViaTransp tpViaTransp = tvMaritima;
    Currency vAFRMM;
    TpcnTipoIntermedio tpIntermedio = tiContaPropria;
    std::string CNPJ;
    std::string UFTerceiro;
    std::string cExportador;
    TAdiCollection adi;
};
using TDICollection = TNFeList<TDICollectionItem>;

// "detExport", with the fields of its inner group "exportInd".
struct TdetExportCollectionItem : TNFeGroup<TdetExportCollectionItem> {
    std::string nDraw;
    std::string nRE;
    std::string chNFe;
    Currency qExport;
};
using TdetExportCollection = TNFeList<TdetExportCollectionItem>;

// "rastro": batch tracking.
struct TRastroCollectionItem : TNFeGroup<TRastroCollectionItem> {
    std::string nLote;
    Currency qLote;
    TDateTime dFab = 0;  // date
    TDateTime dVal = 0;  // date
    std::string cAgreg;
};
using TRastroCollection = TNFeList<TRastroCollectionItem>;

// "med": medicine. cProdANVISA and xMotivoIsencao are tags from layout 4.00
// on; the batch fields belong to this group only before 4.00.
struct TmedCollectionItem : TNFeGroup<TmedCollectionItem> {
    std::string cProdANVISA;
    std::string xMotivoIsencao;
    std::string nLote;
    Currency qLote;
    TDateTime dFab = 0;
    TDateTime dVal = 0;
    Currency vPMC;
};
using TmedCollection = TNFeList<TmedCollectionItem>;

// "arma": weapon.
struct TarmaCollectionItem : TNFeGroup<TarmaCollectionItem> {
    TpcnTipoArma tpArma = taUsoPermitido;
    std::string nSerie;
    std::string nCano;
    std::string descr;
};
using TarmaCollection = TNFeList<TarmaCollectionItem>;

// "gCred": presumed credit.
struct TCredPresumidoCollectionItem : TNFeGroup<TCredPresumidoCollectionItem> {
    std::string cCredPresumido;
    double pCredPresumido = 0;
    double vCredPresumido = 0;
};
using TCredPresumidoCollection = TNFeList<TCredPresumidoCollectionItem>;

// ---- Vehicle ("veicProd") ------------------------------------------------------

// The layout's numeric fields pot, Cilin, pesoL, pesoB, CMT and dist are held
// as text and travel unchanged.
struct TveicProd : TNFeGroup<TveicProd> {
    TpcnTipoOperacao tpOP = toVendaConcessionaria;  // tag "tpOp"
    std::string chassi;
    std::string cCor;
    std::string xCor;
    std::string pot;
    std::string Cilin;  // tag "cilin"
    std::string pesoL;
    std::string pesoB;
    std::string nSerie;
    std::string tpComb;
    std::string nMotor;
    std::string CMT;
    std::string dist;
    int anoMod = 0;
    int anoFab = 0;
    std::string tpPint;
    int tpVeic = 0;
    int espVeic = 0;
    std::string VIN;
    TpcnCondicaoVeiculo condVeic = cvAcabado;
    std::string cMod;
    std::string cCorDENATRAN;
    int lota = 0;
    int tpRest = 0;

    // Description of the fuel code tpComb: "01 - ALCOOL" ... "18 -
    // GASOLINA/ELETRICO" for the codes 1 to 18 (written with or without
    // leading zeros), tpComb itself for any other text. Computed; no tag.
    std::string CombDescricao() const;
};

// ---- Fuel ("comb") -------------------------------------------------------------

struct TCIDE : TNFeGroup<TCIDE> {
    Currency qBCProd, vAliqProd, vCIDE;
};

// "ICMSComb".
struct TICMSComb : TNFeGroup<TICMSComb> {
    Currency vBCICMS, vICMS, vBCICMSST, vICMSST;
};

struct TICMSInter : TNFeGroup<TICMSInter> {
    Currency vBCICMSSTDest, vICMSSTDest;
};

struct TICMSCons : TNFeGroup<TICMSCons> {
    Currency vBCICMSSTCons, vICMSSTCons;
    std::string UFcons;  // tag "UFCons"
};

// "encerrante": the pump meter readings.
struct Tencerrante : TNFeGroup<Tencerrante> {
    int nBico = 0;
    int nBomba = 0;
    int nTanque = 0;
    Currency vEncIni, vEncFin;
};

// "origComb": origin of the fuel.
struct TorigCombCollectionItem : TNFeGroup<TorigCombCollectionItem> {
    TindImport indImport = iiNacional;
    int cUFOrig = 0;
    Currency pOrig;
};
using TorigCombCollection = TNFeList<TorigCombCollectionItem>;

struct TComb : TNFeGroup<TComb> {
    int cProdANP = 0;
    Currency pMixGN;
    std::string descANP;
    Currency pGLP, pGNn, pGNi, vPart;
    std::string CODIF;
    Currency qTemp;
    std::string UFcons;  // tag "UFCons"
    TCIDE CIDE;
    TICMSComb ICMS;
    TICMSInter ICMSInter;
    TICMSCons ICMSCons;
    Tencerrante encerrante;
    Currency pBio;
    TorigCombCollection origComb;
};

// ---- Product ("prod") ----------------------------------------------------------

// A property without a note carries the layout tag of its own name. The unit
// prices are double because the layout allows up to ten decimals.
struct TProd : TNFeGroup<TProd> {
    std::string cProd;
    int nItem = 0;  // the "nItem" attribute of the item's "det" element
    std::string cEAN;
    std::string cBarra;
    std::string xProd;
    std::string NCM;
    TNVECollection NVE;
    std::string EXTIPI;
    std::string CFOP;
    std::string uCom;
    Currency qCom;
    double vUnCom = 0;
    Currency vProd;
    std::string cEANTrib;
    std::string cBarraTrib;
    std::string uTrib;
    Currency qTrib;
    double vUnTrib = 0;
    Currency vFrete, vSeg, vDesc, vOutro;
    TpcnIndicadorTotal IndTot = itSomaTotalNFe;  // tag "indTot"
    TDICollection DI;
    std::string xPed;
    std::string nItemPed;
    TdetExportCollection detExport;
    TRastroCollection rastro;
    TveicProd veicProd;
    TmedCollection med;
    TarmaCollection arma;
    TComb comb;
    std::string nRECOPI;
    std::string nFCI;
    std::string CEST;
    TpcnIndEscala indEscala = ieNenhum;
    std::string CNPJFab;
    std::string cBenef;
    TCredPresumidoCollection CredPresumido;  // "gCred", repeated
};

// ---- Item ("det") --------------------------------------------------------------

// "obsCont" / "obsFisco": an observation field (item or document).
struct TobsItem : TNFeGroup<TobsItem> {
    std::string xCampo;  // the "xCampo" attribute
    std::string xTexto;
};

struct TDetCollectionItem : TNFeGroup<TDetCollectionItem> {
    TProd Prod;
    TImposto Imposto;
    Currency pDevol;     // "impostoDevol"
    Currency vIPIDevol;  // "vIPIDevol" of "impostoDevol"/"IPI"
    std::string infAdProd;
    TobsItem obsCont;   // "obsItem"/"obsCont"
    TobsItem obsFisco;  // "obsItem"/"obsFisco"
};
using TDetCollection = TNFeList<TDetCollectionItem>;

}  // namespace zv
