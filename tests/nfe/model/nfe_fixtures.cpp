/*
 * Builds sample NF-e (model 55) and NFC-e (model 65) documents in memory and turns them into XML
 * for tests. Small helpers fill a shared baseline in a TNFe, and the note builders call them first
 * and then overwrite what differs, so the call order matters. nfeFixtures pairs each builder with
 * a schema name and a protocol flag, and nfeFixture finds a pair by name. writeFixture runs the
 * builder, writes once to obtain the access key, fills the fields that need that key and writes
 * again. withNamespacePrefixes then gives the same XML with prefixed elements in place of default
 * namespaces.
 */
#include "nfe_fixtures.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <memory>

#include "nfe/model/access_key.h"
#include "nfe/model/dfe_types.h"
#include "nfe/model/nfe_writer.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/core/text_utils.h"

using namespace zv;

namespace {

// Parsing decimal text avoids going through a double. The result is dereferenced without a check,
// so the text has to be a valid number. Quantities, rates and weights go through here too, not
// only money.
Currency reais(std::string_view texto) { return *Currency::parse(texto); }

// Constant filler for the hash fields of the QR text, 40 and 56 characters long, so that the text
// is the same on each run.
const std::string kHex40(40, 'a');
const std::string kHex56(56, 'b');
const std::string kUrlQR =
    "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx?p=";
const std::string kUrlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";

// A key of another note of the same issuer, for references and exports.
std::string chaveReferenciada() {
    return ComporChaveNFe(35, "11222333000181", 1, EncodeDate(2024, 4, 2), 100, 1, 11112222, 55);
}

// The CNPJ, IE and phone are given with punctuation here, while chaveReferenciada passes the same
// CNPJ as bare digits.
void emitente(TNFe& d, TpcnCRT crt) {
    TEmit& e = d.Emit;
    e.CNPJCPF = "11.222.333/0001-81";
    e.xNome = "PADARIA E LANCHONETE BOM SABOR LTDA";
    e.xFant = "BOM SABOR";
    e.EnderEmit.xLgr = "AVENIDA PAULISTA";
    e.EnderEmit.nro = "1000";
    e.EnderEmit.xCpl = "LOJA 2";
    e.EnderEmit.xBairro = "BELA VISTA";
    e.EnderEmit.cMun = 3550308;
    e.EnderEmit.xMun = "SAO PAULO";
    e.EnderEmit.UF = "SP";
    e.EnderEmit.CEP = 1310100;
    e.EnderEmit.fone = "(11) 3333-4444";
    e.IE = "111.222.333.444";
    e.CRT = crt;
}

// Writes the baseline for both models: version 4.00, normal emission, internal operation. Call it
// before setting any Ide field or the version, because it overwrites them; nfceContingencia and
// nfe310 depend on that order. Only the print layout and the final consumer flag follow from the
// model.
void identificacao(TNFe& d, int modelo, int nNF, int cNF) {
    TIde& i = d.Ide;
    d.infNFe.Versao = 4.00;
    i.cUF = 35;
    i.cNF = cNF;
    i.natOp = "VENDA DE MERCADORIA";
    i.modelo = modelo;
    i.serie = 1;
    i.nNF = nNF;
    i.dEmi = EncodeDateTime(2024, 5, 17, 12, 30, 15);
    i.tpNF = tnSaida;
    i.idDest = doInterna;
    i.cMunFG = 3550308;
    i.tpImp = modelo == 65 ? tiNFCe : tiRetrato;
    i.tpEmis = teNormal;
    i.tpAmb = taHomologacao;
    i.finNFe = fnNormal;
    i.indFinal = modelo == 65 ? cfConsumidorFinal : cfNao;
    i.indPres = pcPresencial;
    i.procEmi = peAplicativoContribuinte;
    i.verProc = "Zovar 1.0";
}

// Appends an item and returns it so the caller can add taxes or replace defaults such as NCM and
// CFOP. The line total is not computed: vProd must agree with qCom times vUn, as in "2" x 12.5 =
// "25.00". Commercial and taxable quantity and price are set equal.
TDetCollectionItem& item(TNFe& d, const char* cProd, const char* xProd, const char* qCom, double vUn,
                         const char* vProd) {
    TDetCollectionItem& det = d.Det.New();
    TProd& p = det.Prod;
    // Read after New() has added the item, so numbering starts at 1 and follows insertion order.
    p.nItem = d.Det.Count();
    p.cProd = cProd;
    p.xProd = xProd;
    p.NCM = "21069090";
    p.CFOP = "5102";
    p.uCom = "UN";
    p.qCom = reais(qCom);
    p.vUnCom = vUn;
    p.vProd = reais(vProd);
    p.uTrib = "UN";
    p.qTrib = reais(qCom);
    p.vUnTrib = vUn;
    p.IndTot = itSomaTotalNFe;
    return det;
}

// Simples Nacional item without ICMS credit, PIS and COFINS of another
// situation with zero values.
void simplesNacional102(TDetCollectionItem& det) {
    det.Imposto.ICMS.orig = oeNacional;
    det.Imposto.ICMS.CSOSN = csosn102;
    det.Imposto.PIS.CST = pis49;
    det.Imposto.COFINS.CST = cof49;
}

// Uses one amount for both products and note total, so it suits only notes without discount, IPI
// or ICMS-ST. nfeIcmsIpiTransporte has those and fills its totals itself.
void consumidorAVista(TNFe& d, const char* total) {
    d.Total.ICMSTot.vProd = reais(total);
    d.Total.ICMSTot.vNF = reais(total);
    d.Transp.modFrete = mfSemFrete;
}

// Leaves chNFe empty, since the key is not known until the note has been written; writeFixture
// fills it in.
void protocolo(TNFe& d, const char* nProt) {
    TProcNFe& p = d.procNFe;
    p.tpAmb = taHomologacao;
    p.verAplic = "SP_NFCE_PL_009_V400";
    p.dhRecbto = EncodeDateTime(2024, 5, 17, 12, 30, 18);
    p.nProt = nProt;
    p.digVal = "9bqF0ZwzYp3hG0Dq1vTn2Dz5kJY=";
    p.cStat = 100;
    p.xMotivo = "Autorizado o uso da NF-e";
}

void nfceMinima(TNFe& d) {
    identificacao(d, 65, 101, 10203040);
    emitente(d, crtSimplesNacional);
    simplesNacional102(item(d, "1001", "X-BURGUER", "2", 12.5, "25.00"));
    consumidorAVista(d, "25.00");
    TpagCollectionItem& pag = d.pag.New();
    pag.tPag = fpDinheiro;
    pag.vPag = reais("25.00");
    d.InfAdic.infCpl = "Obrigado pela preferência!";
}

// Split payment with change: items of 25.00 and 50.00 make 75.00, paid with 50.00 in cash and
// 30.00 by card.
void nfceCartaoTroco(TNFe& d) {
    identificacao(d, 65, 102, 20304050);
    emitente(d, crtSimplesNacional);
    simplesNacional102(item(d, "1001", "X-BURGUER", "2", 12.5, "25.00"));
    TDetCollectionItem& pizza = item(d, "2002", "PIZZA MUSSARELA GRANDE", "1", 50.0, "50.00");
    simplesNacional102(pizza);
    pizza.Imposto.vTotTrib = reais("6.85");
    consumidorAVista(d, "75.00");
    // Only the pizza carries an approximate tax, so the note total equals that one item's 6.85.
    d.Total.ICMSTot.vTotTrib = reais("6.85");
    d.Dest.CNPJCPF = "123.456.789-09";
    d.Dest.xNome = "CONSUMIDOR IDENTIFICADO";
    d.Dest.indIEDest = inNaoContribuinte;
    TpagCollectionItem& dinheiro = d.pag.New();
    dinheiro.tPag = fpDinheiro;
    dinheiro.vPag = reais("50.00");
    TpagCollectionItem& cartao = d.pag.New();
    cartao.indPag = ipVista;
    cartao.tPag = fpCartaoCredito;
    cartao.vPag = reais("30.00");
    cartao.tpIntegra = tiPagNaoIntegrado;
    cartao.CNPJ = "11444777000161";
    cartao.tBand = bcMasterCard;
    cartao.cAut = "A1B2C3";
    // Change is what the payments exceed the total by: 50.00 + 30.00 - 75.00 = 5.00. Altering a
    // price or a payment means altering this too.
    d.pag.vTroco = reais("5.00");
}

void nfceContingencia(TNFe& d) {
    identificacao(d, 65, 103, 30405060);
    emitente(d, crtSimplesNacional);
    // Has to follow identificacao, which sets teNormal. This value also makes qrCode choose the
    // offline form. The contingency start below, 12:10, lies before the 12:30:15 emission time.
    d.Ide.tpEmis = teOffLine;
    d.Ide.dhCont = EncodeDateTime(2024, 5, 17, 12, 10, 0);
    d.Ide.xJust = "SEM COMUNICACAO COM A SEFAZ AUTORIZADORA";
    TDetCollectionItem& det = item(d, "3003", "REFRIGERANTE LATA 350ML", "3", 6.0, "18.00");
    det.Prod.cEAN = "7894900011517";
    det.Prod.cEANTrib = "7894900011517";
    det.Prod.NCM = "22021000";
    det.Prod.CEST = "03.007.00";
    det.Prod.CFOP = "5405";
    det.Imposto.ICMS.CSOSN = csosn500;
    det.Imposto.PIS.CST = pis07;
    det.Imposto.COFINS.CST = cof07;
    consumidorAVista(d, "18.00");
    TpagCollectionItem& pag = d.pag.New();
    pag.tPag = fpDinheiro;
    pag.vPag = reais("18.00");
}

void nfceAutorizada(TNFe& d) {
    nfceMinima(d);
    // Replaces the number and code set by nfceMinima, so the authorized note does not share its
    // identification with the plain one. It works because the key is only read later, in
    // writeFixture.
    d.Ide.nNF = 104;
    d.Ide.cNF = 40506070;
    protocolo(d, "135240000000104");
}

// A business customer in the same state.
void clienteAtacado(TNFe& d) {
    TDest& dest = d.Dest;
    dest.CNPJCPF = "11444777000161";
    dest.xNome = "MERCADO CENTRAL DISTRIBUIDORA LTDA";
    dest.EnderDest.xLgr = "RUA DAS FLORES";
    dest.EnderDest.nro = "250";
    dest.EnderDest.xBairro = "CENTRO";
    dest.EnderDest.cMun = 3509502;
    dest.EnderDest.xMun = "CAMPINAS";
    dest.EnderDest.UF = "SP";
    dest.EnderDest.CEP = 13010000;
    dest.indIEDest = inContribuinte;
    dest.IE = "244123456789";
}

// Adds PIS and COFINS bases and rates to a plain item, with the full vProd as base. The two tax
// amounts are left to the caller, which must supply them already rounded: 1.65% of 89.00 is
// 1.4685, entered as 1.47, and 7.60% is 6.764, entered as 6.76.
TDetCollectionItem& itemNormal(TNFe& d, const char* cProd, const char* xProd, const char* q, double vUn,
                               const char* vProd) {
    TDetCollectionItem& det = item(d, cProd, xProd, q, vUn, vProd);
    det.Prod.NCM = "19059090";
    det.Imposto.PIS.CST = pis01;
    det.Imposto.PIS.vBC = reais(vProd);
    det.Imposto.PIS.pPIS = reais("1.65");
    det.Imposto.COFINS.CST = cof01;
    det.Imposto.COFINS.vBC = reais(vProd);
    det.Imposto.COFINS.pCOFINS = reais("7.60");
    return det;
}

// Four items, each with a different ICMS situation, plus IPI, carrier, billing and technical
// contact. No amount is calculated: taxes, totals, invoice, installment and payment are literals
// that must be kept consistent by hand when an item changes.
void nfeIcmsIpiTransporte(TNFe& d) {
    identificacao(d, 55, 2001, 50607080);
    emitente(d, crtRegimeNormal);
    d.Ide.dSaiEnt = EncodeDateTime(2024, 5, 17, 14, 0, 0);
    d.Ide.indPres = pcTeleatendimento;

    clienteAtacado(d);
    d.Dest.EnderDest.fone = "19 3232-1000";
    // Replaces the bare digits from clienteAtacado with the same number in punctuated form, so it
    // must come after that call.
    d.Dest.IE = "244.123.456.789";
    d.Dest.Email = "compras@mercadocentral.com.br";

    TDetCollectionItem& i00 = itemNormal(d, "P-100", "PAO DE FORMA INTEGRAL 500G", "10", 8.9, "89.00");
    TICMS& a = i00.Imposto.ICMS;
    a.CST = cst00;
    a.modBC = dbiValorOperacao;
    a.vBC = reais("89.00");
    a.pICMS = reais("18");
    // 18% of 89.00 is 16.02; the IPI below is 5% of the same base, 4.45.
    a.vICMS = reais("16.02");
    i00.Imposto.IPI.CST = ipi50;
    i00.Imposto.IPI.vBC = reais("89.00");
    i00.Imposto.IPI.pIPI = reais("5");
    i00.Imposto.IPI.vIPI = reais("4.45");
    i00.Imposto.PIS.vPIS = reais("1.47");
    i00.Imposto.COFINS.vCOFINS = reais("6.76");

    TDetCollectionItem& i10 = itemNormal(d, "P-200", "BISCOITO RECHEADO 140G", "24", 3.25, "78.00");
    TICMS& b = i10.Imposto.ICMS;
    b.CST = cst10;
    b.modBC = dbiValorOperacao;
    b.vBC = reais("78.00");
    b.pICMS = reais("18");
    b.vICMS = reais("14.04");
    b.modBCST = dbisMargemValorAgregado;
    b.pMVAST = reais("35.5");
    // The substitution base is the item value plus the margin: 78.00 x 1.355 = 105.69. The ST
    // amount is 18% of that, 19.02, less the item's own ICMS of 14.04, giving 4.98.
    b.vBCST = reais("105.69");
    b.pICMSST = reais("18");
    b.vICMSST = reais("4.98");
    i10.Imposto.IPI.CST = ipi53;
    i10.Imposto.PIS.vPIS = reais("1.29");
    i10.Imposto.COFINS.vCOFINS = reais("5.93");

    TDetCollectionItem& i20 = itemNormal(d, "P-300", "BOLO DE CHOCOLATE 1KG", "2", 32.0, "64.00");
    TICMS& c = i20.Imposto.ICMS;
    c.CST = cst20;
    c.modBC = dbiValorOperacao;
    c.pRedBC = reais("33.33");
    // The base is reduced by 33.33%: 64.00 x 0.6667 = 42.67, and 18% of it is 7.68. The 4.00
    // discount below lowers the note total but is not taken off this base or the PIS and COFINS
    // bases.
    c.vBC = reais("42.67");
    c.pICMS = reais("18");
    c.vICMS = reais("7.68");
    i20.Prod.vDesc = reais("4.00");
    i20.Imposto.PIS.vPIS = reais("1.06");
    i20.Imposto.COFINS.vCOFINS = reais("4.86");

    TDetCollectionItem& i60 = itemNormal(d, "P-400", "REFRIGERANTE COLA 2L", "6", 7.5, "45.00");
    i60.Prod.NCM = "22021000";
    i60.Prod.CEST = "0300700";
    i60.Prod.CFOP = "5405";
    i60.Prod.cEAN = "7894900011517";
    i60.Prod.cEANTrib = "7894900011517";
    TICMS& e = i60.Imposto.ICMS;
    e.orig = oeNacional;
    e.CST = cst60;
    // ICMS already withheld earlier in the chain. 18% of 45.00 is 8.10, split into 5.40 from the
    // substitute and 2.70 withheld. None of it enters the note's ICMS totals.
    e.vBCSTRet = reais("45.00");
    e.pST = reais("18");
    e.vICMSSubstituto = reais("5.40");
    e.vICMSSTRet = reais("2.70");
    i60.Imposto.PIS.vPIS = reais("0.74");
    i60.Imposto.COFINS.vCOFINS = reais("3.42");

    TICMSTot& t = d.Total.ICMSTot;
    // Sums over the items: 89.00 + 78.00 + 42.67 = 209.67. The cst60 item adds nothing to the ICMS
    // base but does count in vProd, vPIS and vCOFINS.
    t.vBC = reais("209.67");
    t.vICMS = reais("37.74");
    t.vBCST = reais("105.69");
    t.vST = reais("4.98");
    t.vProd = reais("276.00");
    t.vDesc = reais("4.00");
    t.vIPI = reais("4.45");
    t.vPIS = reais("4.56");
    t.vCOFINS = reais("20.97");
    // Products less discount plus ST and IPI: 276.00 - 4.00 + 4.98 + 4.45 = 281.43. The invoice,
    // its single installment and the payment repeat this amount.
    t.vNF = reais("281.43");

    TTransp& tr = d.Transp;
    tr.modFrete = mfContaEmitente;
    tr.Transporta.CNPJCPF = "11.444.777/0001-61";
    tr.Transporta.xNome = "TRANSPORTES RAPIDOS LTDA";
    tr.Transporta.IE = "ISENTO";
    tr.Transporta.xEnder = "RODOVIA ANHANGUERA KM 20";
    tr.Transporta.xMun = "SAO PAULO";
    tr.Transporta.UF = "SP";
    tr.veicTransp.placa = "ABC1D23";
    tr.veicTransp.UF = "SP";
    TVolCollectionItem& vol = tr.Vol.New();
    vol.qVol = 3;
    vol.esp = "CAIXA";
    vol.marca = "BOM SABOR";
    vol.pesoL = reais("25.5");
    vol.pesoB = reais("27.125");
    vol.Lacres.New().nLacre = "L-0001";

    d.Cobr.Fat.nFat = "2001";
    d.Cobr.Fat.vOrig = reais("281.43");
    d.Cobr.Fat.vLiq = reais("281.43");
    TDupCollectionItem& dup = d.Cobr.Dup.New();
    dup.nDup = "001";
    dup.dVenc = EncodeDate(2024, 6, 16);
    dup.vDup = reais("281.43");

    TpagCollectionItem& pag = d.pag.New();
    pag.indPag = ipPrazo;
    pag.tPag = fpBoletoBancario;
    pag.vPag = reais("281.43");

    // The ampersand must come out escaped for the XML to be well formed.
    d.InfAdic.infCpl = "Pedido 5521 & entrega em horario comercial";
    TobsItem& obs = d.InfAdic.obsCont.New();
    obs.xCampo = "Vendedor";
    obs.xTexto = "JOAO";

    d.infRespTec.CNPJ = "11222333000181";
    d.infRespTec.xContato = "Suporte Zovar";
    d.infRespTec.email = "suporte@zovar.com.br";
    d.infRespTec.fone = "1133334444";
}

void nfeAutorizada(TNFe& d) {
    nfeIcmsIpiTransporte(d);
    d.Ide.nNF = 2002;
    d.Ide.cNF = 60708090;
    protocolo(d, "135240000002002");
    // protocolo sets the NFC-e application version, so the NF-e one has to be assigned after it.
    d.procNFe.verAplic = "SP_NFE_PL009_V4";
}

// Sale to a foreign buyer, identified by idEstrangeiro instead of a CNPJ or CPF. The item comes
// from item() rather than itemNormal(), so PIS and COFINS get a situation code but no base or
// rate. The same referenced key is used in the note's references and in the item's export data.
void nfeReferenciaExportacao(TNFe& d) {
    identificacao(d, 55, 3001, 70809010);
    emitente(d, crtRegimeNormal);
    d.Ide.natOp = "EXPORTACAO DE MERCADORIA";
    d.Ide.idDest = doExterior;
    d.Ide.NFref.New().refNFe = chaveReferenciada();

    TDest& dest = d.Dest;
    dest.idEstrangeiro = "A1234567";
    dest.xNome = "GLOBAL FOODS INC";
    dest.EnderDest.xLgr = "5TH AVENUE";
    dest.EnderDest.nro = "100";
    dest.EnderDest.xBairro = "MANHATTAN";
    dest.EnderDest.cPais = 2496;
    dest.EnderDest.xPais = "ESTADOS UNIDOS";
    dest.indIEDest = inNaoContribuinte;

    TDetCollectionItem& det = item(d, "E-500", "CAFE TORRADO EM GRAOS 1KG", "100", 45.0, "4500.00");
    det.Prod.NCM = "09012100";
    det.Prod.CFOP = "7101";
    TdetExportCollectionItem& exp = det.Prod.detExport.New();
    exp.nRE = "000000000000";
    exp.chNFe = chaveReferenciada();
    exp.qExport = reais("100");
    det.Imposto.ICMS.CST = cst41;
    det.Imposto.IPI.CST = ipi54;
    det.Imposto.PIS.CST = pis08;
    det.Imposto.COFINS.CST = cof08;

    d.Total.ICMSTot.vProd = reais("4500.00");
    d.Total.ICMSTot.vNF = reais("4500.00");
    d.Transp.modFrete = mfContaDestinatario;
    TpagCollectionItem& pag = d.pag.New();
    pag.tPag = fpDepositoBancario;
    pag.vPag = reais("4500.00");
    d.exporta.UFSaidaPais = "SP";
    d.exporta.xLocExporta = "PORTO DE SANTOS";
    d.exporta.xLocDespacho = "RECINTO ALFANDEGADO SANTOS";
}

// The same kind of note in layout 3.10: no payment group for model 55.
void nfe310(TNFe& d) {
    identificacao(d, 55, 4001, 80901020);
    // Must follow identificacao, which sets 4.00; versaoDoDocumento later derives the writer's
    // layout from this number.
    d.infNFe.Versao = 3.10;
    emitente(d, crtRegimeNormal);
    d.Ide.indPag = ipVista;
    clienteAtacado(d);
    TDetCollectionItem& det = itemNormal(d, "P-100", "PAO DE FORMA INTEGRAL 500G", "10", 8.9, "89.00");
    det.Imposto.ICMS.CST = cst00;
    det.Imposto.ICMS.modBC = dbiValorOperacao;
    det.Imposto.ICMS.vBC = reais("89.00");
    det.Imposto.ICMS.pICMS = reais("18");
    det.Imposto.ICMS.vICMS = reais("16.02");
    det.Imposto.PIS.vPIS = reais("1.47");
    det.Imposto.COFINS.vCOFINS = reais("6.76");
    d.Total.ICMSTot.vBC = reais("89.00");
    d.Total.ICMSTot.vICMS = reais("16.02");
    d.Total.ICMSTot.vProd = reais("89.00");
    d.Total.ICMSTot.vPIS = reais("1.47");
    d.Total.ICMSTot.vCOFINS = reais("6.76");
    d.Total.ICMSTot.vNF = reais("89.00");
    d.Transp.modFrete = mfSemFrete;
}

TpcnVersaoDF versaoDoDocumento(const TNFe& d) {
    bool ok = false;
    return NumeroToVersaoDF(ok, d.infNFe.Versao);
}

// The QR text of an NFC-e as the note collection builds it (online or
// offline form by the emission type).
std::string qrCode(const TNFe& d, const std::string& chave) {
    // Both forms start with key, QR version and environment. For nfceContingencia the offline part
    // continues with day "17", the total 18.00 and the 56-character filler, before the closing "1"
    // and 40-character filler that both forms share.
    std::string p = chave + "|2|" + TipoAmbienteToCodigo(d.Ide.tpAmb);
    if (d.Ide.tpEmis == teOffLine)
        p += "|" + str::ZeroPad(DayOf(d.Ide.dEmi), 2) + "|" + d.Total.ICMSTot.vNF.toString(2) + "|" + kHex56 +
             "|1|" + kHex40;
    else
        p += "|1|" + kHex40;
    return kUrlQR + p;
}

}  // namespace

