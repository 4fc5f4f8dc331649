// The DFe base component: the SEFAZ service-address table built from the
// published address lists (and its replacement file), the lookups with
// their version rule and redirections, the schema files, the file writer,
// the error path and the mail routine.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <sstream>
#include <thread>

#include "dubles_teste.h"
#include "nfe/model/dfe_exception.h"
#include "nfe/transport/mem_ini.h"
#include "nfe/transport/servicos_sefaz.h"
#include "nfe/transport/zv_dfe.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/text_utils.h"
#include "transporte_teste.h"

using namespace zv;
namespace fs = std::filesystem;

namespace {

// Splits a built-in list into rows of fields, leaving out the heading and blank lines. It is a
// plain cut at each comma: quotes mean nothing, and an empty last field is dropped ("a,b," gives
// two fields), so a caller that indexes a row relies on its last column being filled.
std::vector<std::vector<std::string>> csv(const char* texto) {
    std::vector<std::vector<std::string>> linhas;
    std::istringstream in(texto);
    std::string l;
    std::getline(in, l);  // column names
    while (std::getline(in, l)) {
        if (l.empty()) continue;
        std::vector<std::string> campos;
        std::istringstream cl(l);
        std::string campo;
        while (std::getline(cl, campo, ',')) campos.push_back(campo);
        linhas.push_back(campos);
    }
    return linhas;
}

// This and the next helpers turn the codes of the published lists into the names the service table
// uses, so that the tests can walk the lists and ask the component in its own terms.
std::string modelo(const std::string& m) { return m == "65" ? "NFCe" : "NFe"; }
std::string autoridade(const std::string& a) { return a == "SVCAN" ? "SVC-AN" : a == "SVCRS" ? "SVC-RS" : a; }
// Only "P" means production; every other code is taken as homologation.
TpcnTipoAmbiente ambiente(const std::string& a) { return a == "P" ? taProducao : taHomologacao; }
// Three services go by another name in the table; the rest keep the name of the list.
std::string servico(const std::string& s) {
    static const std::map<std::string, std::string> nomes = {
        {"NfeConsultaQR", "URL-QRCode"}, {"CscNFCe", "AdministrarCSCNFCe"}, {"RecepcaoEPEC", "EventoEPEC"}};
    const auto it = nomes.find(s);
    return it == nomes.end() ? s : it->second;
}
// The lists write a version either with a point or in hundredths: "4.00" is 4.0, and "310" without
// a point is 310 / 100 = 3.10.
double versao(const std::string& v) {
    const double n = std::stod(v);
    return v.find('.') == std::string::npos ? n / 100 : n;
}

// The base component over the built-in NF-e table, without schema versions.
class ComponenteBase : public TZvDFe {
public:
    ComponenteBase() {
        // The name selects the built-in table, the replacement file looked for in the station
        // folder (ZvNFeServicos.ini) and the name quoted in the lookup errors.
        Configuracoes().WebServices().ResourceName = "ZvNFeServicos";
        Configuracoes().Arquivos().SetIniServicos({});  // the default follows the new name
    }
};

}  // namespace

using ServiceTable = PastaTeste;
using DFeComponent = PastaTeste;

// Every address of the published lists is found under its model,
// authority, environment, service and version, with the namespace and SOAP
// action of its operation.
TEST_F(ServiceTable, EveryPublishedAddressIsFound) {
    ComponenteBase dfe;
    int conferidos = 0;
    for (const auto& e : csv(dados_sefaz::kEnderecosCsv)) {
        // Columns by position: model, authority, environment, service, WSDL name, operation,
        // version and address. The check comes before the indexing, because a short row would be
        // read out of bounds.
        ASSERT_EQ(e.size(), 8u);
        // The version goes in as the one wanted and comes back as the one found, hence a fresh
        // variable for each row. Getting the same number back proves an exact match and not a fall
        // to a lower version.
        double v = versao(e[6]);
        std::string url, ns, acao;
        dfe.LerServicoDeParams(modelo(e[0]), autoridade(e[1]), ambiente(e[2]), servico(e[3]), v, url, ns,
                               acao);
        const std::string onde = e[0] + " " + e[1] + " " + e[2] + " " + e[3] + " " + e[6];
        EXPECT_EQ(url, e[7]) << onde;
        EXPECT_DOUBLE_EQ(v, versao(e[6])) << onde;
        // A QR code address is a page to open, not a SOAP operation, so these rows have no
        // namespace or action to compare.
        if (servico(e[3]) != "URL-QRCode") {
            EXPECT_EQ(ns, "http://www.portalfiscal.inf.br/nfe/wsdl/" + e[4]) << onde;
            EXPECT_EQ(acao, "http://www.portalfiscal.inf.br/nfe/wsdl/" + e[4] + "/" + e[5]) << onde;
        }
        ++conferidos;
    }
    // Keeps the test from passing on an empty or badly cut list, where the loop would check next
    // to nothing.
    EXPECT_GT(conferidos, 300);
}

