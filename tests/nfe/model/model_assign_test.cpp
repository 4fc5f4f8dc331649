// Copying NF-e documents: every list is copied item by item into new objects,
// in order, replacing what the target held; nested groups and values follow.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nfe/model/nfe_document.h"

using namespace zv;

namespace {

// Fills NF-e documents or single parts of them, copies them with Assign and compares the copy with
// what the source held. The table kListas gives a pair of functions for each list, one appending
// an item marked with a number and one reading the marks back, so the same loops can fill, copy
// and check all of them. Expected marks are read before the source changes. The source is then
// freed or cleared before the copy is checked, so a copy that shared objects with it would be
// found out. Further tests cover single values, nested lists and markers for absent values.
std::string Marca(int k) { return "item " + std::to_string(k); }

// The first item of a list, made when the list is empty: the holder of the
// nested lists that a case fills.
template <class L>
typename L::ItemType& Primeiro(L& list) {
    // Reusing the first item keeps nested marks together: three calls for DI.adi put three
    // additions into one declaration. With New each time they would be spread over three
    // declarations, and a reader of the first would see just one.
    return list.Count() > 0 ? list.Items(0) : list.New();
}

// Takes the text of one field per item through campo, in list order, so that comparing two results
// checks count, order and content at once.
template <class L, class F>
std::vector<std::string> Ler(const L& list, F campo) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(campo(list.Items(i)));
    return out;
}

// One list of the model: how to append an item carrying the mark k, and how
// to read the marks back in list order.
struct ListCase {
    // Path of the list inside TNFe, printed when a check fails.
    const char* name;
    // Appends at the end and creates the holders it needs, so it can be called on an empty
    // document.
    void (*add)(TNFe&, int k);
    // For a nested list this goes through Items(0) of its holder, so add must have run on the
    // document first.
    std::vector<std::string> (*read)(const TNFe&);
};

// The changeable form creates the first item when there is none, while the const form below can
// only read one that exists.
TProd& ProdutoDe(TNFe& d) { return Primeiro(d.Det).Prod; }
const TProd& ProdutoDe(const TNFe& d) { return d.Det.Items(0).Prod; }

