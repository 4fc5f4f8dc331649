// Reading NF-e INI forms written by hand: key and section aliases, defaults,
// list ends, conditional groups and the errors that stop a reading.
#include <gtest/gtest.h>

#include "nfe/print/nfe_ini.h"
#include "platform/core/exceptions.h"

using namespace zv;

namespace {

// The settings that stand in for what a form leaves out. Offline emission differs from the
// teNormal that tpEmis=1 gives, so a test can tell a value that was read from a default.
TNFeIniPadroes padroes() {
    TNFeIniPadroes p;
    p.VersaoDF = ve400;
    p.Ambiente = taHomologacao;
    p.FormaEmissao = teOffLine;
    return p;
}

// Reads into the document it is given, so a test may fill fields beforehand and see which ones the
// reading left alone.
void lerIni(TNFe& d, const std::string& texto) { LerNFeIni(d, texto, padroes()); }

}  // namespace

// Writes the same note once with the old names and once with the tag names and expects equal
// results. Numero stands for nNF under the identification and for nro under the issuer, so an
// alias holds only within its section. The lines end in a bare line feed, which the reader takes
// as well as the writer's CR LF.
TEST(NFeIniReader, OldKeyNamesReadLikeTheTagNames) {
    TNFe antigo, novo;
    lerIni(antigo,
        "[Identificacao]\nCodigo=123\nNaturezaOperacao=VENDA\nModelo=55\nNumero=9\nEmissao=05/03/2024 "
        "10:00:00\n"
        "[Emitente]\nRazao=LOJA\nFantasia=L\nLogradouro=RUA A\nNumero=10\nBairro=CENTRO\nCidadeCod=3550308\n"
        "Cidade=SAO PAULO\nUF=SP\n");
    lerIni(novo,
        "[ide]\ncNF=123\nnatOp=VENDA\nmod=55\nnNF=9\ndhEmi=05/03/2024 10:00:00\n"
        "[emit]\nxNome=LOJA\nxFant=L\nxLgr=RUA A\nnro=10\nxBairro=CENTRO\ncMun=3550308\nxMun=SAO "
        "PAULO\nUF=SP\n");
    for (TNFe* d : {&antigo, &novo}) {
        EXPECT_EQ(d->Ide.cNF, 123);
        EXPECT_EQ(d->Ide.natOp, "VENDA");
        EXPECT_EQ(d->Ide.modelo, 55);
        EXPECT_EQ(d->Ide.nNF, 9);
        EXPECT_EQ(d->Ide.dEmi, EncodeDateTime(2024, 3, 5, 10, 0, 0));
        EXPECT_EQ(d->Emit.xNome, "LOJA");
        EXPECT_EQ(d->Emit.EnderEmit.nro, "10");
        EXPECT_EQ(d->Emit.EnderEmit.cMun, 3550308);
        // Neither form gives cUF; 35 follows from the issuer's UF=SP.
        EXPECT_EQ(d->Ide.cUF, 35);
        EXPECT_EQ(d->Ide.cMunFG, 3550308);  // from the issuer
    }
}

// The presence of a key decides, not its content: an empty natOp hides the old name beside it, and
// cNF=5 wins over Codigo=7.
TEST(NFeIniReader, TheTagNameWinsEvenWhenEmpty) {
    TNFe d;
    lerIni(d, "[Identificacao]\nnatOp=\nNaturezaOperacao=VENDA\ncNF=5\nCodigo=7\n");
    EXPECT_EQ(d.Ide.natOp, "");
    EXPECT_EQ(d.Ide.cNF, 5);
}

TEST(NFeIniReader, NamesAreCaseBlindAndOnlyTheFirstOfTwoCounts) {
    TNFe d;
    lerIni(d,
        "; a comment\nignored=1\n[identificacao]\nTPEMIS=1\nnNF=4\nnNF=8\n[Identificacao]\nserie=3\n"
        "[nfref001]\nrefNFe=35240300000000000000550010000000011000000010\n");
    // The default here is teOffLine, so teNormal proves that the upper-case TPEMIS was found.
    EXPECT_EQ(d.Ide.tpEmis, teNormal);
    EXPECT_EQ(d.Ide.nNF, 4);
    EXPECT_EQ(d.Ide.serie, 1);  // the second Identificacao section is not consulted
    ASSERT_EQ(d.Ide.NFref.Count(), 1);
    EXPECT_EQ(d.Ide.NFref[0].refNFe, "35240300000000000000550010000000011000000010");
}

