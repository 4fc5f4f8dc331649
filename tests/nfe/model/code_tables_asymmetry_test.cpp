// The pairs that are not mirror images, and the row rules they rest on:
// last matching row wins, first row is the reading fallback, a value on two
// rows, separate writing and reading tables, one-way tables, the no-value
// marker.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "code_tables_test_pairs.h"
#include "nfe/model/code_tables.h"
#include "nfe/model/code_tables_payment.h"
#include "nfe/model/code_tables_tax.h"
#include "nfe/model/nfe_code_tables.h"

namespace {

// ---- The two lookups over a table of our own -----------------------------

enum Cor : std::uint8_t { corAzul, corVerde, corRoxo };
// The rows are laid out so each lookup rule shows. corAzul and corVerde stand on two rows each,
// "A" and "a" clash once case is folded, and the first row holds corVerde rather than the zero
// value corAzul, so a fallback to the first row can be told from a fallback to zero. Reordering
// the rows changes what both lookup tests expect.
constexpr CodeRow<Cor> kCores[] = {
    {"verde", corVerde}, {"A", corAzul}, {"a", corRoxo}, {"AZUL", corAzul}, {"ção", corVerde}};

// corAzul is on the rows "A" and "AZUL", corVerde on "verde" and "ção"; the later one is written
// in both cases. Cor has a fixed underlying type of one byte, so 9 is a legal value to cast to
// even though it has no enumerator, and having no row it gives the empty text instead of an error.
TEST(CodeTableLookup, ValueToCodeTakesTheLastRowOfTheValue) {
    EXPECT_EQ(BuscarTextoPorValor(corAzul, kCores), "AZUL");
    EXPECT_EQ(BuscarTextoPorValor(corVerde, kCores), "ção");
    EXPECT_EQ(BuscarTextoPorValor(static_cast<Cor>(9), kCores), "");
}

// Reading reports through two channels: the returned value and the ok flag. A failed lookup still
// returns a usable-looking value, so only the flag tells "verde" read correctly from text that
// matched nothing.
TEST(CodeTableLookup, CodeToValueTakesTheLastMatchingRowAndFallsBackToTheFirstRow) {
    struct Case {
        const char* code;
        Cor value;
        bool ok;
    };
    // Both spellings of the letter a must give corRoxo: an exact-case match would send "A" to
    // corAzul, and a search that stopped at the first hit would do the same for both.
    const Case cases[] = {
        {"a", corRoxo, true},        // "A" and "a" both match: the later row wins
        {"A", corRoxo, true},        //
        {"azul", corAzul, true},     // case does not matter
        {"VERDE", corVerde, true},   //
        {"ção", corVerde, true},     //
        {"CÇÃO", corVerde, false},   // only ASCII letters fold
        {" azul", corVerde, false},  // not trimmed; fallback is the first ROW's value
        {"", corVerde, false},       //
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of what is expected, so a lookup that forgot to set it
        // would fail the check, for successes and for failures alike.
        bool ok = !c.ok;
        // The lookup has to run in its own statement before ok is compared, because the call is
        // what sets the flag.
        EXPECT_EQ(BuscarValorPorTexto(ok, c.code, kCores), c.value) << c.code;
        EXPECT_EQ(ok, c.ok) << c.code;
    }
}

// ---- CRT: one value on two rows ----------------------------------------------

TEST(CRTTable, RegimeNormalWritesTheLaterRowAndReadsFromBoth) {
    // crtRegimeNormal has a row for the empty code and one for "3". Writing gives "3", so the row
    // with "3" must stay after the empty one; swapped, the value would be written as an empty
    // code.
    EXPECT_EQ(CRTToCodigo(crtSimplesNacional), "1");
    EXPECT_EQ(CRTToCodigo(crtSimplesExcessoReceita), "2");
    EXPECT_EQ(CRTToCodigo(crtRegimeNormal), "3");

    struct Case {
        const char* code;
        TpcnCRT value;
        bool ok;
    };
    // The empty code is a real row here, so it reads with ok true. "4" gives the same
    // crtRegimeNormal with ok false, which leaves the flag as the only difference between an
    // absent regime and an unknown one.
    const Case cases[] =
        {
            {"", crtRegimeNormal, true},     {"3", crtRegimeNormal, true},
            {"1", crtSimplesNacional, true}, {"2", crtSimplesExcessoReceita, true},
            {"4", crtRegimeNormal, false},  // first row, not the enumeration's first value
        };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(CodigoToCRT(ok, c.code), c.value) << c.code;
        EXPECT_EQ(ok, c.ok) << c.code;
    }
}