// clang-format off
const ListCase kListas[] = {
    {"Ide.NFref",
     [](TNFe& d, int k) { d.Ide.NFref.New().refNFe = Marca(k); },
     [](const TNFe& d) { return Ler(d.Ide.NFref, [](auto& i) { return i.refNFe; }); }},
    {"autXML",
     [](TNFe& d, int k) { d.autXML.New().CNPJCPF = Marca(k); },
     [](const TNFe& d) { return Ler(d.autXML, [](auto& i) { return i.CNPJCPF; }); }},
    {"Det",
     [](TNFe& d, int k) { d.Det.New().Prod.cProd = Marca(k); },
     [](const TNFe& d) { return Ler(d.Det, [](auto& i) { return i.Prod.cProd; }); }},
    {"Det.Prod.NVE",
     [](TNFe& d, int k) { ProdutoDe(d).NVE.New().NVE = Marca(k); },
     [](const TNFe& d) { return Ler(ProdutoDe(d).NVE, [](auto& i) { return i.NVE; }); }},
    {"Det.Prod.DI",
     [](TNFe& d, int k) { ProdutoDe(d).DI.New().nDi = Marca(k); },
     [](const TNFe& d) { return Ler(ProdutoDe(d).DI, [](auto& i) { return i.nDi; }); }},
    {"Det.Prod.DI.adi",
     [](TNFe& d, int k) { Primeiro(ProdutoDe(d).DI).adi.New().cFabricante = Marca(k); },
     [](const TNFe& d) { return Ler(ProdutoDe(d).DI.Items(0).adi, [](auto& i) { return i.cFabricante; }); }},
    {"Det.Prod.detExport",
     [](TNFe& d, int k) { ProdutoDe(d).detExport.New().nDraw = Marca(k); },
     [](const TNFe& d) { return Ler(ProdutoDe(d).detExport, [](auto& i) { return i.nDraw; }); }},
    {"Det.Prod.rastro",
     [](TNFe& d, int k) { ProdutoDe(d).rastro.New().nLote = Marca(k); },
     [](const TNFe& d) { return Ler(ProdutoDe(d).rastro, [](auto& i) { return i.nLote; }); }},
    {"Det.Prod.med",
     [](TNFe& d, int k) { ProdutoDe(d).med.New().cProdANVISA = Marca(k); },
     [](const TNFe& d) { return Ler(ProdutoDe(d).med, [](auto& i) { return i.cProdANVISA; }); }},
    {"Det.Prod.arma",
     [](TNFe& d, int k) { ProdutoDe(d).arma.New().nSerie = Marca(k); },
     [](const TNFe& d) { return Ler(ProdutoDe(d).arma, [](auto& i) { return i.nSerie; }); }},
    {"Det.Prod.CredPresumido",
     [](TNFe& d, int k) { ProdutoDe(d).CredPresumido.New().cCredPresumido = Marca(k); },
     [](const TNFe& d) { return Ler(ProdutoDe(d).CredPresumido, [](auto& i) { return i.cCredPresumido; }); }},
    {"Det.Prod.comb.origComb",
     [](TNFe& d, int k) { ProdutoDe(d).comb.origComb.New().cUFOrig = k; },
     [](const TNFe& d) {
         // cUFOrig is a number and holds k itself, so the marks read back here are "1", "2", "3"
         // instead of "item 1" and so on.
         return Ler(ProdutoDe(d).comb.origComb, [](auto& i) { return std::to_string(i.cUFOrig); }); }},
    {"Transp.Vol",
     [](TNFe& d, int k) { d.Transp.Vol.New().esp = Marca(k); },
     [](const TNFe& d) { return Ler(d.Transp.Vol, [](auto& i) { return i.esp; }); }},
    {"Transp.Vol.Lacres",
     [](TNFe& d, int k) { Primeiro(d.Transp.Vol).Lacres.New().nLacre = Marca(k); },
     [](const TNFe& d) { return Ler(d.Transp.Vol.Items(0).Lacres, [](auto& i) { return i.nLacre; }); }},
    {"Transp.Reboque",
     [](TNFe& d, int k) { d.Transp.Reboque.New().placa = Marca(k); },
     [](const TNFe& d) { return Ler(d.Transp.Reboque, [](auto& i) { return i.placa; }); }},
    {"Cobr.Dup",
     [](TNFe& d, int k) { d.Cobr.Dup.New().nDup = Marca(k); },
     [](const TNFe& d) { return Ler(d.Cobr.Dup, [](auto& i) { return i.nDup; }); }},
    {"pag",
     [](TNFe& d, int k) { d.pag.New().xPag = Marca(k); },
     [](const TNFe& d) { return Ler(d.pag, [](auto& i) { return i.xPag; }); }},
    {"InfAdic.obsCont",
     [](TNFe& d, int k) { d.InfAdic.obsCont.New().xCampo = Marca(k); },
     [](const TNFe& d) { return Ler(d.InfAdic.obsCont, [](auto& i) { return i.xCampo; }); }},
    {"InfAdic.obsFisco",
     [](TNFe& d, int k) { d.InfAdic.obsFisco.New().xTexto = Marca(k); },
     [](const TNFe& d) { return Ler(d.InfAdic.obsFisco, [](auto& i) { return i.xTexto; }); }},
    {"InfAdic.procRef",
     [](TNFe& d, int k) { d.InfAdic.procRef.New().nProc = Marca(k); },
     [](const TNFe& d) { return Ler(d.InfAdic.procRef, [](auto& i) { return i.nProc; }); }},
    {"cana.fordia",
     [](TNFe& d, int k) { d.cana.fordia.New().dia = k; },
     [](const TNFe& d) { return Ler(d.cana.fordia, [](auto& i) { return std::to_string(i.dia); }); }},
    {"cana.deduc",
     [](TNFe& d, int k) { d.cana.deduc.New().xDed = Marca(k); },
     [](const TNFe& d) { return Ler(d.cana.deduc, [](auto& i) { return i.xDed; }); }},
};
// clang-format on

