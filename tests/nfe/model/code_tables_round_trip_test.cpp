// Every one-to-one converter pair: the codes of all values, value -> code ->
// value, code -> value in any letter case, the first-row fallback, untrimmed
// codes, out-of-range bytes and the no-value marker.
#include <gtest/gtest.h>

#include <vector>

#include "code_tables_test_pairs.h"
#include "nfe/model/code_tables.h"
#include "nfe/model/code_tables_payment.h"
#include "nfe/model/code_tables_tax.h"
#include "nfe/model/nfe_code_tables.h"

namespace {

// Shared by the CstPis and CstCofins pairs, so a code added to just one of the two tables needs a
// list of its own.
const char* const kCstPisCofins =
    "01|02|03|04|05|06|07|08|09|49|50|51|52|53|54|55|56|60|61|62|63|64|65|66|67|70|71|72|73|74|75|98|99";

// Each entry gives a name, the writing and reading functions, the expected codes joined with "|",
// and the value of the first row. The order of the codes counts and need not ascend: TipoOperacao
// is "1|2|3|0". A bar at the start or end stands for a value with an empty code, as in "|1|0" or
// "0|1|2|". A converter belongs here only if no two of its values share a code; otherwise the
// round trip below fails.
std::vector<ConverterPair> OneToOnePairs() {
    return {
        Pair("TipoAmbiente", TipoAmbienteToCodigo, CodigoToTipoAmbiente, "1|2", taProducao),
        Pair("TipoEmissao", TipoEmissaoToCodigo, CodigoToTipoEmissao, "1|2|3|4|5|6|7|8|9", teNormal),
        Pair("TipoImpressao", TipoImpressaoToCodigo, CodigoToTipoImpressao, "0|1|2|3|4|5", tiSemGeracao),
        Pair("ProcessoEmissao", ProcessoEmissaoToCodigo, CodigoToProcessoEmissao, "0|1|2|3",
             peAplicativoContribuinte),
        Pair("TipoNFe", TipoNFeToCodigo, CodigoToTipoNFe, "0|1", tnEntrada),
        Pair("DestinoOperacao", DestinoOperacaoToCodigo, CodigoToDestinoOperacao, "1|2|3", doInterna),
        Pair("ConsumidorFinal", ConsumidorFinalToCodigo, CodigoToConsumidorFinal, "0|1", cfNao),
        Pair("PresencaComprador", PresencaCompradorToCodigo, CodigoToPresencaComprador, "0|1|2|3|4|5|9",
             pcNao),
        Pair("IndIEDest", IndIEDestToCodigo, CodigoToIndIEDest, "1|2|9", inContribuinte),
        Pair("IndicadorProcesso", IndicadorProcessoToCodigo, CodigoToIndicadorProcesso, "0|1|2|3|4|9",
             ipSEFAZ),
        Pair("ECFModRef", ECFModRefToCodigo, CodigoToECFModRef, "|2B|2C|2D", ECFModRefVazio),
        Pair("TipoAutor", TipoAutorToCodigo, CodigoToTipoAutor, "1|2|3|5|6|9", taEmpresaEmitente),
        Pair("IndOperacao", IndOperacaoToCodigo, CodigoToIndOperacao, "1|2|3", ioConsultaCSC),

        Pair("OrigemMercadoria", OrigemMercadoriaToCodigo, CodigoToOrigemMercadoria, "0|1|2|3|4|5|6|7|8|9|",
             oeNacional),
        Pair("CSOSNIcms", CSOSNIcmsToCodigo, CodigoToCSOSNIcms, "|101|102|103|201|202|203|300|400|500|900",
             csosnVazio),
        Pair("DeterminacaoBaseIcms", DeterminacaoBaseIcmsToCodigo, CodigoToDeterminacaoBaseIcms, "0|1|2|3|",
             dbiMargemValorAgregado),
        Pair("DeterminacaoBaseIcmsST", DeterminacaoBaseIcmsSTToCodigo, CodigoToDeterminacaoBaseIcmsST,
             "0|1|2|3|4|5|6", dbisPrecoTabelado),
        Pair("MotivoDesoneracaoICMS", MotivoDesoneracaoICMSToCodigo, CodigoToMotivoDesoneracaoICMS,
             "1|2|3|4|5|6|7|8|9|10|11|12|16|90", mdiTaxi),
        Pair("IndicadorEx", IndicadorExToCodigo, CodigoToIndicadorEx, "|1|0", tieNenhum),
        Pair("IndSomaPISST", IndSomaPISSTToCodigo, CodigoToIndSomaPISST, "|0|1", ispNenhum),
        Pair("IndSomaCOFINSST", IndSomaCOFINSSTToCodigo, CodigoToIndSomaCOFINSST, "|0|1", iscNenhum),
        Pair("ISSQNcSitTrib", ISSQNcSitTribToCodigo, CodigoToISSQNcSitTrib, "|N|R|S|I", ISSQNcSitTribVazio),
        Pair("IndISS", IndISSToCodigo, CodigoToIndISS, "1|2|3|4|5|6|7", iiExigivel),
        Pair("IndIncentivo", IndIncentivoToCodigo, CodigoToIndIncentivo, "1|2", iiSim),
        Pair("RegTribISSQN", RegTribISSQNToCodigo, CodigoToRegTribISSQN, "0|1|2|3|4|5|6", RTISSNenhum),
        Pair("CstIpi", CstIpiToCodigo, CodigoToCstIpi, "00|49|50|99|01|02|03|04|05|51|52|53|54|55", ipi00),
        Pair("CstPis", CstPisToCodigo, CodigoToCstPis, kCstPisCofins, pis01),
        Pair("CstCofins", CstCofinsToCodigo, CodigoToCstCofins, kCstPisCofins, cof01),

        Pair("IndicadorPagamento", IndicadorPagamentoToCodigo, CodigoToIndicadorPagamento, "0|1|2|", ipVista),
        Pair("FormaPagamento", FormaPagamentoToCodigo, CodigoToFormaPagamento,
             "01|02|03|04|05|10|11|12|13|14|15|16|17|18|19|90|98|99", fpDinheiro),
        Pair("BandeiraCartao", BandeiraCartaoToCodigo, CodigoToBandeiraCartao,
             "01|02|03|04|05|06|07|08|09|10|11|12|13|14|15|16|17|18|19|20|21|22|23|24|25|26|27|99", bcVisa),
        Pair("TpIntegra", TpIntegraToCodigo, CodigoToTpIntegra, "|1|2", tiNaoInformado),
        Pair("IndicadorTotal", IndicadorTotalToCodigo, CodigoToIndicadorTotal, "0|1", itNaoSomaTotalNFe),
        Pair("TipoViaTransp", TipoViaTranspToCodigo, CodigoToTipoViaTransp, "1|2|3|4|5|6|7|8|9|10|11|12|13",
             tvMaritima),
        Pair("TipoIntermedio", TipoIntermedioToCodigo, CodigoToTipoIntermedio, "1|2|3", tiContaPropria),

        Pair("FinalidadeNFe", FinalidadeNFeToCodigo, CodigoToFinalidadeNFe, "1|2|3|4", fnNormal),
        Pair("ModeloDF", ModeloDFToCodigo, CodigoToModeloDF, "55|65", moNFe),
        Pair("TipoOperacao", TipoOperacaoToCodigo, CodigoToTipoOperacao, "1|2|3|0", toVendaConcessionaria),
        Pair("CondicaoVeiculo", CondicaoVeiculoToCodigo, CodigoToCondicaoVeiculo, "1|2|3", cvAcabado),
        Pair("TipoArma", TipoArmaToCodigo, CodigoToTipoArma, "0|1", taUsoPermitido),
        Pair("IndEscala", IndEscalaToCodigo, CodigoToIndEscala, "S|N|", ieRelevante),
        Pair("ModalidadeFrete", ModalidadeFreteToCodigo, CodigoToModalidadeFrete, "0|1|2|3|4|9",
             mfContaEmitente),
        Pair("Autorizacao", AutorizacaoToCodigo, CodigoToAutorizacao, "0|1", taNaoPermite),
        Pair("IndIntermed", IndIntermedToCodigo, CodigoToIndIntermed, "|0|1", iiSemOperacao),
        Pair("TipoAto", TipoAtoToCodigo, CodigoToTipoAto, "|08|10|12|14|15", taNenhum),
        Pair("IndImport", IndImportToCodigo, CodigoToIndImport, "0|1", iiNacional),
        Pair("MotRedAdRem", MotRedAdRemToCodigo, CodigoToMotRedAdRem, "1|9", motTranspColetivo),
        Pair("TipoMotivo", TipoMotivoToCodigo, CodigoToTipoMotivo, "1|2|3|4", tmNaoEncontrado),
    };
}

// The fixture holds nothing itself. Each TEST_P below runs once for every pair, so a new entry in
// the list gets all the checks without further code.
class OneToOneTable : public ::testing::TestWithParam<ConverterPair> {};

// Compares the whole joined text at once, so a missing, extra, changed or swapped code shows up in
// a single message.
TEST_P(OneToOneTable, WritesTheLayoutCodeOfEveryValue) {
    EXPECT_EQ(JoinedCodes(GetParam()), GetParam().codes);
}

// Values are handled as plain numbers from 0 to count - 1, which lets one test serve every
// enumeration. Two values with the same code would fail here, because reading can return just one
// of them.
TEST_P(OneToOneTable, ValueToCodeToValue) {
    const ConverterPair& pair = GetParam();
    for (int v = 0; v < pair.count; ++v) {
        const std::string code = pair.write(v);
        bool ok = false;
        EXPECT_EQ(pair.read(ok, code), v) << "code '" << code << "'";
        EXPECT_TRUE(ok) << "code '" << code << "'";
    }
}

// Matters for codes with letters, such as "2B" or "N", which must also read as "2b" and "n". Codes
// made of digits do not change and simply repeat the round trip.
TEST_P(OneToOneTable, CodeReadsWithoutRegardToCase) {
    const ConverterPair& pair = GetParam();
    for (int v = 0; v < pair.count; ++v) {
        for (bool upper : {false, true}) {
            const std::string code = AsciiCase(pair.write(v), upper);
            bool ok = false;
            EXPECT_EQ(pair.read(ok, code), v) << "code '" << code << "'";
            EXPECT_TRUE(ok);
        }
    }
}

// Builds codes that must match no row, then expects the first row's value with ok false. For
// TipoAmbiente, " 2" gives taProducao, not the value of "2", so a caller that forgets to trim and
// ignores the flag gets a plausible but wrong value.
TEST_P(OneToOneTable, UnknownOrUntrimmedCodeGivesFirstRowValue) {
    const ConverterPair& pair = GetParam();
    // These two texts must stay absent from every table in the list; a table that gained the code
    // "x" would fail here.
    std::vector<std::string> unknown = {"no such code", "x"};
    for (int v = 0; v < pair.count; ++v) {
        const std::string code = pair.write(v);
        // An empty code has no text to pad, so it adds no case.
        if (code.empty()) continue;
        unknown.push_back(" " + code);
        unknown.push_back(code + " ");
    }
    for (const std::string& code : unknown) {
        // Set to true anew for each code, so the lookup itself has to clear it every time.
        bool ok = true;
        EXPECT_EQ(pair.read(ok, code), pair.firstRow) << "code '" << code << "'";
        EXPECT_FALSE(ok) << "code '" << code << "'";
    }
}

TEST_P(OneToOneTable, ByteOnNoRowWritesEmptyCode) {
    const ConverterPair& pair = GetParam();
    // Runs from the first byte after the enumerators through 255, which takes in the no-value
    // marker. For TipoAmbiente, with two values, that is bytes 2 to 255.
    for (int b = pair.count; b <= 255; ++b) EXPECT_EQ(pair.write(b), "") << "byte " << b;
}

// An empty code can mean three things, depending on the table. For IndicadorEx it is the row of
// value 0, for MotivoDesoneracaoICMS it is the marker, and for TipoAmbiente it is unknown and
// gives taProducao with ok false.
TEST_P(OneToOneTable, EmptyCodeReadsAsItsRowOrTheMarker) {
    const ConverterPair& pair = GetParam();
    // -1 means that no value writes the empty code. It cannot be mistaken for a value, since those
    // start at 0.
    int emptyRowValue = -1;
    for (int v = 0; v < pair.count; ++v) {
        if (pair.write(v).empty()) emptyRowValue = v;
    }
    // Comes after the search because the marker is not among the enumerators and the loop cannot
    // find it.
    if (pair.hasMarker) emptyRowValue = kNoValueByte;
    bool ok = false;
    const int value = pair.read(ok, "");
    // The test has to include 0: in tables such as TpIntegra the value with the empty code is the
    // very first one.
    if (emptyRowValue >= 0) {
        EXPECT_EQ(value, emptyRowValue);
        EXPECT_TRUE(ok);
    } else {
        EXPECT_EQ(value, pair.firstRow);
        EXPECT_FALSE(ok);
    }
}

// The pair's name becomes the last part of the test name, as in
// CodeTables/OneToOneTable.ValueToCodeToValue/TipoAmbiente. GoogleTest needs these names to be
// unique, non-empty and free of spaces and punctuation, so the names in the list must keep to
// that.
INSTANTIATE_TEST_SUITE_P(CodeTables, OneToOneTable, ::testing::ValuesIn(OneToOnePairs()),
                         [](const ::testing::TestParamInfo<ConverterPair>& info) { return info.param.name; });

}  // namespace