// ---- CST of ICMS: separate writing, reading and group-position tables ------

TEST(CSTIcmsTables, WritingCodeAndGroupPositionOfEveryValue) {
    struct Row {
        TpcnCSTIcms value;
        const char* code;
        const char* position;
    };
    // Several values share a code and are told apart by position alone: cst10 and cstPart10 both
    // write "10", but sit at "03" and "10a". A code does not imply a position either: cst45 and
    // cstICMSOutraUF write a code and have an empty position.
    const Row rows[] = {
        {cst00, "00", "02"},
        {cst10, "10", "03"},
        {cst20, "20", "04"},
        {cst30, "30", "05"},
        {cst40, "40", "06"},
        {cst41, "41", "06"},
        {cst45, "45", ""},
        {cst50, "50", "06"},
        {cst51, "51", "07"},
        {cst60, "60", "08"},
        {cst70, "70", "09"},
        {cst80, "80", "10"},
        {cst81, "81", "11"},
        {cst90, "90", "12"},
        {cstPart10, "10", "10a"},
        {cstPart90, "90", "10a"},
        {cstRep41, "41", "10b"},
        {cstVazio, "", ""},
        {cstICMSOutraUF, "90", ""},
        {cstICMSSN, "SN", ""},
        {cstRep60, "60", "10b"},
        {cst02, "02", "13"},
        {cst15, "15", "14"},
        {cst53, "53", "15"},
        {cst61, "61", "16"},
        // On no row on purpose: they convert to the empty code.
        {cst01, "", ""},
        {cst12, "", ""},
        {cst13, "", ""},
        {cst14, "", ""},
        {cst21, "", ""},
        {cst72, "", ""},
        {cst73, "", ""},
        {cst74, "", ""},
    };
    // Ties the list to the enumeration, so a value added there fails here until it gets a row.
    // ASSERT stops the test at once, since checking an incomplete list would say little.
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(kEnumCount<TpcnCSTIcms>));
    for (const Row& row : rows) {
        EXPECT_EQ(CSTIcmsToCodigo(row.value), row.code) << int(row.value);
        EXPECT_EQ(CSTIcmsToPosicaoGrupo(row.value), row.position) << int(row.value);
    }
    // Starts right after the last enumerator and covers the rest of the byte range, 33 to 255, so
    // a stray byte is known to give empty text from both tables.
    for (int b = kEnumCount<TpcnCSTIcms>; b <= 255; ++b) {
        EXPECT_EQ(CSTIcmsToCodigo(static_cast<TpcnCSTIcms>(b)), "");
        EXPECT_EQ(CSTIcmsToPosicaoGrupo(static_cast<TpcnCSTIcms>(b)), "");
    }
}

// Three values write "90", yet reading it can give just one, the plain cst90. The other two are
// reached through codes of their own, "90part" and "91".
TEST(CSTIcmsTables, ReadingGivesSharedCodesThePlainCstAndOwnCodesTheirVariant) {
    struct Case {
        const char* code;
        TpcnCSTIcms value;
        bool ok;
    };
    // "01" and "72" are refused although cst01 and cst72 exist, because those values have no row
    // to read from. They return cstVazio with ok false, while the empty code returns the same
    // cstVazio with ok true.
    const Case cases[] = {
        {"10", cst10, true},          {"10part", cstPart10, true}, {"90", cst90, true},
        {"90part", cstPart90, true},  {"90PART", cstPart90, true}, {"91", cstICMSOutraUF, true},
        {"41", cst41, true},          {"41rep", cstRep41, true},   {"60", cst60, true},
        {"60rep", cstRep60, true},    {"sn", cstICMSSN, true},     {"SN", cstICMSSN, true},
        {"", cstVazio, true},         {"02", cst02, true},         {"61", cst61, true},
        {"99", cstVazio, false},      {"01", cstVazio, false},     {"72", cstVazio, false},
        {"10 part", cstVazio, false},
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(CodigoToCSTIcms(ok, c.code), c.value) << c.code;
        EXPECT_EQ(ok, c.ok) << c.code;
    }
}