TEST(ModelAssign, EveryListIsCopiedDeeplyInOrderReplacingTheTarget) {
    // Held by pointer so that it can be destroyed in the middle of the test, while the copy lives
    // on.
    auto origem = std::make_unique<TNFe>();
    // The order of the table matters. The Det case runs before the cases nested in it, so it makes
    // exactly three items and the nested ones reuse the first. If a nested case came first,
    // Primeiro would add an unmarked item and Det would hold four. The same goes for DI before
    // DI.adi and Vol before Vol.Lacres.
    for (const ListCase& c : kListas)
        for (int k = 1; k <= 3; ++k) c.add(*origem, k);

    // The target already holds other items; they must all go.
    TNFe copia;
    // Five items against the source's three, with other marks: Assign has to shrink the list, not
    // just overwrite the first items or append.
    for (const ListCase& c : kListas)
        for (int k = 10; k <= 14; ++k) c.add(copia, k);

    // Holds its own strings, so it stays valid after the source is gone.
    std::vector<std::vector<std::string>> esperado;
    for (const ListCase& c : kListas) {
        esperado.push_back(c.read(*origem));
        // Shows that add and read reach the same list; otherwise two empty results could agree and
        // prove nothing.
        ASSERT_EQ(esperado.back().size(), 3u) << c.name;
    }

    copia.Assign(*origem);

    // Changing, then freeing, the source leaves the copy as it was.
    for (const ListCase& c : kListas) c.add(*origem, 99);
    // A copy sharing a list with the source would already show "item 99" as an extra mark; one
    // that shared only the items would now refer to destroyed objects.
    origem.reset();

    for (std::size_t i = 0; i < std::size(kListas); ++i)
        EXPECT_EQ(kListas[i].read(copia), esperado[i]) << kListas[i].name;
}

// An Assign that emptied the target before reading the source would lose everything when both are
// the same object.
TEST(ModelAssign, CopyingIntoTheSameDocumentChangesNothing) {
    TNFe doc;
    for (const ListCase& c : kListas)
        for (int k = 1; k <= 2; ++k) c.add(doc, k);
    std::vector<std::vector<std::string>> antes;
    for (const ListCase& c : kListas) antes.push_back(c.read(doc));

    doc.Assign(doc);
    // The lists are also assigned to themselves directly, since a check made only at document
    // level would not protect these calls.
    doc.Det.Assign(doc.Det);
    doc.pag.Assign(doc.pag);

    for (std::size_t i = 0; i < std::size(kListas); ++i)
        EXPECT_EQ(kListas[i].read(doc), antes[i]) << kListas[i].name;
}

