// The INI form through the note collection: what the argument is (text or
// file), the settings used as defaults, the key computed after reading.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "../model/nfe_fixtures.h"
#include "nfe/print/nfe_ini.h"
#include "nfe/transport/notas_fiscais.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/exceptions.h"

using namespace zv;

namespace {

// Gives each test a note component with fixed settings and a folder of its own, which is removed
// afterwards.
class NFeIniNote : public ::testing::Test {
protected:
    TZvNFe nfe_;
    std::filesystem::path pasta_;

    void SetUp() override {
        // The test's name is part of the path, so tests of this class do not share files.
        pasta_ = std::filesystem::temp_directory_path() /
                 ("zv-nfe-ini-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(pasta_);
        auto& c = nfe_.Configuracoes();
        c.Arquivos().Salvar = false;
        c.Arquivos().SetPathSalvar(pasta_.string());
        c.WebServices().SetUF("SP");
        c.WebServices().Ambiente = taHomologacao;
        // A fixed offset keeps the results independent of the time zone of the machine.
        c.WebServices().TimeZoneConf = {tzManual, "-03:00"};
        c.Geral().ModeloDF = moNFCe;
        c.Geral().VersaoDF = ve400;
    }
    void TearDown() override { std::filesystem::remove_all(pasta_); }

    // Binary mode keeps line ends and signature bytes exactly as given. The stream is a temporary,
    // closed at the end of its statement, so the file is complete before its path is returned.
    std::string arquivo(const std::string& nome, const std::string& conteudo) {
        const auto p = pasta_ / nome;
        std::ofstream(p, std::ios::binary) << conteudo;
        return p.string();
    }

    // Returns the message of the expected exception family, or a marker if nothing was thrown.
    // Other exceptions pass through and fail the test.
    static std::string mensagem(const std::function<void()>& f) {
        try {
            f();
        } catch (const EZvException& e) {
            return e.what();
        }
        return "<nenhuma>";
    }
};

}  // namespace

// Reads the text into a second, separate component, so nothing can be left over from the first.
// The key is not taken from the text but computed from the fields read; equal keys therefore show
// that the fields it is built from survived.
TEST_F(NFeIniNote, AWrittenNoteReadsBackWithTheSameKey) {
    NotaFiscal& origem = nfe_.NotasFiscais().Add();
    writeFixture(nfeFixture("nfce-minima"), origem.NFe());
    // Both components take the environment of the sample, as the fixture's own setting could
    // differ from it.
    nfe_.Configuracoes().WebServices().Ambiente = origem.NFe().Ide.tpAmb;
    const std::string ini = GerarIni(nfe_.NotasFiscais());
    ASSERT_FALSE(ini.empty());

    TZvNFe outro;
    outro.Configuracoes().WebServices().TimeZoneConf = {tzManual, "-03:00"};
    outro.Configuracoes().Geral().ModeloDF = moNFCe;
    outro.Configuracoes().WebServices().Ambiente = origem.NFe().Ide.tpAmb;
    ASSERT_TRUE(LoadFromIni(outro.NotasFiscais(), ini));
    ASSERT_EQ(outro.NotasFiscais().Count(), 1);
    NotaFiscal& lida = outro.NotasFiscais().GetItem(0);
    EXPECT_EQ(lida.NFe().infNFe.ID, origem.NFe().infNFe.ID);
    EXPECT_FALSE(lida.XMLOriginal().empty());
    EXPECT_EQ(GerarNFeIni(lida), ini);
}

TEST_F(NFeIniNote, AnEmptyCollectionWritesNothing) { EXPECT_EQ(GerarIni(nfe_.NotasFiscais()), ""); }

// The fixture's emission form and version are changed first, so the values found must come from
// the current settings.
TEST_F(NFeIniNote, TheSettingsGiveTheMissingValues) {
    nfe_.Configuracoes().Geral().FormaEmissao = teOffLine;
    nfe_.Configuracoes().Geral().VersaoDF = ve310;
    NotaFiscal& n = nfe_.NotasFiscais().Add();
    LerArqIni(n, "[Identificacao]\nnNF=5");
    EXPECT_EQ(n.NFe().Ide.nNF, 5);
    EXPECT_EQ(n.NFe().Ide.tpEmis, teOffLine);
    EXPECT_EQ(n.NFe().Ide.tpAmb, taHomologacao);
    EXPECT_DOUBLE_EQ(n.NFe().infNFe.Versao, 3.10);
    EXPECT_FALSE(n.NFe().infNFe.ID.empty());  // the key is computed after reading
}

TEST_F(NFeIniNote, TheArgumentIsTextOrAFileName) {
    EXPECT_EQ(mensagem([&] { TextoIniDoArgumento(""); }), "String INI informada não é válida.");
    EXPECT_EQ(mensagem([&] { TextoIniDoArgumento("<a>"); }), "String INI informada não é válida.");
    // At 255 characters a text without INI characters is refused outright; at 254 it is still
    // tried as a file name, as the next check shows.
    EXPECT_EQ(mensagem([&] { TextoIniDoArgumento(std::string(255, 'a')); }),
              "String INI informada não é válida.");
    // Fills the path up to exactly 254 characters, counting one for the separator: a folder of 40
    // leaves 254 - 40 - 1 = 213 for the name.
    const std::string ausente = (pasta_ / std::string(254 - pasta_.string().size() - 1, 'b')).string();
    ASSERT_EQ(ausente.size(), 254u);
    EXPECT_EQ(mensagem([&] { TextoIniDoArgumento(ausente); }), "Arquivo: " + ausente + " não encontrado.");

    // Escapes are replaced in text given directly only.
    EXPECT_EQ(TextoIniDoArgumento("[Produto001]\nxProd=CAF\\xC9\\x4z"), "[Produto001]\nxProd=CAFÉ\\x4z");
    const std::string nome = arquivo("nota.ini", "[Produto001]\r\nxProd=CAF\\xC9\r\n");
    EXPECT_EQ(TextoIniDoArgumento(nome), "[Produto001]\r\nxProd=CAF\\xC9\r\n");
    // A file name holding the three characters is taken as text.
    EXPECT_EQ(TextoIniDoArgumento("/tmp/[a]=b.ini"), "/tmp/[a]=b.ini");
}

TEST_F(NFeIniNote, FilesAreDecodedByTheirSignature) {
    EXPECT_EQ(TextoIniDoArgumento(arquivo("a.ini", "\xEF\xBB\xBFx=\xC3\x89")), "x=É");
    // Without a signature the single byte C9 is taken as an ANSI character; it would not be valid
    // UTF-8.
    EXPECT_EQ(TextoIniDoArgumento(arquivo("b.ini", "x=\xC9")), "x=É");
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    EXPECT_EQ(TextoIniDoArgumento(arquivo("c.ini", std::string("\xFF\xFEx\0=\0\xC9\0", 8))), "x=É");
}

// The note joins the collection before its text is read and is not removed on failure. The number
// stands before the bad date and is kept; the XML would only follow a complete reading, so it is
// still empty.
TEST_F(NFeIniNote, AFailedReadingLeavesTheNoteAsFarAsItGot) {
    EXPECT_THROW(LoadFromIni(nfe_.NotasFiscais(), "[Identificacao]\nnNF=7\ndhEmi=31/02/2024\n"),
                 EZvConvertError);
    ASSERT_EQ(nfe_.NotasFiscais().Count(), 1);
    EXPECT_EQ(nfe_.NotasFiscais().GetItem(0).NFe().Ide.nNF, 7);
    EXPECT_EQ(nfe_.NotasFiscais().GetItem(0).XMLOriginal(), "");
}
