// Event types: codes written by ordinal, names, the NF-e reader, and the
// per-kind registry through which events are read.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "nfe/model/event_types.h"
#include "nfe/model/nfe_code_tables.h"

namespace {

TEST(EventTypeCodes, SixCharactersForEveryValueAndEmptyBeyond) {
    // "-99999", the code of teNaoMapeado, has six characters as well, so it needs no exception
    // here.
    for (int v = 0; v < kEnumCount<TpcnTpEvento>; ++v) {
        EXPECT_EQ(TpEventoToCodigo(static_cast<TpcnTpEvento>(v)).size(), 6u) << v;
    }
    for (int b = kEnumCount<TpcnTpEvento>; b <= 255; ++b) {
        EXPECT_EQ(TpEventoToCodigo(static_cast<TpcnTpEvento>(b)), "") << b;
    }
    // The total is fixed on purpose: adding or removing an event type has to be acknowledged here,
    // because the other loops simply follow the count.
    EXPECT_EQ(kEnumCount<TpcnTpEvento>, 76);
}

TEST(EventTypeCodes, KnownCodes) {
    struct Case {
        TpcnTpEvento value;
        const char* code;
    };
    const Case cases[] = {
        {teNaoMapeado, "-99999"},
        {teCCe, "110110"},
        {teCancelamento, "110111"},
        {teManifDestConfirmacao, "210200"},
        {teManifDestOperNaoRealizada, "210240"},
        {teEPECNFe, "110140"},
        {teCTeAutorizado, "000000"},
        {teCancSubst, "110112"},
        {teComprEntregaNFe, "110130"},
        {teAtorInteressadoNFe, "110150"},
        {teInsucessoEntregaNFe, "110192"},
        {teCancInsucessoEntregaNFe, "110193"},
    };
    for (const Case& c : cases) EXPECT_EQ(TpEventoToCodigo(c.value), c.code) << int(c.value);
}

TEST(EventTypeCodes, OnlyTheDocumentedCodesRepeat) {
    // Values are grouped by their written code, and any group with more than one member is a
    // repeated code. A set keeps the ordinals, so the order of the values does not matter.
    std::map<std::string, std::set<int>> byCode;
    for (int v = 0; v < kEnumCount<TpcnTpEvento>; ++v) {
        byCode[TpEventoToCodigo(static_cast<TpcnTpEvento>(v))].insert(v);
    }
    std::map<std::string, std::set<int>> repeated;
    for (const auto& [code, values] : byCode) {
        if (values.size() > 1) repeated[code] = values;
    }
    // Seven codes are shared by two values each, which leaves 69 distinct codes for the 76 values.
    // The maps are compared whole, so a new repetition fails just as a vanished one does.
    const std::map<std::string, std::set<int>> documented = {
        {"110112", {teEncerramento, teCancSubst}},
        {"110115", {teNaoEmbarque, teInclusaoDFe}},
        {"110116", {teAlteracaoPoltrona, tePagamentoOperacao}},
        {"110117", {teExcessoBagagem, teConfirmaServMDFe}},
        {"240140", {teCTeSubstituicao, teAutorizadoSubstituicao}},
        {"240150", {teCTeAnulacao, teAutorizadoAjuste}},
        {"240170", {teLiberacaoPrazoCanc, teLiberacaoPrazoCancelado}},
    };
    EXPECT_EQ(repeated, documented);
}

TEST(EventTypeNames, NamesAndTheValuesWithout) {
    EXPECT_EQ(TpEventoToNome(teNaoMapeado), "NaoMapeado");
    EXPECT_EQ(TpEventoToNome(teCancelamento), "Cancelamento");
    EXPECT_EQ(TpEventoToNome(teCCe), "CCe");
    EXPECT_EQ(TpEventoToNome(teCancSubst), "CancelamentoPorSubstituicao");
    EXPECT_EQ(TpEventoToNome(teautorizadoRedespIntermed), "AutorizadoRedespIntermed");
    EXPECT_EQ(TpEventoToNome(teautorizadoServMultimodal), "AutorizadoServMultimodal");
    EXPECT_EQ(TpEventoToNome(teCancInsucessoEntregaCTe), "CancInsucessoEntregaCTe");

    // These eleven values have a code but no name. One that gains a name must leave this list, and
    // the total at the end must rise with it.
    const std::set<int> without = {
        teComprEntrega,           teCancComprEntrega,       teInclusaoDFe,
        teAutorizadoSubstituicao, teAutorizadoAjuste,       teLiberacaoPrazoCancelado,
        tePagamentoOperacao,      teConfirmaServMDFe,       teAlteracaoPagtoServMDFe,
        teInsucessoEntregaNFe,    teCancInsucessoEntregaNFe};
    std::set<std::string> names;
    // The loop covers the whole byte range, so values beyond the enumeration are checked for an
    // empty name too.
    for (int v = 0; v <= 255; ++v) {
        const std::string name = TpEventoToNome(static_cast<TpcnTpEvento>(v));
        const bool expectName = v < kEnumCount<TpcnTpEvento> && without.count(v) == 0;
        EXPECT_EQ(!name.empty(), expectName) << v;
        if (!name.empty()) names.insert(name);
    }
    // 76 values less the 11 without a name leave 65. The set drops duplicates, so two values
    // sharing a name would lower the figure.
    EXPECT_EQ(names.size(), 65u);  // distinct folder names
}

TEST(NFeEventCodes, ReadsTheNFeMeaningOfRepeatedCodes) {
    struct Case {
        const char* code;
        TpcnTpEvento value;
        bool ok;
    };
    // A code written for some event type is not necessarily readable here: "110115" belongs to
    // teNaoEmbarque and teInclusaoDFe, and the NF-e reader refuses it. Codes compare exactly, so a
    // leading space fails too. "-99999" and a failure both return teNaoMapeado, and only ok
    // separates them.
    const Case cases[] = {
        {"110112", teCancSubst, true},  // not teEncerramento
        {"110111", teCancelamento, true},
        {"-99999", teNaoMapeado, true},
        {"110193", teCancInsucessoEntregaNFe, true},
        {"610601", teCTeCancelado, true},
        {"110113", teNaoMapeado, false},
        {"110115", teNaoMapeado, false},
        {" 110111", teNaoMapeado, false},
        {"", teNaoMapeado, false},
    };
    for (const Case& c : cases) {
        // Starting from the opposite of the expected flag makes the check fail if the reader
        // leaves ok untouched.
        bool ok = !c.ok;
        EXPECT_EQ(CodigoToTpEventoNFe(ok, c.code), c.value) << c.code;
        EXPECT_EQ(ok, c.ok) << c.code;
    }
}

TEST(NFeEventCodes, EveryCodeItReadsIsTheWrittenCodeOfTheValueItGives) {
    std::set<std::string> readable;
    for (int v = 0; v < kEnumCount<TpcnTpEvento>; ++v) {
        const std::string code = TpEventoToCodigo(static_cast<TpcnTpEvento>(v));
        bool ok = false;
        const TpcnTpEvento read = CodigoToTpEventoNFe(ok, code);
        if (!ok) continue;
        readable.insert(code);
        // Codes are compared instead of values because of the repeated ones: teEncerramento writes
        // "110112", which reads as teCancSubst, which writes "110112" again.
        EXPECT_EQ(TpEventoToCodigo(read), code);
    }
    // Refused codes are skipped above, so this total keeps the loop from passing with nothing
    // read. A repeated code enters the set once.
    EXPECT_EQ(readable.size(), 31u);
}

// ---- Registry -------------------------------------------------------------------

TpcnTpEvento LeitorCTe(bool& ok, std::string_view s) {
    // Accepts one code only, and gives it a different meaning from the NF-e reader, which reads
    // "110112" as teCancSubst.
    ok = s == "110112";
    return ok ? teEncerramento : teNaoMapeado;
}

// Returns teGTV together with a false flag, so a test can tell this reader's answer from the
// teNaoMapeado that the registry gives for an unknown kind.
TpcnTpEvento LeitorQueSempreFalha(bool& ok, std::string_view) {
    ok = false;
    return teGTV;
}

// Starts each case from an empty registry and leaves it as start-up fills it.
class EventRegistry : public ::testing::Test {
protected:
    void SetUp() override { ClearTpEventoRegistry(); }
    // The registry is shared by all tests in the program. Clearing comes first because the
    // earliest registration of a kind stays: a reader left under "nfe" would otherwise keep the
    // NF-e one out.
    void TearDown() override {
        ClearTpEventoRegistry();
        InitNFeEventRegistry();
    }
};

// Uses no fixture, since SetUp would clear the very contents this test looks for.
TEST(EventRegistryAtStartUp, HoldsTheNFeReader) {
    EXPECT_EQ(TpEventoRegistryCount(), 1u);
    bool ok = false;
    EXPECT_EQ(CodigoToTpEventoPorDFe(ok, "110111", "nfe"), teCancelamento);
    EXPECT_TRUE(ok);
}

TEST_F(EventRegistry, EmptyRegistryReadsNothing) {
    bool ok = true;
    EXPECT_EQ(CodigoToTpEventoPorDFe(ok, "110111", "NFe"), teNaoMapeado);
    EXPECT_FALSE(ok);
}

TEST_F(EventRegistry, KindNameIsMatchedWithoutRegardToCase) {
    InitNFeEventRegistry();
    for (const char* kind : {"NFe", "nfe", "NFE"}) {
        bool ok = false;
        EXPECT_EQ(CodigoToTpEventoPorDFe(ok, "110111", kind), teCancelamento) << kind;
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    EXPECT_EQ(CodigoToTpEventoPorDFe(ok, "110111", "CTe"), teNaoMapeado);
    EXPECT_FALSE(ok);
    // The kind is compared without trimming, so a leading space makes it an unknown one.
    EXPECT_EQ(CodigoToTpEventoPorDFe(ok, "110111", " NFe"), teNaoMapeado);
    EXPECT_FALSE(ok);
}

TEST_F(EventRegistry, FirstRegistrationOfAKindStays) {
    InitNFeEventRegistry();
    // "nfe" and "NFe" are the same kind, so this registration is ignored and the count stays at 1.
    // Had it replaced the first, the read below would give teGTV and a false ok.
    RegistrarConversorTpEvento(LeitorQueSempreFalha, "nfe");
    InitNFeEventRegistry();
    EXPECT_EQ(TpEventoRegistryCount(), 1u);
    bool ok = false;
    EXPECT_EQ(CodigoToTpEventoPorDFe(ok, "110111", "NFe"), teCancelamento);
    EXPECT_TRUE(ok);
}

TEST_F(EventRegistry, EachKindReadsARepeatedCodeItsOwnWay) {
    InitNFeEventRegistry();
    RegistrarConversorTpEvento(LeitorCTe, "cte");
    EXPECT_EQ(TpEventoRegistryCount(), 2u);
    bool ok = false;
    EXPECT_EQ(CodigoToTpEventoPorDFe(ok, "110112", "NFe"), teCancSubst);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CodigoToTpEventoPorDFe(ok, "110112", "CTE"), teEncerramento);
    EXPECT_TRUE(ok);
    // The NF-e reader knows "110111", but a lookup does not fall back on another kind's reader.
    EXPECT_EQ(CodigoToTpEventoPorDFe(ok, "110111", "CTe"), teNaoMapeado);
    EXPECT_FALSE(ok);
}

TEST_F(EventRegistry, ReaderResultAndOkArePassedThrough) {
    RegistrarConversorTpEvento(LeitorQueSempreFalha, "MDFe");
    bool ok = true;
    // teGTV must survive the false flag: the registry passes on what the reader returned and does
    // not replace it with teNaoMapeado.
    EXPECT_EQ(CodigoToTpEventoPorDFe(ok, "110112", "mdfe"), teGTV);
    EXPECT_FALSE(ok);
}

TEST_F(EventRegistry, ClearEmptiesIt) {
    // Something has to be registered first, or clearing would prove nothing.
    InitNFeEventRegistry();
    ClearTpEventoRegistry();
    EXPECT_EQ(TpEventoRegistryCount(), 0u);
    bool ok = true;
    EXPECT_EQ(CodigoToTpEventoPorDFe(ok, "110111", "NFe"), teNaoMapeado);
    EXPECT_FALSE(ok);
}

}  // namespace