// Sets values in the nested groups, not only at the top, because a group left out of the copy
// would keep its defaults without any error.
TEST(ModelAssign, ValuesOfEveryGroupAreCopied) {
    auto a = std::make_unique<TNFe>();
    a->infNFe.ID = "NFe35240112345678000195650010000000011000000010";
    a->infNFe.Versao = 4.0;
    a->Ide.nNF = 123;
    a->Ide.dEmi = EncodeDateTime(2024, 1, 2, 10, 20, 30);
    a->Ide.tpAmb = taHomologacao;
    a->Emit.xNome = "LOJA";
    a->Emit.EnderEmit.CEP = 1310100;
    a->Emit.CRT = crtSimplesNacional;
    a->Avulsa.vDAR = Currency::fromRaw(12345);
    a->Dest.EnderDest.xMun = "SÃO PAULO";
    a->Retirada.cPais = 1058;
    a->Entrega.Email = "a@b.c";
    a->Total.ICMSTot.vNF = Currency(100);
    a->Total.ISSQNtot.cRegTrib = RTISSNenhum;
    a->Transp.modFrete = mfSemFrete;
    a->Transp.veicTransp.placa = "ABC1234";
    a->Cobr.Fat.vLiq = Currency(7);
    a->pag.vTroco = Currency::fromRaw(25000);
    a->infIntermed.idCadIntTran = "loja";
    a->InfAdic.infCpl = "obrigado";
    a->exporta.xLocDespacho = "SANTOS";
    a->compra.xPed = "P1";
    // Five decimals, one more than Currency can hold, so passing this value through Currency on
    // the way would change it.
    a->cana.qTotGer = 1.23456;
    a->cana.vLiqFor = Currency(-3);
    a->infNFeSupl.qrCode = "https://qr?p=1";
    a->infRespTec.idCSRT = 1;

    TNFe b;
    b.Assign(*a);
    a.reset();

    EXPECT_EQ(b.infNFe.ID, "NFe35240112345678000195650010000000011000000010");
    EXPECT_EQ(b.infNFe.Versao, 4.0);
    EXPECT_EQ(b.Ide.nNF, 123);
    EXPECT_EQ(b.Ide.dEmi, EncodeDateTime(2024, 1, 2, 10, 20, 30));
    EXPECT_EQ(b.Ide.tpAmb, taHomologacao);
    EXPECT_EQ(b.Emit.xNome, "LOJA");
    EXPECT_EQ(b.Emit.EnderEmit.CEP, 1310100);
    // The test never sets this field: 1058 is what a new address already holds, and it must
    // survive the copy too.
    EXPECT_EQ(b.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(b.Emit.CRT, crtSimplesNacional);
    EXPECT_EQ(b.Avulsa.vDAR, Currency::fromRaw(12345));
    EXPECT_EQ(b.Dest.EnderDest.xMun, "SÃO PAULO");
    EXPECT_EQ(b.Retirada.cPais, 1058);
    EXPECT_EQ(b.Entrega.Email, "a@b.c");
    EXPECT_EQ(b.Total.ICMSTot.vNF, Currency(100));
    EXPECT_EQ(b.Total.ISSQNtot.cRegTrib, RTISSNenhum);
    EXPECT_EQ(b.Transp.modFrete, mfSemFrete);
    EXPECT_EQ(b.Transp.veicTransp.placa, "ABC1234");
    EXPECT_EQ(b.Cobr.Fat.vLiq, Currency(7));
    EXPECT_EQ(b.pag.vTroco, Currency::fromRaw(25000));
    EXPECT_EQ(b.infIntermed.idCadIntTran, "loja");
    EXPECT_EQ(b.InfAdic.infCpl, "obrigado");
    EXPECT_EQ(b.exporta.xLocDespacho, "SANTOS");
    EXPECT_EQ(b.compra.xPed, "P1");
    EXPECT_EQ(b.cana.qTotGer, 1.23456);
    EXPECT_EQ(b.cana.vLiqFor, Currency(-3));
    EXPECT_EQ(b.infNFeSupl.qrCode, "https://qr?p=1");
    EXPECT_EQ(b.infRespTec.idCSRT, 1);
}

TEST(ModelAssign, ItemWithTwoDeclarationsOfThreeAdditionsEach) {
    auto origem = std::make_unique<TDetCollectionItem>();
    for (int d = 1; d <= 2; ++d) {
        TDICollectionItem& di = origem->Prod.DI.New();
        di.nDi = "DI" + std::to_string(d);
        // The number names both parent and place, from 11 to 13 and from 21 to 23, so an addition
        // copied into the wrong declaration is noticed.
        for (int a = 1; a <= 3; ++a) di.adi.New().nSeqAdi = d * 10 + a;
    }
    TDetCollectionItem copia;
    copia.Assign(*origem);
    const TDICollectionItem* primeiraOrigem = &origem->Prod.DI.Items(0);
    // Compared while the source still exists, because the kept address means nothing after the
    // reset. Different addresses show that the item is a new object.
    ASSERT_NE(&copia.Prod.DI.Items(0), primeiraOrigem);
    origem.reset();

    ASSERT_EQ(copia.Prod.DI.Count(), 2);
    for (int d = 1; d <= 2; ++d) {
        const TDICollectionItem& di = copia.Prod.DI.Items(d - 1);
        EXPECT_EQ(di.nDi, "DI" + std::to_string(d));
        ASSERT_EQ(di.adi.Count(), 3);
        for (int a = 1; a <= 3; ++a) EXPECT_EQ(di.adi.Items(a - 1).nSeqAdi, d * 10 + a);
    }
}

// Only the first volume has seals. The second must arrive with none, which shows that nested lists
// are not carried over from one item to the next.
TEST(ModelAssign, TransportVolumesKeepTheirSeals) {
    auto origem = std::make_unique<TTransp>();
    TVolCollectionItem& v1 = origem->Vol.New();
    v1.qVol = 1;
    v1.Lacres.New().nLacre = "L1";
    v1.Lacres.New().nLacre = "L2";
    origem->Vol.New().qVol = 2;
    origem->Reboque.New().RNTC = "R";

    TTransp copia;
    copia.Assign(*origem);
    origem.reset();

    ASSERT_EQ(copia.Vol.Count(), 2);
    EXPECT_EQ(copia.Vol.Items(0).qVol, 1);
    ASSERT_EQ(copia.Vol.Items(0).Lacres.Count(), 2);
    EXPECT_EQ(copia.Vol.Items(0).Lacres.Items(0).nLacre, "L1");
    EXPECT_EQ(copia.Vol.Items(0).Lacres.Items(1).nLacre, "L2");
    EXPECT_EQ(copia.Vol.Items(1).qVol, 2);
    EXPECT_EQ(copia.Vol.Items(1).Lacres.Count(), 0);
    EXPECT_EQ(copia.Reboque.Items(0).RNTC, "R");
}

TEST(ModelAssign, PaymentsCopyTheChangeAndTheLinesInOrder) {
    auto origem = std::make_unique<TpagCollection>();
    origem->vTroco = Currency::fromRaw(25000);  // 2.50
    const TpcnFormaPagamento formas[] = {fpDinheiro, fpCartaoCredito, fpPagamentoInstantaneo};
    for (TpcnFormaPagamento f : formas) {
        TpagCollectionItem& p = origem->Add();
        p.tPag = f;
        // The amount is derived from the payment form, so each line can be checked against its own
        // form and a change of order shows up.
        p.vPag = Currency(10 + f);
    }
    origem->Items(1).tBand = bcElo;

    TpagCollection copia;
    // An old line that must disappear: its text would otherwise show up in the xPag check, or the
    // count would be four.
    copia.New().xPag = "antigo";
    copia.Assign(*origem);
    origem.reset();

    // vTroco belongs to the collection and not to a line, so copying item by item alone would miss
    // it.
    EXPECT_EQ(copia.vTroco, Currency::fromRaw(25000));
    ASSERT_EQ(copia.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copia.Items(i).tPag, formas[i]);
        EXPECT_EQ(copia.Items(i).vPag, Currency(10 + formas[i]));
        EXPECT_EQ(copia.Items(i).xPag, "");
    }
    EXPECT_EQ(copia.Items(0).tBand, NoValue<TpcnBandeiraCartao>());
    EXPECT_EQ(copia.Items(1).tBand, bcElo);
}