// Reading and writing are compared by code, not by value, since the value may change on the way.
// cstPart10 writes "10", which reads as cst10, which writes "10" again.
TEST(CSTIcmsTables, WritingNeverProducesAReadingOnlyCodeAndReadingKeepsTheWrittenCode) {
    const std::set<std::string> readingOnly = {"91", "10part", "90part", "41rep", "60rep"};
    // All 256 bytes are tried, not just the enumerators. A byte without a row writes the empty
    // code, which reads as cstVazio with ok true and is written as empty again, so the rule holds
    // for these too.
    for (int b = 0; b <= 255; ++b) {
        const auto value = static_cast<TpcnCSTIcms>(b);
        const std::string written = CSTIcmsToCodigo(value);
        EXPECT_EQ(readingOnly.count(written), 0u) << b;
        bool ok = false;
        const TpcnCSTIcms read = CodigoToCSTIcms(ok, written);
        EXPECT_TRUE(ok) << b;
        EXPECT_EQ(CSTIcmsToCodigo(read), written) << b;  // a variant reads back as its plain CST
    }
}

// ---- CSOSN group suffix and position (value to text only) -----------------

TEST(CSOSNIcmsGroups, SuffixAndPositionOfEveryValue) {
    struct Row {
        TpcnCSOSNIcms value;
        const char* suffix;
        const char* position;
    };
    // Suffixes are shared on purpose: csosn102, csosn103, csosn300 and csosn400 all give "102" at
    // "10d", and csosn202 and csosn203 both give "202" at "10f". The suffix therefore cannot be
    // turned back into one value.
    const Row rows[] = {
        {csosnVazio, "", ""},     {csosn101, "101", "10c"}, {csosn102, "102", "10d"},
        {csosn103, "102", "10d"}, {csosn201, "201", "10e"}, {csosn202, "202", "10f"},
        {csosn203, "202", "10f"}, {csosn300, "102", "10d"}, {csosn400, "102", "10d"},
        {csosn500, "500", "10g"}, {csosn900, "900", "10h"},
    };
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(kEnumCount<TpcnCSOSNIcms>));
    for (const Row& row : rows) {
        EXPECT_EQ(CSOSNIcmsToSufixoGrupo(row.value), row.suffix) << int(row.value);
        EXPECT_EQ(CSOSNIcmsToPosicaoGrupo(row.value), row.position) << int(row.value);
    }
    // This 200 is a raw byte beyond the 11 enumerators, not a code.
    EXPECT_EQ(CSOSNIcmsToSufixoGrupo(static_cast<TpcnCSOSNIcms>(200)), "");
}

// ---- The no-value marker 255 ------------------------------------------------

TEST(NoValueMarker, WritesEmptyAndIsWhatTheEmptyCodeReadsAs) {
    bool ok = false;
    EXPECT_EQ(DeterminacaoBaseIcmsSTToCodigo(NoValue<TpcnDeterminacaoBaseIcmsST>()), "");
    EXPECT_EQ(CodigoToDeterminacaoBaseIcmsST(ok, ""), NoValue<TpcnDeterminacaoBaseIcmsST>());
    EXPECT_TRUE(ok);
    // An unknown code gives the first row's value, not the marker. Only the empty code reads as
    // the marker, so "absent" and "not recognised" stay distinct.
    EXPECT_EQ(CodigoToDeterminacaoBaseIcmsST(ok, "7"), dbisPrecoTabelado);
    EXPECT_FALSE(ok);

    EXPECT_EQ(MotivoDesoneracaoICMSToCodigo(NoValue<TpcnMotivoDesoneracaoICMS>()), "");
    EXPECT_EQ(CodigoToMotivoDesoneracaoICMS(ok, ""), NoValue<TpcnMotivoDesoneracaoICMS>());
    EXPECT_TRUE(ok);

    EXPECT_EQ(BandeiraCartaoToCodigo(NoValue<TpcnBandeiraCartao>()), "");
    EXPECT_EQ(CodigoToBandeiraCartao(ok, ""), NoValue<TpcnBandeiraCartao>());
    EXPECT_TRUE(ok);
    // "28" is the first number after the run "01" to "27", so it has no row and falls back to
    // bcVisa.
    EXPECT_EQ(CodigoToBandeiraCartao(ok, "28"), bcVisa);
    EXPECT_FALSE(ok);
    EXPECT_EQ(BandeiraCartaoToDescricao(NoValue<TpcnBandeiraCartao>()), "");

    // The marker is a byte, not one more named value.
    EXPECT_EQ(static_cast<int>(NoValue<TpcnBandeiraCartao>()), 255);
    // Enumerators count up from 0, so a count below 255 keeps the marker from ever colliding with
    // a named value.
    EXPECT_LT(kEnumCount<TpcnBandeiraCartao>, 255);
}

