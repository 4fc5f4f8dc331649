// Writing NF-e INI forms: the layout of the text, the conditions of the
// written sections and the key check.
#include <gtest/gtest.h>

#include "../model/nfe_fixtures.h"
#include "nfe/print/nfe_ini.h"
#include "nfe/transport/nfe_exception.h"
#include "platform/core/text_utils.h"

using namespace zv;

namespace {

// A sample NFC-e with its access key.
void amostra(TNFe& d) { writeFixture(nfeFixture("nfce-minima"), d); }

// The lines of one section of a written text, without the section line.
std::string secao(const std::string& ini, const std::string& nome) {
    // The line break belongs to the search text, so the offset behind it is the first character of
    // the section's first line.
    const std::string abre = "[" + nome + "]\r\n";
    const auto ini0 = ini.find(abre);
    // The marker keeps an absent section apart from written content, so a test can ask for absence
    // with a plain comparison.
    if (ini0 == std::string::npos) return "<ausente>";
    // The section ends at the line break before the next bracket, and the 2 added below keeps that
    // break in the result. For "[A]\r\nx=1\r\n[B]" the header takes 5 characters and the break is
    // at 8, so 8 + 2 - 0 - 5 = 5 characters come back: "x=1\r\n". The last section runs to the end
    // of the text.
    const auto fim = ini.find("\r\n[", ini0 + abre.size());
    return ini.substr(ini0 + abre.size(),
                      fim == std::string::npos ? std::string::npos : fim + 2 - ini0 - abre.size());
}

bool tem(const std::string& ini, const std::string& trecho) { return ini.find(trecho) != std::string::npos; }

}  // namespace

// Tries an empty key, one that is too short and one that is wrong in a single digit, each for both
// models.
TEST(NFeIniWriter, ADocumentWithoutAValidKeyIsRefused) {
    TNFe d;
    amostra(d);
    std::string trocado = d.infNFe.ID;
    // A '0' becomes '1' and anything else becomes '0', so the digit differs whatever the sample
    // holds. The rest of the key stays valid, which leaves the check digit as the reason for the
    // refusal.
    trocado.back() = trocado.back() == '0' ? '1' : '0';  // wrong check digit
    for (const std::string& id : {std::string(), std::string("NFe123"), trocado}) {
        d.infNFe.ID = id;
        // The document stays an NFC-e throughout, so the prefix of the message follows the model
        // passed in and not the document.
        for (auto [modelo, prefixo] : {std::pair{moNFe, "NFe"}, std::pair{moNFCe, "NFCe"}}) {
            try {
                GerarNFeIni(d, modelo);
                // Records the failure without leaving the test, so the remaining keys are still
                // tried.
                ADD_FAILURE() << id;
            } catch (const EZvNFeException& e) {
                EXPECT_EQ(std::string(e.what()),
                          std::string(prefixo) + " Inconsistente para gerar INI. Chave Inválida.");
            }
        }
    }
}

TEST(NFeIniWriter, SectionsFollowOneAnotherWithoutBlankLines) {
    TNFe d;
    amostra(d);
    const std::string ini = GerarNFeIni(d, moNFCe);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The version 4.0 is written in the general number form, as "4".
    EXPECT_EQ(ini.rfind("[infNFe]\r\nID=" + d.infNFe.ID + "\r\nVersao=4\r\n[Identificacao]\r\n", 0), 0u);
    EXPECT_TRUE(str::EndsStr("\r\n", ini));
    EXPECT_FALSE(tem(ini, "\r\n\r\n"));
    EXPECT_FALSE(tem(ini, "\n\n"));
    // Order of the fixed sections.
    std::size_t ultimo = 0;
    // Each name must stand further on than the one before it. Starting from 0 works because
    // [infNFe] comes first, so even [Identificacao] has a position above 0.
    for (const char* nome :
         {"[Identificacao]", "[Emitente]", "[Destinatario]", "[Produto001]", "[ICMS001]", "[ICMSUFDEST001]",
          "[PIS001]", "[COFINS001]", "[Total]", "[ISSQNtot]", "[retTrib]", "[Transportador]", "[Fatura]",
          "[pag001]", "[infIntermed]", "[DadosAdicionais]", "[cana]", "[infRespTec]", "[procNFe]"}) {
        const auto p = ini.find(nome);
        // Stops here on a missing section: npos would pass as a larger position and then make
        // every later name fail.
        ASSERT_NE(p, std::string::npos) << nome;
        EXPECT_GT(p, ultimo) << nome;
        ultimo = p;
    }
    EXPECT_TRUE(str::EndsStr("\r\nindDeduzDeson=\r\n", secao(ini, "ICMS001")));  // empty code, empty value
    // The search is case sensitive, so this pins the lower-case spelling of the key. The reader
    // ignores case and would not notice a change.
    EXPECT_TRUE(tem(secao(ini, "Identificacao"), "tpemis="));
}