// The small amounts differ from field to field, so a copy that mixed up two neighbouring fields
// would fail. They are raw units, 1 being 0.0001, and would vanish if the copy rounded to two
// decimals.
TEST(ModelAssign, ItemTaxesAreCopiedWithTheNoValueMarkersAndFuelValues) {
    TDetCollection origem;
    // Refers to the tax group inside the list's first item, so it must not be used after
    // origem.Clear().
    TImposto& imp = origem.New().Imposto;
    imp.vTotTrib = Currency::fromRaw(1);
    imp.ICMS.CST = cst61;
    // The marker is set beside real values such as motDesICMSST, as the copy has to keep absent
    // and present fields apart.
    imp.ICMS.modBCST = NoValue<TpcnDeterminacaoBaseIcmsST>();
    imp.ICMS.motDesICMS = NoValue<TpcnMotivoDesoneracaoICMS>();
    imp.ICMS.motDesICMSST = mdiOutros;
    imp.ICMS.qBCMono = Currency::fromRaw(2);
    imp.ICMS.adRemICMSReten = Currency::fromRaw(3);
    imp.ICMS.qBCMonoRet = Currency::fromRaw(4);
    imp.ICMS.vICMSMonoRet = Currency::fromRaw(5);
    imp.ICMS.motRedAdRem = motOutros;
    imp.ICMS.indDeduzDeson = tieSim;
    imp.ICMS.cBenefRBC = "SP123456";
    imp.IPI.qSelo = 6;
    imp.II.vBc = Currency::fromRaw(7);
    imp.PIS.CST = pis99;
    imp.PISST.indSomaPISST = ispPISSTCompoe;
    imp.COFINS.vBCProd = Currency::fromRaw(8);
    imp.COFINSST.indSomaCOFINSST = iscCOFINSSTNaoCompoe;
    imp.ISSQN.indISSRet = iirNao;
    imp.ISSQN.cSitTrib = ISSQNcSitTribISENTA;
    imp.ICMSUFDest.vICMSUFRemet = Currency::fromRaw(9);
    origem.Items(0).Prod.vUnCom = 1.0123456789;
    origem.Items(0).Prod.CredPresumido.New().vCredPresumido = 0.5;

    TDetCollection copia;
    copia.Assign(origem);
    // Destroys the source items, which does here what resetting the pointer does in the other
    // tests.
    origem.Clear();

    ASSERT_EQ(copia.Count(), 1);
    const TImposto& c = copia.Items(0).Imposto;
    EXPECT_EQ(c.vTotTrib, Currency::fromRaw(1));
    EXPECT_EQ(c.ICMS.CST, cst61);
    EXPECT_EQ(c.ICMS.modBCST, NoValue<TpcnDeterminacaoBaseIcmsST>());
    EXPECT_EQ(c.ICMS.motDesICMS, NoValue<TpcnMotivoDesoneracaoICMS>());
    EXPECT_EQ(c.ICMS.motDesICMSST, mdiOutros);
    EXPECT_EQ(c.ICMS.qBCMono, Currency::fromRaw(2));
    EXPECT_EQ(c.ICMS.adRemICMSReten, Currency::fromRaw(3));
    EXPECT_EQ(c.ICMS.qBCMonoRet, Currency::fromRaw(4));
    EXPECT_EQ(c.ICMS.vICMSMonoRet, Currency::fromRaw(5));
    EXPECT_EQ(c.ICMS.motRedAdRem, motOutros);
    EXPECT_EQ(c.ICMS.indDeduzDeson, tieSim);
    EXPECT_EQ(c.ICMS.cBenefRBC, "SP123456");
    EXPECT_EQ(c.IPI.qSelo, 6);
    EXPECT_EQ(c.II.vBc, Currency::fromRaw(7));
    EXPECT_EQ(c.PIS.CST, pis99);
    EXPECT_EQ(c.PISST.indSomaPISST, ispPISSTCompoe);
    EXPECT_EQ(c.COFINS.vBCProd, Currency::fromRaw(8));
    EXPECT_EQ(c.COFINSST.indSomaCOFINSST, iscCOFINSSTNaoCompoe);
    EXPECT_EQ(c.ISSQN.indISSRet, iirNao);
    EXPECT_EQ(c.ISSQN.cSitTrib, ISSQNcSitTribISENTA);
    EXPECT_EQ(c.ICMSUFDest.vICMSUFRemet, Currency::fromRaw(9));
    // Exact comparison of doubles is right here, since a copy does no arithmetic and must return
    // the same bits.
    EXPECT_EQ(copia.Items(0).Prod.vUnCom, 1.0123456789);
    EXPECT_EQ(copia.Items(0).Prod.CredPresumido.Items(0).vCredPresumido, 0.5);
}

}  // namespace

