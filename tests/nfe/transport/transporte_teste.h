// Shared pieces of the transmission tests: a temporary folder that is also
// the station folder (and holds the key file of protected secrets), and an
// NF-e component set up on it with a test certificate and the published
// schemas.
#pragma once

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

#include <unistd.h>

#include "certificado_teste.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/secret_box.h"
#include "platform/core/station_folder.h"

class PastaTeste : public ::testing::Test {
protected:
    std::filesystem::path pasta_ = std::filesystem::temp_directory_path() /
                                   ("zv_nfe_transport_" + std::to_string(::getpid()) + "_" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string estacaoAntes_;

    void SetUp() override {
        std::filesystem::remove_all(pasta_);
        std::filesystem::create_directories(pasta_);
        estacaoAntes_ = zv::stationFolder();
        zv::setStationFolder(pasta_.string());
        zv::secret::setKeyFile((pasta_ / "secret.key").string());
    }
    void TearDown() override {
        zv::secret::setKeyFile({});
        zv::setStationFolder(estacaoAntes_);
        std::filesystem::remove_all(pasta_);
    }
    std::string caminho(const std::string& nome) const { return (pasta_ / nome).string(); }
    std::string gravar(const std::string& nome, const std::string& bytes) const {
        const auto p = pasta_ / nome;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    static std::string ler(const std::string& caminho) {
        std::ifstream f(caminho, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
};

// The message of the exception the call raises; "sem erro" when none.
inline std::string mensagemDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "sem erro";
}

// The bytes in upper-case hexadecimal, and the SHA-1 digest of a text so.
inline std::string hexMaiusculo(std::string_view bytes) {
    std::string r;
    char b[3];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X", c);
        r += b;
    }
    return r;
}
inline std::string sha1Hex(const std::string& texto) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(texto.data(), texto.size(), md, &n, EVP_sha1(), nullptr);
    return hexMaiusculo(std::string_view(reinterpret_cast<const char*>(md), n));
}

// Runs "xmlsec1 --verify" on the signed text, trusting the test authority;
// 0 when the signature verifies. The tool's output goes to `log`.
inline int verificarComXmlsec1(const std::string& assinado, const std::filesystem::path& pasta,
                               std::string& log, const Pkcs12Teste& cert = certificadoPadrao()) {
    const auto arquivo = pasta / "xmlsec1-assinado.xml";
    const auto ca = pasta / "xmlsec1-ca.pem";
    const auto saida = pasta / "xmlsec1.log";
    std::ofstream(arquivo, std::ios::binary) << assinado;
    std::ofstream(ca, std::ios::binary) << cert.caPem;
    const std::string cmd = "xmlsec1 --verify --id-attr:Id infNFe --trusted-pem '" + ca.string() + "' '" +
                            arquivo.string() + "' > '" + saida.string() + "' 2>&1";
    const int r = std::system(cmd.c_str());
    std::ifstream f(saida, std::ios::binary);
    log.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return r;
}

// The folder of the published NF-e schemas, with a trailing "/".
inline std::string pastaEsquemas() {
    std::string pasta = ZV_SOURCE_DIR;
    pasta += "/nfe/schemas/PL_009_V4/";
    return pasta;
}

// The component as the console sets it up: homologation, SP, the test
// certificate (password stored protected), the schemas, notes below the
// folder.
inline void configurarComponente(zv::TZvNFe& nfe, const std::filesystem::path& pasta,
                                 const Pkcs12Teste& cert = certificadoPadrao()) {
    auto& c = nfe.Configuracoes();
    c.Certificados().SetDadosPFX(cert.pkcs12);
    c.Certificados().SetSenha(zv::secret::protect("senha-teste"));
    c.Arquivos().SetPathSchemas(pastaEsquemas());
    c.Arquivos().SetPathSalvar((pasta / "Docs").string());
    c.Arquivos().PathNFe = (pasta / "NFe").string();
    c.WebServices().SetUF("SP");
    c.WebServices().Ambiente = taHomologacao;
    c.WebServices().TimeZoneConf = {zv::tzManual, "-03:00"};
}