// Only the issuer's state is given, so everything checked here is a fixed default or comes from
// padroes(): the version, the environment and the form of emission.
TEST(NFeIniReader, ADocumentWithoutIdentificationGetsTheDefaults) {
    TNFe d;
    lerIni(d, "[Emitente]\nUF=sp\n");
    EXPECT_EQ(d.infNFe.Versao, 4.0);
    EXPECT_EQ(d.Ide.modelo, 65);
    EXPECT_EQ(d.Ide.serie, 1);
    EXPECT_EQ(d.Ide.tpNF, tnSaida);
    EXPECT_EQ(d.Ide.idDest, doInterna);
    EXPECT_EQ(d.Ide.tpImp, tiRetrato);
    EXPECT_EQ(d.Ide.verProc, "ZvNFe");
    EXPECT_EQ(d.Ide.tpAmb, taHomologacao);
    EXPECT_EQ(d.Ide.tpEmis, teOffLine);
    EXPECT_EQ(d.Ide.finNFe, fnNormal);
    EXPECT_EQ(d.Ide.cUF, 0);  // "sp" is no state abbreviation in capitals
    EXPECT_EQ(d.Emit.CRT, crtRegimeNormal);
    EXPECT_EQ(d.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(d.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(d.Det.Count(), 0);
    EXPECT_EQ(d.pag.vTroco, Currency{});
}

// Reference 3 is not read because number 2 is missing. In autXML the numbers may have three or two
// digits, and an entry whose CNPJ holds no digits ends the list just as a gap does, so autXML004
// is not reached. Punctuation is stripped from the numbers that are kept.
TEST(NFeIniReader, ListsEndAtTheFirstMissingNumber) {
    TNFe d;
    lerIni(d,
        "[NFref001]\nTipo=CTe\nrefCTe=111\n[NFref003]\nrefNFe=333\n"
        "[autXML001]\nCNPJ=12.345.678/0001-95\n[autXML02]\nCPF=123.456.789-09\n[autXML003]\nCNPJ=sem\n"
        "[autXML004]\nCNPJ=1\n");
    ASSERT_EQ(d.Ide.NFref.Count(), 1);
    EXPECT_EQ(d.Ide.NFref[0].refCTe, "111");
    ASSERT_EQ(d.autXML.Count(), 2);
    EXPECT_EQ(d.autXML[0].CNPJCPF, "12345678000195");
    EXPECT_EQ(d.autXML[1].CNPJCPF, "12345678909");
}

// Without a Tipo that names a kind, the keys present decide: CNPJ with a model and number gives
// RefNF, IE with CPF gives RefNFP, and nECF with nCOO gives RefECF. Tipo=FIM does not end this
// list, unlike Codigo=FIM among the products.
TEST(NFeIniReader, ReferenceKindsAreInferredWithoutTipo) {
    TNFe d;
    lerIni(d,
        "[NFref001]\nCNPJ=1\nModelo=1\nnNF=5\n[NFref002]\nTipo=FIM\nIE=9\nCPF=2\nModelo=04\n"
        "[NFref003]\nnECF=7\nnCOO=8\nmod=2D\n[NFref004]\nTipo=OUTRA\nrefNFe=9\n");
    ASSERT_EQ(d.Ide.NFref.Count(), 4);
    EXPECT_EQ(d.Ide.NFref[0].RefNF.CNPJ, "1");
    EXPECT_EQ(d.Ide.NFref[0].RefNF.nNF, 5);
    EXPECT_EQ(d.Ide.NFref[1].RefNFP.CNPJCPF, "2");
    EXPECT_EQ(d.Ide.NFref[1].RefNFP.modelo, "04");
    EXPECT_EQ(d.Ide.NFref[2].RefECF.modelo, ECFModRef2D);
    EXPECT_EQ(d.Ide.NFref[2].RefECF.nCOO, "8");
    // The entry still counts as one of the four, although its refNFe=9 is not taken.
    EXPECT_EQ(d.Ide.NFref[3].refNFe, "");  // a kind it does not know stays empty
}

// The writer puts the change into the last payment, but a form may have it in another one. Here
// the second gives 5, and the 0 in the third must not overwrite it.
TEST(NFeIniReader, ChangeIsTakenFromAnyPaymentAboveZero) {
    TNFe d;
    lerIni(d,
        "[pag001]\ntPag=01\nvPag=10\n[pag002]\ntPag=03\nvPag=20\nvTroco=5,00\n[pag003]\ntPag=17\nvTroco=0\n");
    ASSERT_EQ(d.pag.Count(), 3);
    EXPECT_EQ(d.pag[1].tPag, fpCartaoCredito);
    EXPECT_EQ(d.pag.vTroco, Currency(5));
}

// Covers one full item, one with an empty code and the entry that ends the list. [Produto003] has
// a cProd, but its Codigo=FIM stops the reading before it becomes an item.
TEST(NFeIniReader, ItemsTakeDefaultsAndOverrides) {
    TNFe d;
    lerIni(d,
        "[Produto001]\ncProd=A1\nxProd=CAFE\nuCom=UN\nqCom=2\nvUnCom=3,5\npDevol=1\n"
        "[impostoDevol001]\npDevol=50\nvIPIDevol=2\n"
        "[DI001001]\nNumeroDI=D1\nnDi=D2\ndDi=01/02/"
        "2024\n[LADI001001001]\nnAdicao=1\n[adi001001002]\nNumeroAdicao=2\n"
        "[det002]\ncProd=\n[Produto003]\nCodigo=FIM\ncProd=X\n");
    ASSERT_EQ(d.Det.Count(), 2);
    const TDetCollectionItem& i1 = d.Det[0];
    EXPECT_EQ(i1.Prod.nItem, 1);
    // The taxable unit, quantity and price are not in the form and are copied from uCom, qCom and
    // vUnCom.
    EXPECT_EQ(i1.Prod.uTrib, "UN");
    EXPECT_EQ(i1.Prod.qTrib, Currency(2));
    EXPECT_DOUBLE_EQ(i1.Prod.vUnTrib, 3.5);
    EXPECT_EQ(i1.Prod.IndTot, itSomaTotalNFe);
    // The product section says 1, but the value in [impostoDevol001] replaces it.
    EXPECT_EQ(i1.pDevol, Currency(50));
    EXPECT_EQ(i1.vIPIDevol, Currency(2));
    ASSERT_EQ(i1.Prod.DI.Count(), 1);
    // Here the old name NumeroDI wins over nDi, the reverse of the rule for the identification
    // keys.
    EXPECT_EQ(i1.Prod.DI[0].nDi, "D1");
    // [LADI001001001] and [adi001001002] form one list: the section name is looked up anew for
    // each number.
    ASSERT_EQ(i1.Prod.DI[0].adi.Count(), 2);
    EXPECT_EQ(i1.Prod.DI[0].adi[1].nAdicao, 2);
    EXPECT_EQ(i1.Prod.DI[0].adi[1].nSeqAdi, 2);
    // An empty cProd does not end the list; the key only has to be present.
    EXPECT_EQ(d.Det[1].Prod.cProd, "");
    EXPECT_EQ(d.Det[1].Prod.nItem, 2);
}

// Each group has its own condition for being read, and unmet conditions leave the document's
// initial values.
TEST(NFeIniReader, TaxGroupsReadOnlyUnderTheirConditions) {
    TNFe d;
    lerIni(d,
        "[Produto001]\ncProd=1\n[ICMS001]\nCSOSN=102\n[IPI001]\nCST=77\ncEnq=999\n"
        "[PIS001]\nCST=01\nvBC=10\npPIS=1,65\nvPIS=0,17\nqBCProd=3\n[PISST001]\nQuantidade=2\n"
        "[COFINSST001]\nValorBase=\nQuantidade=\n[ISSQN001]\nvBC=0\ncMunFG=x\n"
        "[Produto002]\ncProd=2\n[ICMS002]\nCST=FIM\n");
    const TImposto& t = d.Det[0].Imposto;
    EXPECT_EQ(t.ICMS.CSOSN, csosn102);
    EXPECT_EQ(t.ICMS.CST, cst00);
    EXPECT_EQ(t.IPI.CST, ipi00);  // unknown CST: the table's first, nothing else read
    EXPECT_EQ(t.IPI.cEnq, "");
    // 0,17 is 1700 ten-thousandths.
    EXPECT_EQ(t.PIS.vPIS, Currency::fromRaw(1700));
    // The reader takes the quantity even under CST 01, for which the writer leaves that key out.
    EXPECT_EQ(t.PIS.qBCProd, Currency(3));
    EXPECT_EQ(t.PISST.qBCProd, Currency(2));
    // With a base of 0 the group is not read, so the invalid "x" raises no error.
    EXPECT_EQ(t.ISSQN.cMunFG, 0);
    // CST=FIM makes the reader pass over the whole ICMS group.
    EXPECT_EQ(d.Det[1].Imposto.ICMS.CSOSN, csosnVazio);
}

// A base of 10 opens the ISSQN group, where a required whole number is missing and is converted as
// an empty text. Nothing is rolled back: what was read before the error stays, and the totals,
// which come later, are still zero.
TEST(NFeIniReader, AFailingKeyStopsTheReadingWhereItIs) {
    TNFe d;
    try {
        lerIni(d,
            "[Identificacao]\nnNF=5\n[Produto001]\ncProd=1\n[Produto002]\ncProd=2\n[PIS002]\nCST=01\nvBC=1\n"
            "[ISSQN002]\nvBC=10\n[Total]\nvNF=99\n");
        FAIL();
    } catch (const EZvConvertError& e) {
        EXPECT_STREQ(e.what(), "'' não é um valor inteiro válido");
    }
    EXPECT_EQ(d.Ide.nNF, 5);
    ASSERT_EQ(d.Det.Count(), 2);
    EXPECT_EQ(d.Det[1].Imposto.PIS.vBC, Currency(1));
    EXPECT_EQ(d.Total.ICMSTot.vNF, Currency{});

    // An impossible date stops the reading in the same way as a bad integer.
    TNFe data;
    EXPECT_THROW(lerIni(data, "[pag001]\ntPag=01\ndPag=31/02/2024\n"), EZvConvertError);
}

TEST(NFeIniReader, TransportListsAndTheirSeals) {
    TNFe d;
    lerIni(d,
        "[transp]\nFretePorConta=1\nNomeRazao=TRANSP\nPlaca=ABC1234\n[Reboque001]\nplaca=R1\nUF=SP\n"
        "[Reboque002]\nplaca=\n[Reboque003]\nplaca=R3\n"
        "[vol001]\nQuantidade=3\nEspecie=CAIXA\nPesoLiquido=1,5\n[Lacre001001]\nnLacre=L1\n[Lacre001002]"
        "\nnLacre=L2\n"
        "[lacres001002]\nnLacre=P2\n[Volume002]\nqVol=x\nmarca=M\n[Volume003]\nqVol=\n");
    EXPECT_EQ(d.Transp.modFrete, mfContaDestinatario);
    EXPECT_EQ(d.Transp.Transporta.xNome, "TRANSP");
    EXPECT_EQ(d.Transp.veicTransp.placa, "ABC1234");
    // The empty plate in [Reboque002] ends the list, so the third trailer is not read.
    ASSERT_EQ(d.Transp.Reboque.Count(), 1);
    ASSERT_EQ(d.Transp.Vol.Count(), 2);
    EXPECT_EQ(d.Transp.Vol[0].qVol, 3);
    EXPECT_EQ(d.Transp.Vol[0].pesoL, Currency::fromRaw(15000));
    ASSERT_EQ(d.Transp.Vol[0].Lacres.Count(), 2);
    EXPECT_EQ(d.Transp.Vol[0].Lacres[1].nLacre, "P2");  // "lacres" wins where it exists
    // A quantity that is no number reads as 0 and keeps the volume, whereas the empty one in
    // [Volume003] ends the list.
    EXPECT_EQ(d.Transp.Vol[1].qVol, 0);
    EXPECT_EQ(d.Transp.Vol[1].marca, "M");
}

// The fields are filled beforehand so that a skipped group shows: it keeps "ANTES", while a group
// that is read would replace it.
TEST(NFeIniReader, ConditionalGroupsNeedTheirKeyValue) {
    TNFe d;
    d.Retirada.xNome = "ANTES";
    d.compra.xPed = "ANTES";
    d.infRespTec.CNPJ = "ANTES";
    lerIni(d,
        "[Retirada]\nCNPJ=\nCPF=1\nxNome=X\n[Entrega]\nCPF=123\nxNome=CLIENTE\nCEP=1310100\n"
        "[exporta]\nUFembarq=\nUFSaidaPais=SP\nxLocExporta=SANTOS\n[compra]\nxNEmp=\nxPed=\nxCont=\n"
        "[infRespTec]\n");
    EXPECT_EQ(d.Retirada.xNome, "ANTES");  // the first present key is empty
    EXPECT_EQ(d.Entrega.CNPJCPF, "123");
    EXPECT_EQ(d.Entrega.CEP, 1310100);
    EXPECT_EQ(d.Entrega.cPais, 1058);
    // One filled key of the group is enough: UFembarq is empty, yet the section is read.
    EXPECT_EQ(d.exporta.UFSaidaPais, "SP");
    EXPECT_EQ(d.exporta.xLocExporta, "SANTOS");
    // All three keys are present but empty, so the group counts as not given.
    EXPECT_EQ(d.compra.xPed, "ANTES");
    EXPECT_EQ(d.infRespTec.CNPJ, "ANTES");  // a section without lines counts as absent
}

TEST(NFeIniReader, ObservationAndSugarCaneLists) {
    TNFe d;
    lerIni(d,
        "[InfAdic001]\nCampo=A\nTexto=1\n[obsCont001]\nxCampo=B\nxTexto=2\n[InfAdic002]\nCampo=C\n["
        "obsFisco001]\n"
        "Campo=FIM\n[procRef001]\nnProc=P1\nindProc=9\n"
        "[cana]\nsafra=2023/2024\nqTotMes=1,5\n[forDia001]\ndia=5\nqtde=2\n[deduc001]\nxDed=TAXA\nvDed=1\n");
    ASSERT_EQ(d.InfAdic.obsCont.Count(), 2);
    EXPECT_EQ(d.InfAdic.obsCont[0].xCampo, "B");  // "obsCont" wins where it exists
    EXPECT_EQ(d.InfAdic.obsCont[1].xCampo, "C");
    // Campo=FIM in the first entry ends the list before anything is added.
    EXPECT_EQ(d.InfAdic.obsFisco.Count(), 0);
    ASSERT_EQ(d.InfAdic.procRef.Count(), 1);
    EXPECT_EQ(d.InfAdic.procRef[0].indProc, ipOutros);
    EXPECT_EQ(d.cana.safra, "2023/2024");
    EXPECT_DOUBLE_EQ(d.cana.qTotMes, 1.5);
    ASSERT_EQ(d.cana.fordia.Count(), 1);
    EXPECT_EQ(d.cana.fordia[0].dia, 5);
    ASSERT_EQ(d.cana.deduc.Count(), 1);

    // The day is converted strictly, and the list is read even without a [cana] section.
    TNFe ruim;
    EXPECT_THROW(lerIni(ruim, "[forDia001]\ndia=cinco\n"), EZvConvertError);
}