namespace {

// The signature and the protocol are groups of the document beside the invoice data, so Assign has
// to copy them as well.
TEST(ModelAssign, SignatureAndProtocolAreCopiedWithTheDocument) {
    auto a = std::make_unique<TNFe>();
    a->signature.URI = "#NFe1";
    a->signature.DigestValue = "d";
    a->signature.SignatureValue = "s";
    a->signature.X509Certificate = "c";
    a->procNFe.chNFe = "35";
    a->procNFe.nProt = "135";
    a->procNFe.cStat = 100;
    a->procNFe.dhRecbto = EncodeDateTime(2024, 5, 6, 7, 8, 9);
    // Text here, unlike the numeric infNFe.Versao, so the zeros of "4.00" have to come through
    // unchanged.
    a->procNFe.Versao = "4.00";
    a->infRespTec.CNPJ = "1";

    TNFe b;
    b.Assign(*a);
    a.reset();

    EXPECT_EQ(b.signature.URI, "#NFe1");
    EXPECT_EQ(b.signature.DigestValue, "d");
    EXPECT_EQ(b.signature.SignatureValue, "s");
    EXPECT_EQ(b.signature.X509Certificate, "c");
    EXPECT_EQ(b.procNFe.chNFe, "35");
    EXPECT_EQ(b.procNFe.nProt, "135");
    EXPECT_EQ(b.procNFe.cStat, 100);
    EXPECT_EQ(b.procNFe.dhRecbto, EncodeDateTime(2024, 5, 6, 7, 8, 9));
    EXPECT_EQ(b.procNFe.Versao, "4.00");
    EXPECT_EQ(b.infRespTec.CNPJ, "1");
}

}  // namespace
