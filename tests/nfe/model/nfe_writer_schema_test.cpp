// Every sample document is written without alerts and satisfies its
// published schema.
#include <gtest/gtest.h>

#include "nfe_fixtures.h"
#include "xsd_validator.h"

namespace {

// Writes each sample from nfeFixtures and validates the XML against the schema that the fixture
// names, expecting neither alerts nor schema errors.
class EscritaValidaNoEsquema : public ::testing::TestWithParam<NFeFixture> {};

TEST_P(EscritaValidaNoEsquema, SemAlertasESemErrosDeEsquema) {
    const NFeFixture& f = GetParam();
    zv::TNFe doc;
    std::vector<std::string> alertas;
    const std::string xml = writeFixture(f, doc, &alertas);
    EXPECT_TRUE(alertas.empty()) << ::testing::PrintToString(alertas);
    const auto erros = validateAgainstSchema(xml, nfeSchemaPath(f.schemaFile));
    EXPECT_TRUE(erros.empty()) << ::testing::PrintToString(erros) << "\n" << xml;
    // rfind with position 0 tests only the start of the text: nfeProc must be the root exactly
    // when the fixture has a protocol.
    EXPECT_EQ(xml.rfind("<nfeProc", 0) == 0, f.withProtocol);
}

INSTANTIATE_TEST_SUITE_P(Amostras, EscritaValidaNoEsquema, ::testing::ValuesIn(nfeFixtures()),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // Fixture names contain hyphens, which GoogleTest does not allow in
                             // test names.
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
