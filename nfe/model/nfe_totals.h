// Groups after the items of an NF-e/NFC-e document: totals, transport,
// billing, payments, the intermediary, additional information, export,
// purchase, sugar cane, the technical responsible party and the NFC-e
// supplement. The totals are not computed here; the document's producers fill
// them.
#pragma once

#include <optional>
#include <string>

#include "nfe/model/code_tables.h"
#include "nfe/model/code_tables_payment.h"
#include "nfe/model/code_tables_tax.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/model/nfe_group.h"
#include "nfe/model/nfe_items.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"

namespace zv {

// ---- Totals ("total") ----------------------------------------------------------

struct TICMSTot : TNFeGroup<TICMSTot> {
    Currency vBC, vICMS, vICMSDeson, vFCPUFDest, vICMSUFDest, vICMSUFRemet, vFCP, vBCST, vST, vFCPST,
        vFCPSTRet, vProd, vFrete, vSeg, vDesc, vII, vIPI, vIPIDevol, vPIS, vCOFINS, vOutro, vNF, vTotTrib,
        vICMSMono, vICMSMonoReten, vICMSMonoRet, qBCMono, qBCMonoReten, qBCMonoRet;
};

// Services.
struct TISSQNtot : TNFeGroup<TISSQNtot> {
    Currency vServ, vBC, vISS, vPIS, vCOFINS;
    TDateTime dCompet = 0;  // date
    Currency vDeducao, vOutro, vDescIncond, vDescCond, vISSRet;
    TpcnRegTribISSQN cRegTrib = RTISSMicroempresaMunicipal;
};

// Withheld taxes.
struct TretTrib : TNFeGroup<TretTrib> {
    Currency vRetPIS, vRetCOFINS, vRetCSLL, vBCIRRF, vIRRF, vBCRetPrev, vRetPrev;
};

struct TTotal : TNFeGroup<TTotal> {
    TICMSTot ICMSTot;
    TISSQNtot ISSQNtot;
    TretTrib retTrib;
};

// ---- Transport ("transp") -------------------------------------------------------

// "transporta": the carrier.
struct TTransporta : TNFeGroup<TTransporta> {
    std::string CNPJCPF;
    std::string xNome;
    std::string IE;
    std::string xEnder;
    std::string xMun;
    std::string UF;
};

// "retTransp": ICMS withheld on the transport service.
struct TretTransp : TNFeGroup<TretTransp> {
    Currency vServ, vBCRet, pICMSRet, vICMSRet;
    std::string CFOP;
    int cMunFG = 0;
};

// "veicTransp" and the items of "reboque" (same fields).
struct TVeiculoTransporte : TNFeGroup<TVeiculoTransporte> {
    std::string placa;
    std::string UF;
    std::string RNTC;
};
using TveicTransp = TVeiculoTransporte;
using TreboqueCollectionItem = TVeiculoTransporte;
using TreboqueCollection = TNFeList<TreboqueCollectionItem>;

struct TLacresCollectionItem : TNFeGroup<TLacresCollectionItem> {
    std::string nLacre;
};
using TLacresCollection = TNFeList<TLacresCollectionItem>;

// "vol": one kind of volume, with its seals.
struct TVolCollectionItem : TNFeGroup<TVolCollectionItem> {
    int qVol = 0;
    std::string esp;
    std::string marca;
    std::string nVol;
    Currency pesoL, pesoB;
    TLacresCollection Lacres;
};
using TVolCollection = TNFeList<TVolCollectionItem>;

struct TTransp : TNFeGroup<TTransp> {
    TpcnModalidadeFrete modFrete = mfContaEmitente;
    TTransporta Transporta;
    TretTransp retTransp;
    TveicTransp veicTransp;
    TVolCollection Vol;
    TreboqueCollection Reboque;
    std::string vagao;
    std::string balsa;
};

// ---- Billing ("cobr") ---------------------------------------------------------------

struct TFat : TNFeGroup<TFat> {
    std::string nFat;
    Currency vOrig, vDesc, vLiq;
    // Which elements a group read from a document's XML held: it is written
    // back with exactly those, so a valid document stays valid (no empty
    // nFat, no vDesc it never had). Absent for a group built here, which the
    // writer's CamposFatObrigatorios option governs.
    struct Elementos {
        bool nFat = false, vOrig = false, vDesc = false, vLiq = false;
        bool operator==(const Elementos&) const = default;
    };
    std::optional<Elementos> lidos;
};

struct TDupCollectionItem : TNFeGroup<TDupCollectionItem> {
    std::string nDup;
    TDateTime dVenc = 0;  // date
    Currency vDup;
};
using TDupCollection = TNFeList<TDupCollectionItem>;

struct TCobr : TNFeGroup<TCobr> {
    TFat Fat;
    TDupCollection Dup;
};

// ---- Payments ("pag") ---------------------------------------------------------------

// One "detPag" line of layout 4.00 (one "pag" group of the earlier layouts).
// The card fields lie flat here; the layout nests them in "card".
struct TpagCollectionItem : TNFeGroup<TpagCollectionItem> {
    TpcnIndicadorPagamento indPag = ipNenhum;
    TpcnFormaPagamento tPag = fpDinheiro;
    std::string xPag;  // description of another means of payment
    Currency vPag;
    TtpIntegra tpIntegra = tiNaoInformado;                     // card
    std::string CNPJ;                                          // card: the acquirer
    TpcnBandeiraCartao tBand = NoValue<TpcnBandeiraCartao>();  // card: no brand given
    std::string cAut;                                          // card
    TDateTime dPag = 0;                                        // date
    std::string CNPJPag;
    std::string UFPag;
    std::string CNPJReceb;  // card
    std::string idTermPag;  // card
};

class TpagCollection : public TNFeList<TpagCollectionItem> {
public:
    Currency vTroco;  // the change given

