// The fiscal settings tree: defaults, the rules on writing, what reaches the
// security layer, and the folders of notes and events.
#include <gtest/gtest.h>

#include "nfe/model/dfe_exception.h"
#include "nfe/transport/configuracoes.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/text_utils.h"
#include "transporte_teste.h"

using namespace zv;
namespace fs = std::filesystem;

using Configuracoes = PastaTeste;

// Expected paths are built from pasta_, the fixture's folder, so the default folders must be
// resolved under it and not under the working directory.
TEST_F(Configuracoes, Defaults) {
    TZvNFe nfe;
    TConfiguracoesNFe& c = nfe.Configuracoes();
    EXPECT_EQ(c.Name, "Configuracoes");
    EXPECT_EQ(c.Geral().Name, "GeralConf");
    EXPECT_EQ(c.WebServices().Name, "WebServicesConf");
    EXPECT_EQ(c.Certificados().Name, "CertificadosConf");
    EXPECT_EQ(c.Arquivos().Name, "ArquivosConf");
    EXPECT_EQ(c.RespTec().Name, "RespTecConf");

    const TGeralConfNFe& g = c.Geral();
    // No library is chosen yet; SecurityLibraries shows how this value follows from the three
    // separate ones.
    EXPECT_EQ(g.SSLLib(), libNone);
    EXPECT_EQ(g.FormaEmissao, teNormal);
    EXPECT_TRUE(g.Salvar);
    EXPECT_TRUE(g.ExibirErroSchema);
    EXPECT_EQ(g.FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    EXPECT_TRUE(g.RetirarAcentos);
    EXPECT_TRUE(g.RetirarEspacos);
    EXPECT_FALSE(g.IdentarXML);
    EXPECT_TRUE(g.ValidarDigest);
    EXPECT_EQ(g.ModeloDF, moNFe);
    EXPECT_EQ(g.VersaoDF, ve400);
    EXPECT_FALSE(g.AtualizarXMLCancelado);
    EXPECT_EQ(g.IdCSC(), "");
    EXPECT_EQ(g.CSC(), "");
    EXPECT_EQ(g.VersaoQRCode, veqr200);
    EXPECT_TRUE(g.CamposFatObrigatorios);
    EXPECT_EQ(g.ForcarGerarTagRejeicao938, fgtNunca);
    EXPECT_EQ(g.ForcarGerarTagRejeicao906, fgtNunca);

    const TWebServicesConf& w = c.WebServices();
    // The state and its numeric code go together: SP is 35 here, and WritingRules checks that RJ
    // moves the code to 33.
    EXPECT_EQ(w.UF(), "SP");
    EXPECT_EQ(w.UFCodigo(), 35);
    EXPECT_EQ(w.Ambiente, taHomologacao);
    EXPECT_FALSE(w.Visualizar);
    EXPECT_FALSE(w.Salvar);
    EXPECT_EQ(w.AguardarConsultaRet, 0);
    EXPECT_EQ(w.Tentativas(), 5);
    EXPECT_EQ(w.IntervaloTentativas(), 1000);
    EXPECT_EQ(w.TimeOut(), 5000);
    EXPECT_EQ(w.SSLType(), LT_TLSv1_2);
    EXPECT_EQ(w.QuebradeLinha, "|");
    EXPECT_EQ(w.ResourceName, "ZvNFeServicos");
    EXPECT_EQ(w.TimeZoneConf.ModoDeteccao, tzSistema);

    EXPECT_TRUE(c.Certificados().VerificarValidade);
    EXPECT_EQ(c.RespTec().IdCSRT, 0);

    TArquivosConfNFe& a = c.Arquivos();
    EXPECT_TRUE(a.Salvar);
    EXPECT_EQ(a.PathSalvar(), pasta_.string() + "/Docs/");
    EXPECT_EQ(a.PathSchemas(), pasta_.string() + "/Schemas/");
    EXPECT_EQ(a.IniServicos(), pasta_.string() + "/ZvNFeServicos.ini");
    EXPECT_FALSE(a.SalvarApenasNFeProcessadas);
    EXPECT_FALSE(a.EmissaoPathNFe);

    // The base tree names its own table.
    TConfiguracoes base;
    // The NF-e tree reads ZvNFeServicos for the same setting, so the name depends on which class
    // of settings is built.
    EXPECT_EQ(base.WebServices().ResourceName, "ZvServicos");
    EXPECT_EQ(base.Arquivos().PathSalvar(), "");  // no owner: no default
}

TEST_F(Configuracoes, OwnerMustBeAFiscalComponent) {
    TZvComponent outro;
    // A try block instead of EXPECT_THROW, because the text of the message is compared too. FAIL
    // ends the test if the constructor accepts the wrong owner.
    try {
        TConfiguracoes c(&outro);
        FAIL();
    } catch (const EZvDFeException& e) {
        EXPECT_STREQ(e.what(), "Owner de TConfiguracoes deve ser do tipo TZvDFe");
    }
    TZvNFe nfe;
    TConfiguracoes c(&nfe);
    // A second tree may be built on a component that already has its own; it only has to keep the
    // owner it was given.
    EXPECT_EQ(c.Owner(), &nfe);
}

TEST_F(Configuracoes, WritingRules) {
    TZvNFe nfe;
    TConfiguracoesNFe& c = nfe.Configuracoes();
    struct CasoCSC {
        const char* escrito;
        const char* lido;
    };
    // The identifier reads back as six digits: "42" with spaces around it becomes 000042, and text
    // that is not a number, or no text, counts as zero.
    for (const CasoCSC& k : {CasoCSC{"1", "000001"}, CasoCSC{"123456", "123456"}, CasoCSC{" 42 ", "000042"},
                             CasoCSC{"abc", "000000"}, CasoCSC{"", "000000"}}) {
        c.Geral().SetIdCSC(k.escrito);
        EXPECT_EQ(c.Geral().IdCSC(), k.lido) << k.escrito;
    }
    c.Geral().SetCSC("  ABCD-1234  ");
    EXPECT_EQ(c.Geral().CSC(), "ABCD-1234");

    // Zero and negative counts leave the attempts at 5, while 8 is taken as given.
    c.WebServices().SetTentativas(0);
    EXPECT_EQ(c.WebServices().Tentativas(), 5);
    c.WebServices().SetTentativas(-3);
    EXPECT_EQ(c.WebServices().Tentativas(), 5);
    c.WebServices().SetTentativas(8);
    EXPECT_EQ(c.WebServices().Tentativas(), 8);
    // An interval of 200 still reads 1000, and 2500 is kept, so a short interval cannot make the
    // retries follow each other faster than that.
    c.WebServices().SetIntervaloTentativas(200);
    EXPECT_EQ(c.WebServices().IntervaloTentativas(), 1000);
    c.WebServices().SetIntervaloTentativas(2500);
    EXPECT_EQ(c.WebServices().IntervaloTentativas(), 2500);

    // Lower or mixed case, an unknown state, an empty text and three letters are all ignored
    // without an error: both the state and its code keep the earlier SP and 35.
    for (const char* invalida : {"sp", "XX", "", "SPX", "Rj"}) {
        c.WebServices().SetUF(invalida);
        EXPECT_EQ(c.WebServices().UF(), "SP") << invalida;
        EXPECT_EQ(c.WebServices().UFCodigo(), 35);
    }
    c.WebServices().SetUF("RJ");
    EXPECT_EQ(c.WebServices().UF(), "RJ");
    EXPECT_EQ(c.WebServices().UFCodigo(), 33);

    // A format with no marker at all would hide what the alert is about, so it falls back to the
    // default, as the empty one does. A format with %MSG% and %TAG% is kept as written.
    c.Geral().SetFormatoAlerta("sem marcadores");
    EXPECT_EQ(c.Geral().FormatoAlerta(), std::string(kFormatoAlertaPadrao));
    c.Geral().SetFormatoAlerta("");
    EXPECT_EQ(c.Geral().FormatoAlerta(), std::string(kFormatoAlertaPadrao));
    c.Geral().SetFormatoAlerta("%MSG% em %TAG%");
    EXPECT_EQ(c.Geral().FormatoAlerta(), "%MSG% em %TAG%");

    // Spaces are removed inside the number as well as around it, and the letters go to upper case.
    // The security layer must hold the same normalized text.
    c.Certificados().SetNumeroSerie(" 5a 17 ff ");
    EXPECT_EQ(c.Certificados().NumeroSerie(), "5A17FF");
    EXPECT_EQ(nfe.SSL().NumeroSerie(), "5A17FF");
}

// SSLLib is a preset over three separate choices (cryptography, HTTP and XML signature). Writing
// it sets the three, and reading it names the preset that matches them, or libCustom when none
// does.
TEST_F(Configuracoes, SecurityLibraries) {
    TZvNFe nfe;
    TGeralConf& g = nfe.Configuracoes().Geral();
    g.SetSSLLib(libOpenSSL);
    EXPECT_EQ(g.SSLCryptLib(), cryOpenSSL);
    EXPECT_EQ(g.SSLHttpLib(), httpOpenSSL);
    EXPECT_EQ(g.SSLXmlSignLib(), xsXmlSec);
    EXPECT_EQ(g.SSLLib(), libOpenSSL);
    EXPECT_EQ(nfe.SSL().SSLHttpLib, httpOpenSSL);
    // Changing one of the three breaks the match with the OpenSSL preset, so the preset now reads
    // as custom.
    g.SetSSLHttpLib(httpWinINet);
    EXPECT_EQ(g.SSLLib(), libCustom);
    EXPECT_EQ(nfe.SSL().SSLHttpLib, httpWinINet);
    g.SetSSLLib(libCustom);  // leaves the three
    EXPECT_EQ(g.SSLHttpLib(), httpWinINet);
    g.SetSSLLib(libWinCrypt);
    EXPECT_EQ(g.SSLCryptLib(), cryWinCrypt);
    EXPECT_EQ(g.SSLHttpLib(), httpWinHttp);
    EXPECT_EQ(g.SSLXmlSignLib(), xsLibXml2);
    // Set one by one, in any mix of calls, the three still add up to a known preset, which shows
    // that the preset is worked out from them.
    g.SetSSLHttpLib(httpIndy);
    g.SetSSLCryptLib(cryCapicom);
    g.SetSSLXmlSignLib(xsMsXmlCapicom);
    EXPECT_EQ(g.SSLLib(), libCapicomDelphiSoap);
}

// Each setter must pass its value on to the security layer, since the test reads the layer's
// fields without any call in between that would copy them.
TEST_F(Configuracoes, TransportAndCertificateSettingsReachTheSecurityLayer) {
    TZvNFe nfe;
    TConfiguracoesNFe& c = nfe.Configuracoes();
    c.WebServices().SetProxyHost("proxy.local");
    c.WebServices().SetProxyPort("3128");
    c.WebServices().SetProxyUser("caixa");
    c.WebServices().SetProxyPass("zv1:guardada");
    c.WebServices().SetTimeOut(9000);
    c.WebServices().SetTimeOutPorThread(true);
    c.WebServices().SetSSLType(LT_TLSv1_3);
    c.Certificados().SetArquivoPFX("/certificados/loja.pfx");
    TDFeSSL& ssl = nfe.SSL();
    EXPECT_EQ(ssl.ProxyHost, "proxy.local");
    EXPECT_EQ(ssl.ProxyPort, "3128");
    EXPECT_EQ(ssl.ProxyUser, "caixa");
    // A password that already carries the zv1: prefix arrives unchanged, neither wrapped again nor
    // opened on the way.
    EXPECT_EQ(ssl.ProxyPass, "zv1:guardada");
    EXPECT_EQ(ssl.TimeOut, 9000);
    EXPECT_TRUE(ssl.TimeOutPorThread);
    EXPECT_EQ(ssl.SSLType, LT_TLSv1_3);
    EXPECT_EQ(ssl.ArquivoPFX(), "/certificados/loja.pfx");
    // The test never writes the namespace; it has to come from the NF-e component itself.
    EXPECT_EQ(ssl.NameSpaceURI, "http://www.portalfiscal.inf.br/nfe");
}

// With none of the separation flags on, the CNPJ and the model passed in add no level. Asking for
// the path also creates the folder.
TEST_F(Configuracoes, FoldersWithoutLevelsAreTheBaseFolder) {
    TZvNFe nfe;
    TArquivosConfNFe& a = nfe.Configuracoes().Arquivos();
    EXPECT_EQ(a.GetPathNFe(0, "11222333000181", "", 65), pasta_.string() + "/Docs/");
    EXPECT_TRUE(fs::is_directory(pasta_ / "Docs"));
    // A folder of its own for the notes takes the place of the general Docs folder.
    a.PathNFe = caminho("notas");
    EXPECT_EQ(a.GetPathNFe(0, "11222333000181", "", 65), caminho("notas"));
    EXPECT_TRUE(fs::is_directory(pasta_ / "notas"));
}

TEST_F(Configuracoes, FolderLevelsInTheOrderOfTheFlags) {
    TZvNFe nfe;
    TArquivosConfNFe& a = nfe.Configuracoes().Arquivos();
    a.PathNFe = caminho("notas");
    a.SepararPorModelo = true;
    a.SepararPorMes = true;
    a.AdicionarLiteral = true;
    // May 17, 2024 gives the month level 202405.
    const TDateTime maio = EncodeDateTime(2024, 5, 17, 10, 0, 0);
    // NFC-e: model, month, and the literal again (the path ends with the month).
    EXPECT_EQ(a.GetPathNFe(maio, "", "", 65), caminho("notas") + "/NFCe/202405/NFCe");
    EXPECT_TRUE(fs::is_directory(caminho("notas") + "/NFCe/202405/NFCe"));
    EXPECT_EQ(a.GetPathNFe(maio, "", "", 55), caminho("notas") + "/NFe/202405/NFe");
    // Model 0: the component's model; any other: no model and no literal.
    EXPECT_EQ(a.GetPathNFe(maio, "", "", 0), caminho("notas") + "/NFe/202405/NFe");
    // The model level still reads NFe for 57, but the literal at the end is missing, unlike the
    // line above.
    EXPECT_EQ(a.GetPathNFe(maio, "", "", 57), caminho("notas") + "/NFe/202405");
    // The levels stay as first filled.
    a.SepararPorModelo = false;
    EXPECT_EQ(a.GetPathNFe(maio, "", "", 65), caminho("notas") + "/NFCe/202405/NFCe");
    // A zero date means now.
    EXPECT_EQ(a.GetPath(caminho("x"), "", "", "", 0),
              caminho("x") + "/NFe/" + FormatDateTime("yyyymm", Now()));

    // The literal is not added twice.
    a.OrdenacaoPath = {opLiteral};
    // The base already ends in the literal, with or without a closing slash, so the path comes
    // back exactly as given.
    EXPECT_EQ(a.GetPath(caminho("base/NFCe"), "NFCe"), caminho("base/NFCe"));
    EXPECT_EQ(a.GetPath(caminho("base/NFCe/"), "NFCe"), caminho("base/NFCe/"));
}

TEST_F(Configuracoes, CnpjLevelFallsBackOnTheCertificate) {
    TZvNFe nfe;
    TArquivosConfNFe& a = nfe.Configuracoes().Arquivos();
    a.SepararPorCNPJ = true;
    a.PathNFe = caminho("notas");
    // Neither document CNPJ nor certificate: no level.
    EXPECT_EQ(a.GetPathNFe(0, "", "", 65), caminho("notas"));
    // The call above already filled the levels from the flags. Clearing the list makes the next
    // call fill it again, so the case starts afresh.
    a.OrdenacaoPath.clear();
    // The punctuation of the CNPJ is dropped for the folder name: 11.222.333/0001-81 becomes
    // 11222333000181.
    EXPECT_EQ(a.GetPathNFe(0, "11.222.333/0001-81", "", 65), caminho("notas") + "/11222333000181");
    // With an empty CNPJ argument the level now comes from the certificate, whose common name ends
    // in :11222333000181.
    nfe.Configuracoes().Certificados().SetDadosPFX(certificadoPadrao().pkcs12);
    nfe.Configuracoes().Certificados().SetSenha("senha-teste");
    EXPECT_EQ(a.GetPathNFe(0, "", "", 65), caminho("notas") + "/11222333000181");
}

TEST_F(Configuracoes, EventFolders) {
    TZvNFe nfe;
    TArquivosConfNFe& a = nfe.Configuracoes().Arquivos();
    a.PathEvento = caminho("eventos");
    // Without the literal flag an event goes straight into the base folder, with no level for its
    // type.
    EXPECT_EQ(a.GetPathEvento(teCancelamento), caminho("eventos"));
    a.AdicionarLiteral = true;
    // The levels were settled by the call above while the literal was off, so they are cleared for
    // the new flag to count.
    a.OrdenacaoPath.clear();
    EXPECT_EQ(a.GetPathEvento(teCancelamento), caminho("eventos") + "/Evento/Cancelamento");
    EXPECT_TRUE(fs::is_directory(caminho("eventos") + "/Evento/Cancelamento"));
}

TEST_F(Configuracoes, FolderThatCannotBeMadeRaises) {
    TZvNFe nfe;
    // An ordinary file stands where a parent folder is needed, so creating the folder below it
    // must fail whatever the user's permissions.
    gravar("arquivo", "x");
    EXPECT_THROW(nfe.Configuracoes().Arquivos().GetPath(caminho("arquivo/dentro"), ""), EZvDFeException);
}
