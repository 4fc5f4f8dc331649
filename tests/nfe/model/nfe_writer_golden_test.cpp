// Two sample documents written byte for byte as kept in the test data. With
// ZV_UPDATE_GOLDEN=1 in the environment the files are rewritten instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "nfe_fixtures.h"

namespace {

// The fixture's name with "_" for "-".
std::string nomeDeArquivo(std::string nome) {
    for (char& c : nome)
        if (c == '-') c = '_';
    return nome;
}

std::string lerArquivo(const std::string& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ArquivoDeReferencia : public ::testing::TestWithParam<std::string> {};

TEST_P(ArquivoDeReferencia, TextoIgualByteAByte) {
    std::string caminho(ZV_TEST_DATA);
    caminho.append("/nfe/model/").append(nomeDeArquivo(GetParam())).append(".xml");
    const std::string xml = writeFixture(nfeFixture(GetParam()));
    if (const char* atualizar = std::getenv("ZV_UPDATE_GOLDEN"); atualizar && std::string(atualizar) == "1") {
        std::ofstream(caminho, std::ios::binary) << xml;
        std::cout << "rewritten: " << caminho << '\n';  // and read back below like any other
    }
    const std::string esperado = lerArquivo(caminho);
    ASSERT_FALSE(esperado.empty()) << caminho;
    EXPECT_EQ(xml, esperado);
    // The same document written twice gives the same bytes.
    EXPECT_EQ(writeFixture(nfeFixture(GetParam())), xml);
}

INSTANTIATE_TEST_SUITE_P(Amostras, ArquivoDeReferencia,
                         ::testing::Values("nfce-autorizada", "nfe-icms-ipi-transporte"),
                         [](const auto& info) { return nomeDeArquivo(info.param); });

}  // namespace
