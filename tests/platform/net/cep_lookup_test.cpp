// The postal-code lookup against the CEP stand-in over verified HTTPS: the
// address of a known CEP, no address for an unknown one, and a Portuguese
// error for a bad CEP, a service that fails, answers nonsense or cannot be
// reached.
#include "platform/net/cep_lookup.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/core/exceptions.h"
#include "support/cep_stand_in.h"

using zv::TZvCEP;

namespace {

class CepLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        cep.URL = service.url();
        cep.CABundle = standin::CepStandIn::authorityPem();
        cep.TimeoutMs = 3000;
    }
    standin::CepStandIn service;
    TZvCEP cep;
};

std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const zv::EZvException& e) {
        return e.Message();
    }
    return {};
}

}  // namespace

TEST_F(CepLookupTest, AKnownCepGivesItsAddressAnUnknownOneNone) {
    const auto found = cep.BuscarPorCEP("87.013-010");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Logradouro, "Rua das Flores");
    EXPECT_EQ(found[0].Bairro, "Centro");
    EXPECT_EQ(found[0].Municipio, "Maringá");
    EXPECT_EQ(found[0].UF, "PR");
    EXPECT_EQ(found[0].IBGE_Municipio, "4115200");
    EXPECT_EQ(found[0].CEP, "87013-010");
    EXPECT_TRUE(cep.BuscarPorCEP("99999999").empty());
}

TEST_F(CepLookupTest, FailuresAreSaidInPortuguese) {
    EXPECT_EQ(messageOf([&] { cep.BuscarPorCEP("8701301"); }), "CEP deve ter 8 dígitos");
    EXPECT_EQ(service.requests(), 0u);  // a bad CEP is never sent
    service.setMode(standin::CepStandIn::Mode::failing);
    EXPECT_EQ(messageOf([&] { cep.BuscarPorCEP("87013010"); }).rfind("A consulta de CEP respondeu 500", 0),
              0u);
    service.setMode(standin::CepStandIn::Mode::garbled);
    EXPECT_EQ(messageOf([&] { cep.BuscarPorCEP("87013010"); }),
              "A consulta de CEP respondeu algo que não é um endereço.");
    cep.URL = "https://127.0.0.1:" + std::to_string(standin::closedPort()) + "/ws";
    EXPECT_EQ(messageOf([&] { cep.BuscarPorCEP("87013010"); }).rfind("Não foi possível consultar o CEP", 0),
              0u);
}

TEST(CepAnswer, AnArrayOfAddressesIsReadInOrder) {
    const auto found = zv::LerRespostaCEP(
        R"([{"cep":"01001-000","logradouro":"Praça da Sé","bairro":"Sé","localidade":"São Paulo","uf":"SP","ibge":"3550308"},
            {"cep":"01001-001","logradouro":"Praça da Sé","bairro":"Sé II","localidade":"São Paulo","uf":"SP","ibge":3550308}])");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].Bairro, "Sé II");
    EXPECT_EQ(found[1].IBGE_Municipio, "3550308");
    EXPECT_TRUE(zv::LerRespostaCEP(R"({"erro": "true"})").empty());
    EXPECT_THROW(zv::LerRespostaCEP("[1, 2]"), zv::EZvException);
    // Beyond the bounds of a parse: refused before it is parsed.
    EXPECT_THROW(zv::LerRespostaCEP(std::string(100, '[') + std::string(100, ']')), zv::EZvException);
}

// A hostile or broken service cannot hold the counter or take its memory:
// each answer ends within the lookup's time limit with a Portuguese message.
TEST_F(CepLookupTest, AHostileServiceEndsInTimeWithAMessage) {
    struct Case {
        const char* name;
        standin::CepStandIn::Mode mode;
        const char* message;
    } const cases[] = {
        {"endless", standin::CepStandIn::Mode::endless, "Não foi possível consultar o CEP: A resposta do servidor"},
        {"trickling", standin::CepStandIn::Mode::trickling, "Não foi possível consultar o CEP: Prazo"},
        {"gzip bomb", standin::CepStandIn::Mode::gzipBomb,
         "A consulta de CEP respondeu algo que não é um endereço."},
    };
    cep.TimeoutMs = 1500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.setMode(c.mode);
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(messageOf([&] { cep.BuscarPorCEP("87013010"); }).rfind(c.message, 0), 0u)
            << messageOf([&] { cep.BuscarPorCEP("87013010"); });
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    }
}

TEST_F(CepLookupTest, OnlyHttpsAddressesAreCalled) {
    cep.URL = "http://127.0.0.1:" + std::to_string(standin::closedPort()) + "/ws";
    EXPECT_EQ(messageOf([&] { cep.BuscarPorCEP("87013010"); }).rfind("Não foi possível consultar o CEP: Este serviço só aceita", 0), 0u);
}