// Makes a cash sale of any length, for tests that need many items. Each line is 2 x 12.5 = 25, so
// the total stays a whole number: 3 items get codes 1001 to 1003 and a total of "75". With 0
// items, the total and the payment are both 0.
void fillCounterSale(TNFe& d, int items) {
    identificacao(d, 65, 101, 10203040);
    emitente(d, crtSimplesNacional);
    for (int n = 1; n <= items; ++n) {
        const std::string codigo = std::to_string(1000 + n);
        const std::string nome = "PRODUTO DA CASA NUMERO " + std::to_string(n);
        simplesNacional102(item(d, codigo.c_str(), nome.c_str(), "2", 12.5, "25"));
    }
    const std::string total = std::to_string(25 * items);
    consumidorAVista(d, total.c_str());
    TpagCollectionItem& pag = d.pag.New();
    pag.tPag = fpDinheiro;
    pag.vPag = reais(total);
}

// The builders are local to this translation unit, so a new one is reachable by name only once it
// is listed here. The final flag marks notes that carry a protocol; those are paired with the
// procNFe schema. The static vector is built on the first call and lives until the program ends,
// which keeps references to its entries valid.
const std::vector<NFeFixture>& nfeFixtures() {
    static const std::vector<NFeFixture> fixtures = {
        {"nfce-minima", nfceMinima, "nfe_v4.00.xsd", false},
        {"nfce-cartao-troco", nfceCartaoTroco, "nfe_v4.00.xsd", false},
        {"nfce-contingencia-offline", nfceContingencia, "nfe_v4.00.xsd", false},
        {"nfe-icms-ipi-transporte", nfeIcmsIpiTransporte, "nfe_v4.00.xsd", false},
        {"nfe-referencia-exportacao", nfeReferenciaExportacao, "nfe_v4.00.xsd", false},
        {"nfce-autorizada", nfceAutorizada, "procNFe_v4.00.xsd", true},
        {"nfe-autorizada", nfeAutorizada, "procNFe_v4.00.xsd", true},
        {"nfe-310", nfe310, "nfe_v3.10.xsd", false},
    };
    return fixtures;
}