// ---- Service layouts: three layouts share one service name ---------------

TEST(ServiceLayouts, RecepcaoEventoWritesFromThreeLayoutsAndReadsAsTheLast) {
    for (TLayOut layout : {LayNFeCCe, LayNFeEvento, LayNFeEventoAN}) {
        EXPECT_EQ(LayOutToServico(layout), "RecepcaoEvento");
    }
    bool ok = false;
    // Writing and then reading does not restore the layout: LayNFeCCe becomes "RecepcaoEvento" and
    // comes back as LayNFeEventoAN. Code that needs the exact layout must keep it rather than
    // derive it from the name.
    EXPECT_EQ(ServicoToLayOut(ok, "RecepcaoEvento"), LayNFeEventoAN);
    EXPECT_TRUE(ok);
}

TEST(ServiceLayouts, EveryOtherNamedLayoutRoundTrips) {
    int withoutName = 0;
    for (int b = 0; b < kEnumCount<TLayOut>; ++b) {
        const auto layout = static_cast<TLayOut>(b);
        const std::string servico = LayOutToServico(layout);
        if (servico.empty()) {
            ++withoutName;
            continue;
        }
        // The shared name is left out because two of its three layouts cannot read back as
        // themselves.
        if (servico == "RecepcaoEvento") continue;
        bool ok = false;
        // The name is changed to lower case first, so the round trip also shows that case does not
        // matter.
        EXPECT_EQ(ServicoToLayOut(ok, AsciiCase(servico, false)), layout) << servico;
        EXPECT_TRUE(ok);
    }
    // Layouts without a name are skipped in the loop, so the exact count is what exposes a row
    // that goes missing. The three expected ones are named below.
    EXPECT_EQ(withoutName, 3);
    for (TLayOut layout : {LayNFeURLQRCode, LayURLConsultaNFe, LayURLConsultaNFCe}) {
        EXPECT_EQ(LayOutToServico(layout), "");
    }
}

TEST(ServiceLayouts, ServiceNamesAndFallback) {
    EXPECT_EQ(LayOutToServico(LayNfeConsulta), "NfeConsultaProtocolo");
    EXPECT_EQ(LayOutToServico(LayNFeDownloadNFe), "NfeDownloadNF");
    EXPECT_EQ(LayOutToServico(LayDistDFeInt), "NFeDistribuicaoDFe");
    EXPECT_EQ(LayOutToServico(LayNFCeEPEC), "EventoEPEC");
    bool ok = false;
    EXPECT_EQ(ServicoToLayOut(ok, "nfeautorizacao"), LayNfeAutorizacao);
    EXPECT_TRUE(ok);
    // "NfeConsulta" resembles the enumerator, but the service is called "NfeConsultaProtocolo". A
    // partial name does not match and falls back to LayNfeRecepcao.
    EXPECT_EQ(ServicoToLayOut(ok, "NfeConsulta"), LayNfeRecepcao);
    EXPECT_FALSE(ok);
}

// ---- One-way tables ------------------------------------------------------------

TEST(OneWayTables, WriteOnlyVersionCodes) {
    EXPECT_EQ(VersaoDFToCodigo(ve200), "2.00");
    EXPECT_EQ(VersaoDFToCodigo(ve300), "3.00");
    EXPECT_EQ(VersaoDFToCodigo(ve310), "3.10");
    EXPECT_EQ(VersaoDFToCodigo(ve400), "4.00");
    // Byte 4 comes right after ve400 and has no row, so it writes empty text instead of the
    // nearest version.
    EXPECT_EQ(VersaoDFToCodigo(static_cast<TpcnVersaoDF>(4)), "");
    EXPECT_EQ(VersaoQrCodeToCodigo(veqr000), "0");
    EXPECT_EQ(VersaoQrCodeToCodigo(veqr100), "1");
    EXPECT_EQ(VersaoQrCodeToCodigo(veqr200), "2");
}