// A state served by another authority finds that authority's services.
TEST_F(ServiceTable, StatesFollowTheirAuthority) {
    ComponenteBase dfe;
    const auto enderecos = csv(dados_sefaz::kEnderecosCsv);
    int conferidos = 0;
    for (const auto& a : csv(dados_sefaz::kAutorizadoresCsv)) {
        // Columns here are model, state and the authority that serves it. A state that is its own
        // authority is already covered by the test above.
        if (a[1] == a[2]) continue;
        for (const auto& e : enderecos) {
            // Keeps the rows of the same model that belong to the serving authority. QR code
            // addresses are left out of this comparison.
            if (e[0] != a[0] || e[1] != a[2] || servico(e[3]) == "URL-QRCode") continue;
            // The state's own section answers first for what it lists itself.
            bool proprio = false;
            for (const auto& s : enderecos)
                proprio |= s[0] == a[0] && s[1] == a[1] && s[2] == e[2] && s[3] == e[3];
            // Skipping is needed because a state may list some services itself and leave the
            // others to its authority: for the listed ones the authority's address would be the
            // wrong expectation.
            if (proprio) continue;
            double v = versao(e[6]);
            std::string url;
            // The question is put under the state's own code, and the answer has to be the address
            // listed for its authority.
            dfe.LerServicoDeParams(modelo(a[0]), a[1], ambiente(e[2]), servico(e[3]), v, url);
            EXPECT_EQ(url, e[7]) << a[0] << " " << a[1] << " " << e[2] << " " << e[3];
            ++conferidos;
        }
    }
    EXPECT_GT(conferidos, 200);
}