    // Copies vTroco and the lines, in order.
    void Assign(const TpagCollection& Source) { *this = Source; }
};

// ---- Intermediary, additional information, export, purchase ----------------------

struct TinfIntermed : TNFeGroup<TinfIntermed> {
    std::string CNPJ;  // the intermediary
    std::string idCadIntTran;
};

// Items of "obsCont" and "obsFisco": the same fields as an item's observation.
using TobsContCollectionItem = TobsItem;
using TobsFiscoCollectionItem = TobsItem;
using TobsContCollection = TNFeList<TobsContCollectionItem>;
using TobsFiscoCollection = TNFeList<TobsFiscoCollectionItem>;

struct TprocRefCollectionItem : TNFeGroup<TprocRefCollectionItem> {
    std::string nProc;
    TpcnIndicadorProcesso indProc = ipSEFAZ;
    TtpAto tpAto = taNenhum;
};
using TprocRefCollection = TNFeList<TprocRefCollectionItem>;

struct TInfAdic : TNFeGroup<TInfAdic> {
    std::string infAdFisco;
    std::string infCpl;
    TobsContCollection obsCont;
    TobsFiscoCollection obsFisco;
    TprocRefCollection procRef;
};

// UFembarq and xLocEmbarq are the tags before layout 3.10; UFSaidaPais,
// xLocExporta and xLocDespacho those of 3.10 on.
struct TExporta : TNFeGroup<TExporta> {
    std::string UFembarq;  // tag "UFEmbarq"
    std::string xLocEmbarq;
    std::string UFSaidaPais;
    std::string xLocExporta;
    std::string xLocDespacho;
};

struct TCompra : TNFeGroup<TCompra> {
    std::string xNEmp;
    std::string xPed;
    std::string xCont;
};

// ---- Sugar cane ("cana") ------------------------------------------------------------

struct TForDiaCollectionItem : TNFeGroup<TForDiaCollectionItem> {
    int dia = 0;  // the "dia" attribute
    Currency qtde;
};
using TForDiaCollection = TNFeList<TForDiaCollectionItem>;

struct TDeducCollectionItem : TNFeGroup<TDeducCollectionItem> {
    std::string xDed;
    Currency vDed;
};
using TDeducCollection = TNFeList<TDeducCollectionItem>;

struct TCana : TNFeGroup<TCana> {
    std::string safra;
    std::string ref;
    TForDiaCollection fordia;  // "forDia", repeated
    double qTotMes = 0;
    double qTotAnt = 0;
    double qTotGer = 0;
    TDeducCollection deduc;
    Currency vFor, vTotDed, vLiqFor;
};

// ---- Technical responsible party, NFC-e supplement -------------------------------

// idCSRT and hashCSRT hold what the XML reader found; a document that is
// written takes its CSRT from the transmission settings.
struct TinfRespTec : TNFeGroup<TinfRespTec> {
    std::string CNPJ;
    std::string xContato;
    std::string email;
    std::string fone;
    int idCSRT = 0;
    std::string hashCSRT;
};

// "infNFeSupl" (NFC-e only).
struct TinfNFeSupl : TNFeGroup<TinfNFeSupl> {
    std::string qrCode;    // QR code text, without the CDATA markers of the XML
    std::string urlChave;  // consult address printed on the DANFCe
};

}  // namespace zv