const NFeFixture& nfeFixture(std::string_view name) {
    for (const NFeFixture& f : nfeFixtures())
        if (f.name == name) return f;
    // A reference must be returned even for an unknown name, so the test is marked as failed and
    // goes on with the first fixture.
    ADD_FAILURE() << "no NF-e fixture named " << name;
    return nfeFixtures().front();
}

// Fills doc and returns its XML, leaving doc as written so the caller can compare against it. Pass
// an empty document: the builders append items and payments, so a second fill would duplicate
// them.
std::string writeFixture(const NFeFixture& fixture, TNFe& doc, std::vector<std::string>* alerts) {
    // Sets a fixed zone rather than depending on the machine's own. The setting is not restored on
    // return.
    SetFiscalTimeZone({tzManual, kFixtureTimeZone});
    fixture.fill(doc);
    TNFeW w(doc);
    w.VersaoDF = versaoDoDocumento(doc);
    w.ModeloDF = doc.Ide.modelo == 65 ? moNFCe : moNFe;
    w.tpAmb = doc.Ide.tpAmb;
    w.tpEmis = doc.Ide.tpEmis;
    w.Opcoes.GerarTagAssinatura = taSempre;
    w.GerarXml();
    bool novamente = false;
    // The QR text contains the access key, which is taken from the writer after the first pass. A
    // QR text already set by a builder is kept.
    if (doc.Ide.modelo == 65 && doc.infNFeSupl.qrCode.empty()) {
        doc.infNFeSupl.qrCode = qrCode(doc, w.ChaveNFe());
        doc.infNFeSupl.urlChave = kUrlChave;
        novamente = true;
    }
    if (fixture.withProtocol && doc.procNFe.chNFe.empty()) {
        doc.procNFe.chNFe = w.ChaveNFe();
        novamente = true;
    }
    // One extra pass covers both the QR text and the protocol key; nfce-autorizada needs both. It
    // works because the writer reads doc again.
    if (novamente) w.GerarXml();
    // Replaces whatever the caller's list held; a null pointer means the alerts are not wanted.
    if (alerts) *alerts = w.Gerador.ListaDeAlertas;
    return w.Gerador.ArquivoFormatoXML;
}