TEST_F(ServiceTable, NfceConsultAddressesAndQrCodeVersions) {
    ComponenteBase dfe;
    for (const auto& c : csv(dados_sefaz::kConsultaNFCeCsv))
        EXPECT_EQ(dfe.LerURLDeParams("NFCe", c[1], ambiente(c[0]), "URL-ConsultaNFCe", 2), c[2])
            << c[0] << c[1];
    // The homologation lists give the QR address for version 3.00 only: a
    // version-2 or version-0 code still finds it.
    EXPECT_EQ(dfe.LerURLDeParams("NFCe", "SP", taHomologacao, "URL-QRCode", 2),
              "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
    // Version 0 finds the address too, so the rule of the highest version not above the one asked
    // does not decide here.
    EXPECT_EQ(dfe.LerURLDeParams("NFCe", "SP", taProducao, "URL-QRCode", 0),
              "https://www.nfce.fazenda.sp.gov.br/qrcode");
    double v = 2;
    std::string url;
    dfe.LerServicoDeParams("NFCe", "SP", taProducao, "URL-QRCode", v, url);
    // For a QR code the version asked for comes back untouched, unlike the event lookup in the
    // next test, which replaces it with the version found.
    EXPECT_DOUBLE_EQ(v, 2);
}

TEST_F(ServiceTable, RedirectionToTheSharedAuthority) {
    ComponenteBase dfe;
    double v = 4.00;
    std::string url;
    // SC is not its own authority for NFC-e: the address that comes back is on the shared server
    // of SVRS, while the version stays the one asked for.
    dfe.LerServicoDeParams("NFCe", "SC", taHomologacao, "NfeStatusServico", v, url);
    EXPECT_EQ(url, "https://nfce-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx");
    EXPECT_DOUBLE_EQ(v, 4.00);
    // An event of layout 4.00 uses the highest listed version below it.
    v = 4.00;
    dfe.LerServicoDeParams("NFe", "SP", taProducao, "RecepcaoEvento", v, url);
    // The version found is written back: 4.00 went in and 1.00 comes out, so a caller must set the
    // variable again before its next lookup.
    EXPECT_DOUBLE_EQ(v, 1.00);
    EXPECT_NE(url.find("fazenda.sp.gov.br"), std::string::npos);
    EXPECT_DOUBLE_EQ(dfe.LerVersaoDeParams("NFe", "AC", taProducao, "NfeConsultaCadastro", 4.00), 2.00);
}

TEST_F(ServiceTable, LookupErrors) {
    ComponenteBase dfe;
    double v = 4;
    std::string url;
    // Returns the text of the error a lookup raises. The version is reset on every call because a
    // lookup may change it.
    auto mensagem = [&](std::string_view m, std::string_view uf, std::string_view s) {
        return mensagemDe([&] {
            v = 4;
            dfe.LerServicoDeParams(m, uf, taProducao, s, v, url);
        });
    };
    // The model is checked before the state, and both before the table is searched.
    EXPECT_EQ(mensagem("", "SP", "NfeStatusServico"), "ModeloDFe não pode ser vazio");
    EXPECT_EQ(mensagem("NFe", "", "NfeStatusServico"), "UF não pode ser vazia");
    // No NFC-e section for the contingency authorities.
    EXPECT_EQ(mensagem("NFCe", "SVC-AN", "NfeAutorizacao"),
              "Sessão \"NFCe_SVC-AN_P\", não encontrada no arquivo \"ZvNFeServicos\"");
    // Here the section exists but lacks the service, and the message differs from that of a
    // missing section. Section names are built as model, authority and environment letter, as in
    // NFe_SP_P.
    EXPECT_EQ(mensagem("NFe", "SP", "NfeDownloadNF"),
              "URL para o serviço \"NfeDownloadNF\" não encontrada na sessão \"NFe_SP_P\" no arquivo "
              "\"ZvNFeServicos\"");
}

TEST_F(ServiceTable, ReplacementFileVersionRuleAndLoops) {
    // The file has to be in the station folder before the component's first lookup, which is when
    // the table is read. XX holds the version cases, AA leads into a loop between BB and CC, and
    // ME points to itself.
    gravar("ZvNFeServicos.ini",
           "; teste\n"
           "[NFe_XX_P]\nNfeStatusServico_2.00=http://x/2\nNfeStatusServico_3.10=http://x/310\n"
           "NfeConsultaCadastro_4.00=\nNfeInutilizacao=http://x/qualquer\n"
           "[NFe_AA_P]\nUsar=NFe_BB_P\n[NFe_BB_P]\nUsar=NFe_CC_P\n[NFe_CC_P]\nUsar=NFe_BB_P\n"
           "[NFe_ME_P]\nUsar=NFe_ME_P\n");
    ComponenteBase dfe;
    double v = 4.00;
    std::string url;
    // Asked for 4.00 with 2.00 and 3.10 listed, the highest one not above it answers: 3.10. The
    // later request for 2.50 falls to 2.00 by the same rule.
    dfe.LerServicoDeParams("NFe", "XX", taProducao, "NfeStatusServico", v, url);
    EXPECT_EQ(url, "http://x/310");
    EXPECT_DOUBLE_EQ(v, 3.10);
    v = 2.50;
    dfe.LerServicoDeParams("NFe", "XX", taProducao, "nfestatusservico", v, url);  // case-blind keys
    EXPECT_EQ(url, "http://x/2");
    v = 4.00;
    // A key without a version suffix serves any version when no suffixed key fits.
    dfe.LerServicoDeParams("NFe", "XX", taProducao, "NfeInutilizacao", v, url);
    EXPECT_EQ(url, "http://x/qualquer");
    EXPECT_DOUBLE_EQ(v, 4.00);  // the bare key: the requested version stays
    // The file replaces the whole table.
    EXPECT_THROW(dfe.LerURLDeParams("NFe", "SP", taProducao, "NfeStatusServico", 4), EZvDFeException);

    auto erro = [&](std::string_view uf, std::string_view s) {
        return mensagemDe([&] {
            v = 4;
            dfe.LerServicoDeParams("NFe", uf, taProducao, s, v, url);
        });
    };
    // An empty address counts as missing.
    EXPECT_EQ(erro("XX", "NfeConsultaCadastro"),
              "URL para o serviço \"NfeConsultaCadastro\" não encontrada na sessão \"NFe_XX_P\" no arquivo "
              "\"ZvNFeServicos\"");
    EXPECT_EQ(erro("ME", "NfeStatusServico"),
              "Redirecionamento circular detectado: Sessão \"NFe_ME_P\" no arquivo \"ZvNFeServicos\"");
    // The path is AA, BB, CC and BB again: the message names the first section met twice, BB, and
    // not AA where the search began.
    EXPECT_EQ(erro("AA", "NfeStatusServico"),
              "Redirecionamento circular detectado: Sessão \"NFe_BB_P\" no arquivo \"ZvNFeServicos\"");
}

TEST_F(ServiceTable, TableIsReadOncePerComponent) {
    ComponenteBase dfe;
    // This first lookup loads the table into the component. The file written next comes too late
    // for it and counts only for a component created, and first asked, afterwards.
    EXPECT_FALSE(dfe.LerURLDeParams("NFe", "SP", taProducao, "NfeStatusServico", 4).empty());
    gravar("ZvNFeServicos.ini", "[NFe_SP_P]\nNfeStatusServico_4.00=http://outro\n");
    EXPECT_NE(dfe.LerURLDeParams("NFe", "SP", taProducao, "NfeStatusServico", 4), "http://outro");
    ComponenteBase novo;
    EXPECT_EQ(novo.LerURLDeParams("NFe", "SP", taProducao, "NfeStatusServico", 4), "http://outro");
}

TEST_F(ServiceTable, BaseComponentHasNoBuiltInTableOfItsOwnName) {
    // The plain base class keeps its default table name, ZvServicos, and no built-in table exists
    // under it. A component built on it has to set a name of its own, as ComponenteBase does.
    TZvDFe dfe;
    try {
        dfe.LerURLDeParams("NFe", "SP", taProducao, "NfeStatusServico", 4);
        FAIL();
    } catch (const EZvDFeException& e) {
        EXPECT_STREQ(e.what(), "Recurso ZvServicos não encontrado");
    }
}

TEST_F(ServiceTable, TableShape) {
    TMemIniFile ini;
    ini.SetText(TabelaServicosSefaz());
    // 27 states with NF-e, plus AN, SVAN, SVRS, SVC-AN, SVC-RS; 27 with NFC-e
    // plus SVRS; each in two environments.
    const auto secoes = ini.ReadSections();
    // (27 + 5) authorities times 2 environments gives 64 sections, and (27 + 1) times 2 gives the
    // 56 for NFC-e. The SOAP_NFe_ sections do not count, since the prefix is compared at the start
    // of the name.
    EXPECT_EQ(std::count_if(secoes.begin(), secoes.end(), [](auto& s) { return str::StartsStr("NFe_", s); }),
              64);
    EXPECT_EQ(std::count_if(secoes.begin(), secoes.end(), [](auto& s) { return str::StartsStr("NFCe_", s); }),
              56);
    // Usar names the section that answers in place of this one. The same state may be sent to
    // different authorities by model, as MA is here; a state with its own services, such as SP,
    // has no such key.
    EXPECT_EQ(ini.ReadString("NFe_MA_H", "Usar"), "NFe_SVAN_H");
    EXPECT_EQ(ini.ReadString("NFCe_MA_H", "Usar"), "NFCe_SVRS_H");
    EXPECT_EQ(ini.ReadString("NFCe_SP_P", "Usar"), "");
    // SoapAction holds the name of another section, not an action itself, so that section must
    // exist too.
    EXPECT_EQ(ini.ReadString("NFe_BA_P", "SoapAction"), "SOAP_NFe_BA_P");
    EXPECT_TRUE(ini.SectionExists("SOAP_NFe_BA_P"));
}

// ---- Schema files ---------------------------------------------------------------

TEST_F(DFeComponent, SchemaFiles) {
    TZvNFe nfe;
    nfe.Configuracoes().Arquivos().SetPathSchemas(pastaEsquemas());
    double v = 4.00;
    std::string arquivo;
    // The version works both ways here as well: it goes in as the highest acceptable and comes
    // back as that of the file chosen.
    nfe.LocalizarArquivoSchema("Nfe", v, arquivo);
    EXPECT_EQ(arquivo, pastaEsquemas() + "nfe_v4.00.xsd");
    EXPECT_DOUBLE_EQ(v, 4.00);
    // With no file for 5.00 the nearest lower one is taken, 4.00; 3.50 falls to 3.10 in the same
    // way.
    v = 5.00;
    nfe.LocalizarArquivoSchema("consStatServ", v, arquivo);
    EXPECT_EQ(arquivo, pastaEsquemas() + "consStatServ_v4.00.xsd");
    EXPECT_DOUBLE_EQ(v, 4.00);
    v = 3.50;
    nfe.LocalizarArquivoSchema("consStatServ", v, arquivo);
    EXPECT_EQ(arquivo, pastaEsquemas() + "consStatServ_v3.10.xsd");
    // Nothing exists at or below 0.5. That is no exception: the file name comes back empty and the
    // version 0, and the caller has to look at them.
    v = 0.5;
    nfe.LocalizarArquivoSchema("consStatServ", v, arquivo);
    EXPECT_EQ(arquivo, "");
    EXPECT_DOUBLE_EQ(v, 0);

    EXPECT_EQ(nfe.SchemaDoServico("NfeStatusServico"), "consStatServ");
    EXPECT_EQ(nfe.SchemaDoServico("NfeAutorizacao"), "Nfe");
    // Sending and authorising both validate the invoice itself, so they share one schema. The QR
    // code has none and gives an empty name, from which no file name is built either.
    EXPECT_EQ(nfe.SchemaDoServico("NfeRecepcao"), "Nfe");
    EXPECT_EQ(nfe.SchemaDoServico("URL-QRCode"), "");
    EXPECT_EQ(nfe.GerarNomeArqSchema(LayNfeAutorizacao, 4.00), pastaEsquemas() + "nfe_v4.00.xsd");
    EXPECT_EQ(nfe.GerarNomeArqSchema(LayNFeURLQRCode, 4.00), "");

    // The version of a service is that of its schema file.
    nfe.Configuracoes().WebServices().SetUF("SP");
    nfe.Configuracoes().WebServices().Ambiente = taProducao;
    // The version starts at 0 and is filled in by the call: the schema file gives 4.00, and the
    // address is then looked up for that version with the state and environment set above.
    double versaoServico = 0;
    std::string url, ns, acao;
    nfe.LerServicoDeParams(LayNfeStatusServico, versaoServico, url, ns, acao);
    EXPECT_DOUBLE_EQ(versaoServico, 4.00);
    EXPECT_EQ(url, "https://nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx");
    EXPECT_EQ(nfe.LerVersaoDeParams(LayNFeEvento), "1.00");

    // The version is read from the file name alone; a name without a version part gives empty
    // text.
    EXPECT_EQ(nfe.VersaoDoArquivoSchema("consStatServ_v4.00.xsd"), "4.00");
    EXPECT_EQ(nfe.VersaoDoArquivoSchema("tiposBasico.xsd"), "");
    // Versions are written with two decimals, and 0, which stands for no version, becomes empty
    // text. Reading accepts a comma as well and gives 0 for text that is no number.
    EXPECT_EQ(nfe.FormatarVersao(3.1), "3.10");
    EXPECT_EQ(nfe.FormatarVersao(0), "");
    EXPECT_DOUBLE_EQ(nfe.LerNumeroVersao("1,01"), 1.01);
    EXPECT_DOUBLE_EQ(nfe.LerNumeroVersao("x"), 0);
}

TEST_F(DFeComponent, EmptySchemaFolder) {
    TZvNFe nfe;
    fs::create_directories(pasta_ / "vazia");
    nfe.Configuracoes().Arquivos().SetPathSchemas(caminho("vazia"));
    double v = 4;
    std::string url;
    try {
        // The qualified call picks the base class's overload that takes model, state and service
        // as text. It still needs the schema folder: with no schema file there, the lookup fails
        // before any address is returned.
        nfe.TZvDFe::LerServicoDeParams("NFe", "SP", taProducao, "NfeStatusServico", v, url);
        FAIL();
    } catch (const EZvDFeException& e) {
        // The folder was set without a final slash, and the message shows it with one: the setting
        // adds it.
        EXPECT_EQ(std::string(e.what()),
                  "Nenhum arquivo de Schema encontrado na pasta: \n" + caminho("vazia") + "/");
    }
}

// ---- Writing files, errors and the log hook -----------------------------------------

TEST_F(DFeComponent, GravarWritesUtf8WithTheDeclaration) {
    TZvNFe nfe;
    nfe.Configuracoes().Arquivos().SetPathSalvar(caminho("salvos"));
    const std::string declarado = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ção</a>";
    // A text that already declares UTF-8 goes to disk byte for byte, in the default save folder.
    ASSERT_TRUE(nfe.Gravar("um.xml", declarado));
    EXPECT_EQ(ler(caminho("salvos/um.xml")), declarado);
    // A folder passed in replaces the default one and is created when missing. The text gains the
    // declaration it lacks and loses its "<->" marks.
    ASSERT_TRUE(nfe.Gravar("dois.xml", "<a>ção<-><-></a>", caminho("outra")));
    EXPECT_EQ(ler(caminho("outra/dois.xml")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ção</a>");
    // A name that carries a path wins over the folder argument, which is not even created. The
    // text is in ISO-8859-1: its single byte E7 is written as the two UTF-8 bytes of ç, and the
    // declaration is changed to match.
    ASSERT_TRUE(nfe.Gravar(caminho("propria/tres.xml"),
                           "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE7</a>", caminho("ignorada"),
                           false));
    EXPECT_EQ(ler(caminho("propria/tres.xml")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ç</a>");
    EXPECT_FALSE(fs::exists(caminho("ignorada")));
    // A second write replaces the file and leaves no temporary file behind.
    ASSERT_TRUE(nfe.Gravar("um.xml", "<b/>"));
    EXPECT_EQ(ler(caminho("salvos/um.xml")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><b/>");
    EXPECT_EQ(std::distance(fs::directory_iterator(caminho("salvos")), fs::directory_iterator()), 1);
}

TEST_F(DFeComponent, GravarFailuresGoThroughTheErrorPath) {
    TZvNFe nfe;
    try {
        // With no log hook set, the error path ends in an exception that joins the general text
        // and the cause with a line break.
        nfe.Gravar("", "<a/>", caminho("x"));
        FAIL();
    } catch (const EZvDFeException& e) {
        EXPECT_STREQ(e.what(), "Erro ao salvar.\nNome de arquivo não informado");
    }
    std::vector<std::string> log;
    // A hook that marks the error as handled turns the exception into a false result, so a caller
    // that sets one must check what Gravar returns.
    nfe.OnGerarLog = [&](const std::string& linha, bool& tratado) {
        log.push_back(linha);
        tratado = true;
    };
    // An ordinary file sits where the folder should be, so the folder cannot be created and the
    // write has to fail.
    gravar("ocupado", "arquivo no lugar da pasta");
    EXPECT_FALSE(nfe.Gravar("a.xml", "<a/>", caminho("ocupado")));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(str::StartsStr("ERRO: Erro ao salvar.\n", log[0])) << log[0];
}

// Stations sharing a log folder write files of the same name at once (every
// send's request is "1-env-lot.xml"): each write replaces the file whole and
// none of them fails.
TEST_F(DFeComponent, WritersOfOneFileAtOnceNeverFail) {
    const std::string arquivo = caminho("logs/1-env-lot.xml");
    constexpr int kEscritores = 8, kVezes = 40;
    std::atomic<int> falhas{0};
    std::vector<std::thread> escritores;
    for (int e = 0; e < kEscritores; ++e)
        escritores.emplace_back([&, e] {
            // Each writer has its own letter and length, writer 3 for example 1,003 times "d", so
            // bytes of two writers mixed in one file can be seen.
            const std::string conteudo(1000 + e, static_cast<char>('a' + e));
            for (int i = 0; i < kVezes; ++i) {
                try {
                    // An exception that leaves a thread's function ends the whole program, so
                    // failures are counted here and checked after the join.
                    GravarArquivoInteiro(arquivo, conteudo);
                } catch (const std::exception&) {
                    ++falhas;
                }
            }
        });
    for (std::thread& t : escritores) t.join();
    EXPECT_EQ(falhas.load(), 0);
    const std::string lido = ler(arquivo);
    // Also makes sure the text is not empty before its first character is used as the pattern for
    // the whole.
    ASSERT_GE(lido.size(), 1000u);
    EXPECT_EQ(lido, std::string(lido.size(), lido[0])) << "one writer's whole content";
    EXPECT_EQ(std::distance(fs::directory_iterator(caminho("logs")), fs::directory_iterator()), 1)
        << "no temporary file left";
}

TEST_F(DFeComponent, GerarExceptionAndTheLogHook) {
    TZvDFe dfe;
    // Starts as true so that the false read afterwards shows that FazerLog itself clears it when
    // no hook is set.
    bool tratado = true;
    dfe.FazerLog("linha", tratado);
    EXPECT_FALSE(tratado);
    try {
        const std::runtime_error causa("falha de rede");
        dfe.GerarException("Não foi possível enviar.", &causa);
        FAIL();
    } catch (const EZvDFeException& e) {
        EXPECT_STREQ(e.what(), "Não foi possível enviar.\nfalha de rede");
    }
    std::string registrado;
    dfe.OnGerarLog = [&](const std::string& linha, bool& t) {
        registrado = linha;
        // The hook decides error by error: a text holding "tolerado" counts as handled and
        // GerarException returns normally, while any other still raises after being logged.
        t = linha.find("tolerado") != std::string::npos;
    };
    EXPECT_NO_THROW(dfe.GerarException("erro tolerado"));
    EXPECT_EQ(registrado, "ERRO: erro tolerado");
    EXPECT_THROW(dfe.GerarException("outro"), EZvDFeException);
}

TEST_F(DFeComponent, MailThroughTheLinkedComponent) {
    TZvNFe nfe;
    const std::string xml = "<NFe/>";
    try {
        // The link is checked first: without a mail component the call raises before anything is
        // sent.
        nfe.EnviarEmail("a@b.com", "Nota", {}, {}, {}, &xml, "n.xml");
        FAIL();
    } catch (const EZvDFeException& e) {
        EXPECT_STREQ(e.what(), "Componente ZvMail não associado");
    }
    std::vector<TStatusZvNFe> estados;
    // Records the status at every change, to show that sending enters the mail status once and
    // leaves it again.
    nfe.OnStatusChange = [&](TZvComponent&) { estados.push_back(nfe.Status()); };
    MailGravado mail;
    nfe.SetMAIL(&mail);
    nfe.EnviarEmail("cliente@x.com", "Sua nota", {"<b>Obrigado</b>", "Volte sempre"}, {"copia@x.com"},
                    {"/tmp/danfe.pdf"}, &xml, "chave-nfe.xml", {"loja@x.com"}, {"oculta@x.com"});
    // The order matters: Clear and ClearAttachments come before the new content, so nothing of an
    // earlier mail remains, and Send comes last. Each body line ends in a line break, and the
    // alternative body is the same text without its tags.
    const std::vector<std::string> esperado = {"Clear",
                                               "To:cliente@x.com",
                                               "Subject:Sua nota",
                                               "Body:<b>Obrigado</b>\nVolte sempre\n",
                                               "AltBody:Obrigado\nVolte sempre\n",
                                               "ClearAttachments",
                                               "Attach:chave-nfe.xml=<NFe/>",
                                               "AttachFile:/tmp/danfe.pdf",
                                               "CC:copia@x.com",
                                               "BCC:oculta@x.com",
                                               "ReplyTo:loja@x.com",
                                               "Send"};
    EXPECT_EQ(mail.passos, esperado);
    EXPECT_EQ(estados, (std::vector<TStatusZvNFe>{stNFeEmail, stIdle}));
    // A failed send still returns to idle.
    mail.falhar = true;
    // The status has to be restored on the way out of the exception too, or the component would
    // stay in the mail status after one failed send.
    EXPECT_THROW(nfe.EnviarEmail("a@b.com", "x", {}, {}, {}, nullptr, ""), std::runtime_error);
    EXPECT_EQ(nfe.Status(), stIdle);
}

TEST_F(DFeComponent, MailLinkIsDroppedWhenTheMailComponentGoes) {
    TZvNFe nfe;
    {
        // The link is a plain pointer to an object the fiscal component does not own. When the
        // mail component is destroyed at the end of this block the link has to be cleared, or
        // MAIL() would point to a dead object.
        MailGravado mail;
        nfe.SetMAIL(&mail);
        EXPECT_EQ(nfe.MAIL(), &mail);
    }
    EXPECT_EQ(nfe.MAIL(), nullptr);
    // And the other way round: a mail component outliving the fiscal one.
    MailGravado mail;
    {
        // Here the fiscal component goes first. The mail component, destroyed at the end of the
        // test, must no longer reach for it; there is no value to compare, and getting through the
        // destructors is the check.
        TZvNFe outro;
        outro.SetMAIL(&mail);
    }
    SUCCEED();
}