TEST(OneWayTables, ReadOnlyDistributionCodes) {
    struct SituacaoCase {
        const char* code;
        TSituacaoDFe value;
        bool ok;
    };
    // This table has no row for the empty code, so an absent status is a failure that still
    // returns snAutorizado. A caller that ignores ok would take it for an authorised document.
    const SituacaoCase situacoes[] = {{"1", snAutorizado, true},  {"2", snDenegado, true},
                                      {"3", snCancelado, true},   {"4", snEncerrado, true},
                                      {"5", snAutorizado, false}, {"", snAutorizado, false}};
    for (const SituacaoCase& c : situacoes) {
        bool ok = !c.ok;
        EXPECT_EQ(CodigoToSituacaoDFe(ok, c.code), c.value) << c.code;
        EXPECT_EQ(ok, c.ok) << c.code;
    }
    struct ModalCase {
        const char* code;
        TpcteModal value;
        bool ok;
    };
    // Codes are compared as text, not as numbers: "06" is mdMultimodal, while "6" matches nothing
    // and falls back to mdRodoviario.
    const ModalCase modais[] = {{"01", mdRodoviario, true}, {"02", mdAereo, true},
                                {"03", mdAquaviario, true}, {"04", mdFerroviario, true},
                                {"05", mdDutoviario, true}, {"06", mdMultimodal, true},
                                {"6", mdRodoviario, false}, {"07", mdRodoviario, false}};
    for (const ModalCase& c : modais) {
        bool ok = !c.ok;
        EXPECT_EQ(CodigoToModalCTe(ok, c.code), c.value) << c.code;
        EXPECT_EQ(ok, c.ok) << c.code;
    }
}

TEST(OneWayTables, EventSchemaNames) {
    struct Case {
        TSchemaNFe schema;
        const char* name;
    };
    // A sample of ten named schemas plus two that have no event name and give empty text.
    const Case cases[] = {
        {schEnvCCe, "e110110"},
        {schcancNFe, "e110111"},
        {schCancSubst, "e110112"},
        {schEnvEPEC, "e110140"},
        {schPedProrrog1, "e111500"},
        {schCanPedProrrog2, "e111503"},
        {schManifDestCiencia, "e210210"},
        {schCompEntrega, "e110130"},
        {schAtorInteressadoNFe, "e110150"},
        {schCancInsucessoEntregaNFe, "e110193"},
        {schNfe, ""},
        {schenvEvento, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SchemaEventoNFeToNome(c.schema), c.name) << int(c.schema);
    int named = 0;
    // Adds 1 for each byte with a non-empty name. The total of 17 covers the named schemas that
    // the sample above leaves out, so adding or dropping a row means changing this number.
    for (int b = 0; b <= 255; ++b) named += !SchemaEventoNFeToNome(static_cast<TSchemaNFe>(b)).empty();
    EXPECT_EQ(named, 17);
}

// ---- Fallback values that differ from the enumeration's first value -------

TEST(FirstRowFallback, IsTheFirstRowNotTheFirstValue) {
    bool ok = true;
    EXPECT_EQ(CodigoToCSTIcms(ok, "zz"), cstVazio);  // cstVazio is the 18th value, the first row
    EXPECT_FALSE(ok);
    EXPECT_EQ(CodigoToCRT(ok, "zz"), crtRegimeNormal);  // the third value, on the first row
    EXPECT_FALSE(ok);
    // "06" lies in the gap between "05" and "10" in the payment codes, so being within the numeric
    // range is not enough.
    EXPECT_EQ(CodigoToFormaPagamento(ok, "06"), fpDinheiro);
    EXPECT_FALSE(ok);
    // The table holds "08"; without its leading zero the code is unknown.
    EXPECT_EQ(CodigoToTipoAto(ok, "8"), taNenhum);
    EXPECT_FALSE(ok);
    // For this table the empty code is neither a row nor a marker, so it counts as unknown, unlike
    // the empty code for CRT or CST of ICMS.
    EXPECT_EQ(CodigoToCstPis(ok, ""), pis01);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CodigoToTipoAmbiente(ok, "3"), taProducao);
    EXPECT_FALSE(ok);
}

}  // namespace
