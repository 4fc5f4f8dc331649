// The PIX client component: receiver data, binding of one provider, the
// log (event and file) and the BR Codes of static and dynamic QR codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pix/pix_brcode.h"
#include "pix/psp/psp_bancos.h"
#include "pix/psp/zv_pixcd.h"

using zv::EZvPixException;
using zv::TZvPixCD;
using zv::TZvPixRecebedor;

namespace {

constexpr const char* kTxIdCD = "ZovarTxid0000000000000000000001";

std::string mensagemCD(const std::function<void()>& f) {
    try {
        f();
    } catch (const EZvPixException& e) {
        return e.what();
    }
    return "(sem exceção)";
}

class PixCD : public ::testing::Test {
protected:
    PixCD() {
        pix.QuandoGravarLog = [this](const std::string& linha, bool& tratado) {
            log.push_back(linha);
            tratado = true;
        };
        pix.Recebedor().SetNome("Mercado Zovar");
        pix.Recebedor().SetCidade("São Paulo");
        pix.Recebedor().SetCEP("01310-100");
    }
    TZvPixCD pix;
    std::vector<std::string> log;
};

}  // namespace

TEST(PixRecebedor, NameCityAndPostalCodeAreNormalised) {
    TZvPixRecebedor r;
    r.SetNome("  José da Silva Comércio de Alimentos Ltda  ");
    EXPECT_EQ(r.Nome(), "Jose da Silva Comercio de");
    r.SetCidade(" São José dos Campos do Sul ");
    EXPECT_EQ(r.Cidade(), "Sao Jose dos Ca");
    r.SetCEP("12.245-000");
    EXPECT_EQ(r.CEP(), "12245000");
    r.SetUF(" SP ");
    EXPECT_EQ(r.UF(), "SP");
    EXPECT_NE(mensagemCD([&] { r.SetUF("XX"); }), "(sem exceção)");
    EXPECT_EQ(r.UF(), "SP");
}

TEST(PixRecebedor, MerchantCategoryCodeRange) {
    struct Caso {
        int codigo;
        bool aceito;
    };
    for (const Caso& c :
         std::vector<Caso>{{0, true}, {99, false}, {100, true}, {9999, true}, {10000, false}, {-1, false}}) {
        TZvPixRecebedor r;
        r.SetCodCategoriaComerciante(5411);
        const std::string m = mensagemCD([&] { r.SetCodCategoriaComerciante(c.codigo); });
        if (c.aceito) {
            EXPECT_EQ(m, "(sem exceção)") << c.codigo;
            EXPECT_EQ(r.CodCategoriaComerciante(), c.codigo);
        } else {
            EXPECT_EQ(m, "MCC fora da Faixa, 0100-9999") << c.codigo;
            EXPECT_EQ(r.CodCategoriaComerciante(), 5411);
        }
    }
}

TEST_F(PixCD, StaticCodeCarriesReceiverKeyAmountAndTxid) {
    const std::string p =
        pix.GerarQRCodeEstatico("12345678000195", Currency::fromRaw(105000), "Mesa 4", "PDV01");
    zv::TZvPIXQRCodeEstatico qr;
    qr.setAsString(p);
    EXPECT_EQ(qr.PixKey(), "12345678000195");
    EXPECT_EQ(qr.MerchantName(), "Mercado Zovar");
    EXPECT_EQ(qr.MerchantCity(), "Sao Paulo");
    EXPECT_EQ(qr.PostalCode(), "01310100");
    EXPECT_EQ(qr.TransactionAmount(), Currency::fromRaw(105000));
    EXPECT_EQ(qr.AdditionalInfo(), "Mesa 4");
    EXPECT_EQ(qr.TxId(), "PDV01");
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "GerarQRCodeEstatico( 10.5, 12345678000195, Mesa 4, PDV01 )");
    EXPECT_EQ(log.back(), "   " + p);
}

TEST_F(PixCD, StaticCodeCollectsEveryMissingItem) {
    pix.Recebedor().Clear();
    pix.Recebedor().SetCidade("Recife");
    const std::string m = mensagemCD([&] { pix.GerarQRCodeEstatico("", Currency(), "", ""); });
    EXPECT_EQ(m, "Nome do Recebedor não informado\nChave Pix não informada\nChave Pix inválida\n");
    EXPECT_EQ(log.back(), "EZvPixException: " + m);

    EXPECT_EQ(mensagemCD([&] { pix.GerarQRCodeEstatico(Currency(1)); }), "Componente ZvPSP não atribuido");
}

TEST_F(PixCD, StaticCodeOfTheBoundProvidersKey) {
    zv::TZvPSPBradesco psp;
    psp.SetChavePIX("12345678000195");
    pix.SetPSP(&psp);
    zv::TZvPIXQRCodeEstatico qr;
    qr.setAsString(pix.GerarQRCodeEstatico(Currency(7)));
    EXPECT_EQ(qr.PixKey(), "12345678000195");
}