// The change is a field of the payment group, not of one payment, so the writer has to pick a
// section for it. With payments of 10 and 20 it goes into pag002, and without payments there is no
// section to hold it.
TEST(NFeIniWriter, ChangeGoesOnceIntoTheLastPayment) {
    TNFe d;
    amostra(d);
    d.pag.Clear();
    d.pag.New().vPag = Currency(10);
    d.pag.New().vPag = Currency(20);
    d.pag.vTroco = Currency(5);
    std::string ini = GerarNFeIni(d, moNFCe);
    EXPECT_FALSE(tem(secao(ini, "pag001"), "vTroco"));
    EXPECT_TRUE(str::EndsStr("vTroco=5\r\n", secao(ini, "pag002")));

    d.pag.Clear();
    ini = GerarNFeIni(d, moNFCe);
    EXPECT_FALSE(tem(ini, "vTroco"));
    EXPECT_FALSE(tem(ini, "[pag"));
}

// Section numbers are positions in the list: an entry that is left out still uses up its number,
// and the later ones are not moved up.
TEST(NFeIniWriter, EntriesKeepTheirPositionsAsNumbers) {
    TNFe d;
    amostra(d);
    d.Ide.NFref.New().refNFe = "35240300000000000000550010000000011000000010";
    d.Ide.NFref.New();  // no content: no section
    d.Ide.NFref.New().refCTe = "35240300000000000000570010000000011000000010";
    TProd& p = d.Det[0].Prod;
    p.DI.New();  // no number: no declaration is written
    p.DI.New().nDi = "D2";
    p.detExport.New();  // nothing in it: not written
    p.detExport.New().nDraw = "N2";
    p.detExport.New().nRE = "R3";
    const std::string ini = GerarNFeIni(d, moNFCe);
    EXPECT_EQ(secao(ini, "NFRef001"), "Tipo=NFe\r\nrefNFe=35240300000000000000550010000000011000000010\r\n");
    EXPECT_EQ(secao(ini, "NFRef002"), "<ausente>");
    EXPECT_EQ(secao(ini, "NFRef003"), "Tipo=CTe\r\nrefCTe=35240300000000000000570010000000011000000010\r\n");
    // The open bracket text matches both [DI001001] and [DI001002], so the second declaration is
    // also left out although it has a number.
    EXPECT_FALSE(tem(ini, "[DI001"));
    EXPECT_EQ(secao(ini, "detExport001001"), "<ausente>");
    EXPECT_EQ(secao(ini, "detExport001002"), "nDraw=N2\r\nnRe=\r\nchNFe=\r\nqExport=0\r\n");
    EXPECT_EQ(secao(ini, "detExport001003"), "nDraw=\r\nnRe=R3\r\nchNFe=\r\nqExport=0\r\n");

    // The reader stops a list at the first missing number. NFRef002 is absent, so NFRef003 is not
    // reached and one reference is left; detExport001001 is absent, so no export entry is read.
    TNFe lido;
    LerNFeIni(lido, ini, {});
    ASSERT_EQ(lido.Ide.NFref.Count(), 1);
    EXPECT_EQ(lido.Det[0].Prod.detExport.Count(), 0);
}

// The same medicine is written twice with only the layout version changed, so the different keys
// come from the version and not from the filled fields.
TEST(NFeIniWriter, MedicinesFollowTheLayoutVersion) {
    TNFe d;
    amostra(d);
    TmedCollectionItem& m = d.Det[0].Prod.med.New();
    m.cProdANVISA = "1234567890123";
    m.nLote = "L1";
    m.vPMC = Currency(9);
    std::string ini = GerarNFeIni(d, moNFCe);
    EXPECT_EQ(secao(ini, "Medicamento001001"), "cProdANVISA=1234567890123\r\nxMotivoIsencao=\r\nvPMC=9\r\n");

    d.infNFe.Versao = 3.10;
    ini = GerarNFeIni(d, moNFCe);
    // The dates were never set; a zero date is written as 30/12/1899 rather than left empty.
    EXPECT_EQ(secao(ini, "Medicamento001001"),
              "nLote=L1\r\nqLote=0\r\ndFab=30/12/1899\r\ndVal=30/12/1899\r\nvPMC=9\r\n");
    // The batch form does not carry cProdANVISA, and reading it back creates no medicine.
    TNFe lido;
    LerNFeIni(lido, ini, {});
    EXPECT_EQ(lido.Det[0].Prod.med.Count(), 0);
}