std::string writeFixture(const NFeFixture& fixture) {
    TNFe doc;
    return writeFixture(fixture, doc);
}

namespace {

// Lets unique_ptr release the tree through libxml2, which allocated it, on each way out of
// withNamespacePrefixes.
struct LiberarDocFixture {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// Walks n, its following siblings and all their descendants, pointing elements of the given
// namespace at ns. Matching is by URI, so elements of other namespaces keep theirs. Existing
// declarations stay in place; only the references move.
void comPrefixo(xmlNode* n, const char* href, xmlNs* ns) {
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (n->ns && xmlStrEqual(n->ns->href, BAD_CAST href)) n->ns = ns;
        comPrefixo(n->children, href, ns);
    }
}

// Depth-first search by local name, whatever the namespace. Gives the first match, or null for an
// unsigned document.
xmlNode* assinatura(xmlNode* n) {
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xmlStrEqual(n->name, BAD_CAST "Signature")) return n;
        if (xmlNode* s = assinatura(n->children)) return s;
    }
    return nullptr;
}

}  // namespace

// Yields an equivalent document with "nfe:" and "ds:" prefixes, for checking that readers go by
// namespace and not by literal tag names. Text that cannot be parsed fails the test and gives an
// empty string.
std::string withNamespacePrefixes(const std::string& xml) {
    std::unique_ptr<xmlDoc, LiberarDocFixture> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET));
    EXPECT_TRUE(doc);
    if (!doc) return {};
    xmlNode* raiz = xmlDocGetRootElement(doc.get());
    // The prefixed declaration is added beside the default one, and elements are moved to it
    // before any default is removed. Freeing the defaults first would leave elements pointing at
    // released memory.
    comPrefixo(raiz, kNsNFe, xmlNewNs(raiz, BAD_CAST kNsNFe, BAD_CAST "nfe"));
    if (xmlNode* s = assinatura(raiz))
        comPrefixo(s, kNsXmlDSig, xmlNewNs(s, BAD_CAST kNsXmlDSig, BAD_CAST "ds"));
    // Drop the default declarations nothing refers to any more.
    auto semPadrao = [](xmlNode* e, auto&& proprio) -> void {
        for (; e; e = e->next) {
            if (e->type != XML_ELEMENT_NODE) continue;
            // d points at the link that leads to the current declaration, so the first entry and
            // later ones are unlinked the same way. After a removal d stays put, because *d is
            // already the next declaration.
            for (xmlNs** d = &e->nsDef; *d;) {
                if (!(*d)->prefix) {
                    xmlNs* livre = *d;
                    *d = livre->next;
                    // Detached from the list before being freed, so the rest of the chain remains
                    // with the element.
                    livre->next = nullptr;
                    xmlFreeNs(livre);
                } else {
                    d = &(*d)->next;
                }
            }
            // A lambda cannot refer to itself by name, so it receives itself as an argument in
            // order to recurse.
            proprio(e->children, proprio);
        }
    };
    semPadrao(raiz, semPadrao);
    xmlChar* saida = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(doc.get(), &saida, &tamanho, "UTF-8");
    // Built from the reported length, since the buffer belongs to libxml2 and is copied before
    // xmlFree releases it.
    std::string r(reinterpret_cast<const char*>(saida), static_cast<std::size_t>(tamanho));
    xmlFree(saida);
    return r;
}

// Starts from the source directory supplied by the build. The 3.10 and 4.00 schemas named in the
// fixtures are looked up in this same folder.
std::string nfeSchemaPath(std::string_view schemaFile) {
    std::string path(ZV_SOURCE_DIR);
    path.append("/nfe/schemas/PL_009_V4/").append(schemaFile);
    return path;
}