TEST_F(PixCD, DynamicCodeWithoutAmountOrTxid) {
    const std::string p = pix.GerarQRCodeDinamico("pix.exemplo.com.br/qr/v2/abc");
    zv::TZvPIXQRCodeDinamico qr;
    qr.setAsString(p);
    EXPECT_EQ(qr.URL(), "pix.exemplo.com.br/qr/v2/abc");
    EXPECT_TRUE(qr.GetValueID(54).empty());
    EXPECT_EQ(qr.TxId(), "***");
    EXPECT_EQ(log[log.size() - 2], "GerarQRCodeDinamico( pix.exemplo.com.br/qr/v2/abc )");

    const std::string comValor = pix.GerarQRCodeDinamico("pix.exemplo.com.br/qr/v2/abc", kTxIdCD, Currency(3));
    qr.setAsString(comValor);
    EXPECT_EQ(qr.TransactionAmount(), Currency(3));
    EXPECT_EQ(qr.TxId(), kTxIdCD);
    EXPECT_EQ(log[log.size() - 2],
              std::string("GerarQRCodeDinamico( pix.exemplo.com.br/qr/v2/abc, ") + kTxIdCD + ", 3 )");

    pix.Recebedor().SetCidade("");
    EXPECT_EQ(mensagemCD([&] { pix.GerarQRCodeDinamico("x"); }), "Cidade do Recebedor não informada\n");
}

TEST_F(PixCD, BindingStaysInStepOnBothSides) {
    zv::TZvPSPItau itau;
    itau.Name = "PSPItau";
    {
        zv::TZvPSPSicredi sicredi;
        sicredi.Name = "PSPSicredi";
        pix.SetPSP(&itau);
        EXPECT_EQ(itau.ZvPixCD(), &pix);
        sicredi.SetZvPixCD(&pix);
        EXPECT_EQ(pix.PSP(), &sicredi);
        EXPECT_EQ(itau.ZvPixCD(), nullptr);
        EXPECT_EQ(log[0], "Atribuindo PSP: TZvPSPItau, Nome: PSPItau");
        EXPECT_EQ(log[1], "Atribuindo PSP: TZvPSPSicredi, Nome: PSPSicredi");
    }
    EXPECT_EQ(pix.PSP(), nullptr);
    EXPECT_EQ(log.back(), "Removendo PSP: TZvPSPSicredi, Nome: PSPSicredi");
    pix.SetPSP(&itau);
    pix.SetPSP(nullptr);
    EXPECT_EQ(log.back(), "Atribuindo PSP: Nil");
    EXPECT_EQ(itau.ZvPixCD(), nullptr);
    {
        TZvPixCD outro;
        itau.SetZvPixCD(&outro);
    }
    EXPECT_EQ(itau.ZvPixCD(), nullptr);
}

TEST(PixCDLog, FileLinesUnlessTheEventTakesThem) {
    const auto arquivo =
        std::filesystem::temp_directory_path() / ("zv_pixcd_" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(arquivo);
    TZvPixCD pix;
    pix.SetArqLOG(arquivo.string());
    pix.SetNivelLog(0);
    pix.RegistrarLog("primeira");
    bool tomar = true;
    pix.QuandoGravarLog = [&](const std::string&, bool& tratado) { tratado = tomar; };
    pix.RegistrarLog("tomada pelo evento");
    tomar = false;
    pix.RegistrarLog("segunda");

    std::ifstream f(arquivo);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string t = ss.str();
    EXPECT_EQ(t.find("tomada"), std::string::npos);
    std::istringstream linhas(t);
    std::string l;
    std::vector<std::string> lidas;
    while (std::getline(linhas, l)) lidas.push_back(l);
    ASSERT_EQ(lidas.size(), 2u);
    // "dd/mm/yy hh:nn:ss:zzz - text"
    EXPECT_EQ(lidas[0].size(), 21u + 3u + 8u);
    EXPECT_EQ(lidas[0].substr(21), " - primeira");
    EXPECT_EQ(lidas[0][2], '/');
    EXPECT_EQ(lidas[0][17], ':');
    EXPECT_EQ(lidas[1].substr(21), " - segunda");
    std::filesystem::remove(arquivo);

    pix.SetArqLOG((arquivo / "pasta-que-nao-existe" / "x.log").string());
    EXPECT_NO_THROW(pix.RegistrarLog("perdida"));
}

// The log holds the provider's requests and answers: it is created for the
// station's user alone, whatever the umask, and it rotates at its limit.
TEST(PixCDLog, PrivateFileThatRotatesAtItsLimit) {
    const auto arquivo =
        std::filesystem::temp_directory_path() / ("zv_pixcd_rot_" + std::to_string(::getpid()) + ".log");
    auto anterior = arquivo;
    anterior += ".1";
    std::filesystem::remove(arquivo);
    std::filesystem::remove(anterior);
    const mode_t mascara = ::umask(0022);
    TZvPixCD pix;
    pix.SetArqLOG(arquivo.string());
    pix.RegistrarLog("primeira");
    ::umask(mascara);
    struct stat st {};
    ASSERT_EQ(::stat(arquivo.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string longa(64 * 1024, 'x');
    const std::uintmax_t linhas = TZvPixCD::kMaxBytesLog / longa.size() + 4;
    for (std::uintmax_t i = 0; i < linhas; ++i) pix.RegistrarLog(longa);
    EXPECT_LE(std::filesystem::file_size(arquivo), TZvPixCD::kMaxBytesLog);
    ASSERT_TRUE(std::filesystem::exists(anterior));
    EXPECT_LE(std::filesystem::file_size(anterior), TZvPixCD::kMaxBytesLog);
    ASSERT_EQ(::stat(anterior.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::filesystem::remove(arquivo);
    std::filesystem::remove(anterior);
}