// The amounts stay the same while the CST changes, so a missing key is due to the CST. Code 01
// writes base and rate, 03 quantity and unit rate, 99 both pairs, and 07 its code alone.
TEST(NFeIniWriter, PisWritesTheKeysOfItsSituation) {
    TNFe d;
    amostra(d);
    TPIS& pis = d.Det[0].Imposto.PIS;
    pis.vBC = Currency(100);
    // Raw values count ten-thousandths: 16500 / 10000 is written as 1,65.
    pis.pPIS = Currency::fromRaw(16500);
    pis.vPIS = Currency::fromRaw(16500);
    pis.qBCProd = Currency(3);
    struct Caso {
        TpcnCstPis cst;
        const char* esperado;
    } casos[] = {
        {pis01, "CST=01\r\nvBC=100\r\npPIS=1,65\r\nvPIS=1,65\r\n"},
        {pis03, "CST=03\r\nqBCProd=3\r\nvAliqProd=0\r\nvPIS=1,65\r\n"},
        {pis99, "CST=99\r\nvBC=100\r\npPIS=1,65\r\nqBCProd=3\r\nvAliqProd=0\r\nvPIS=1,65\r\n"},
        {pis07, "CST=07\r\n"},
    };
    for (const Caso& c : casos) {
        pis.CST = c.cst;
        EXPECT_EQ(secao(GerarNFeIni(d, moNFCe), "PIS001"), c.esperado);
    }
}

TEST(NFeIniWriter, SectionsOfAnAuthorisedNfceAsWritten) {
    TNFe d;
    writeFixture(nfeFixture("nfce-autorizada"), d);
    const std::string ini = GerarNFeIni(d, moNFCe);
    // Compares whole sections, so a new, renamed or moved key shows up here. Unset dates appear as
    // 30/12/1899, and an unset indIntermed keeps its key with an empty value.
    EXPECT_EQ(secao(ini, "Identificacao"),
              "cUF=35\r\ncNF=40506070\r\nnatOp=VENDA DE MERCADORIA\r\nindPag=0\r\nModelo=65\r\nSerie=1\r\n"
              "nNF=104\r\ndhEmi=17/05/2024 12:30:15\r\ndhSaiEnt=30/12/1899\r\ntpNF=1\r\nidDest=1\r\n"
              "cMunFG=3550308\r\ntpAmb=2\r\ntpImp=4\r\ntpemis=1\r\nfinNFe=1\r\nindFinal=1\r\nindPres=1\r\n"
              "indIntermed=\r\nprocEmi=0\r\nverProc=Zovar 1.0\r\ndhCont=30/12/1899\r\nxJust=\r\n");
    // The CNPJ, IE and phone are written with punctuation, whereas CEP is a number and so has no
    // leading zero.
    EXPECT_EQ(
        secao(ini, "Emitente"),
        "CNPJCPF=11.222.333/0001-81\r\nxNome=PADARIA E LANCHONETE BOM SABOR LTDA\r\nxFant=BOM SABOR\r\n"
        "IE=111.222.333.444\r\nIEST=\r\nIM=\r\nCNAE=\r\nCRT=1\r\nxLgr=AVENIDA PAULISTA\r\nnro=1000\r\n"
        "xCpl=LOJA 2\r\nxBairro=BELA VISTA\r\ncMun=3550308\r\nxMun=SAO PAULO\r\nUF=SP\r\nCEP=1310100\r\n"
        "cPais=1058\r\nxPais=BRASIL\r\nFone=(11) 3333-4444\r\n");
    EXPECT_EQ(
        secao(ini, "pag001"),
        "tPag=01\r\nxPag=\r\nvPag=25\r\ndPag=30/12/1899\r\nCNPJPag=\r\nUFPag=\r\nindPag=\r\ntpIntegra=\r\n"
        "CNPJ=\r\ntBand=\r\ncAut=\r\nCNPJReceb=\r\nidTermPag=\r\nvTroco=0\r\n");
    EXPECT_EQ(secao(ini, "PIS001"), "CST=49\r\n");
    EXPECT_TRUE(str::StartsStr("tpAmb=", secao(ini, "procNFe")));
    EXPECT_TRUE(tem(secao(ini, "procNFe"), "\r\nchNFe=" + d.procNFe.chNFe + "\r\n"));
}

// The list number in these section names has one digit, so nine entries fit and a tenth could not
// be told from the first. The writer refuses the document instead of dropping or overwriting an
// entry.
TEST(NFeIniWriter, AListLongerThanItsNumbersIsRefused) {
    TNFe d;
    amostra(d);
    for (int j = 0; j < 9; ++j)
        d.Det[0].Prod.CredPresumido.New().cCredPresumido = std::string("C").append(std::to_string(j));
    EXPECT_NO_THROW(GerarNFeIni(d, moNFCe));
    d.Det[0].Prod.CredPresumido.New().cCredPresumido = "C9";
    try {
        GerarNFeIni(d, moNFCe);
        FAIL();
    } catch (const EZvNFeException& e) {
        EXPECT_STREQ(e.what(), "A lista gCred tem 10 entradas; o formulário INI comporta até 9.");
    }
}
