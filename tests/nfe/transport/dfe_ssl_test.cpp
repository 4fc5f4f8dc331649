// The security layer: the issuer's PKCS#12 certificate, the enveloped
// signature of an element (checked by our verifier and by the xmlsec1
// command-line tool), and schema validation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "nfe/model/dfe_exception.h"
#include "nfe/transport/dfe_ssl.h"
#include "platform/core/support_note.h"
#include "platform/core/text_utils.h"
#include "transporte_teste.h"

using namespace zv;

namespace {

// Exercises the security layer from certificate to signature to schema, each test with a fresh
// TDFeSSL. The helper gives it an in-memory certificate and a password; the certificate is opened
// when something first needs it, and setting a new source drops it. Signing takes the document and
// the name of the element to sign, and the verifier and the xmlsec1 tool then judge the resulting
// text. Expected failures arrive as exceptions from loading, signing and the CNPJ check, but as
// false plus a message from verifying and validating.
const char* kDocumento =
    R"(<?xml version="1.0" encoding="UTF-8"?><NFe xmlns="http://www.portalfiscal.inf.br/nfe">)"
    R"(<infNFe versao="4.00" Id="NFe35240511222333000181650010000001011102030405"><ide><natOp>VENDA DE)"
    R"( PÃO &amp; CAFÉ</natOp></ide></infNFe></NFe>)";

// Only stores the source and the password; nothing is opened here, so a bad pair fails later, at
// the first load. The default password is the one in clear.
void carregar(TDFeSSL& ssl, const Pkcs12Teste& c, const std::string& senha = "senha-teste") {
    ssl.SetDadosPFX(c.pkcs12);
    ssl.SetSenha(senha);
}

}  // namespace

using SecurityLayer = PastaTeste;

TEST_F(SecurityLayer, CertificateFacts) {
    TDFeSSL ssl;
    // The password goes in protected form here, while the other tests pass it in clear; both must
    // open the same certificate.
    carregar(ssl, certificadoPadrao(), secret::protect("senha-teste"));
    EXPECT_FALSE(ssl.CertificadoLido());
    // Asking for a fact is what triggers the read: CertificadoLido is false just before this line
    // and true just after it.
    EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
    EXPECT_TRUE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.CertRazaoSocial(), "PADARIA BOM SABOR LTDA");
    EXPECT_EQ(ssl.CertNumeroSerie(), certificadoPadrao().serialHex);
    // In this certificate the subject's CN holds "name:CNPJ"; CertRazaoSocial gives the part
    // before the colon and CertCNPJ the digits after it.
    EXPECT_NE(ssl.CertSubjectName().find("CN=PADARIA BOM SABOR LTDA:11222333000181"), std::string::npos);
    EXPECT_NE(ssl.CertIssuerName().find("CN=AC TESTE ZOVAR"), std::string::npos);
    // Dates count in days, so 1.0 / 24 allows one hour and 1e-3 about 86 seconds more.
    EXPECT_NEAR(ssl.CertDataVenc(), IncDay(Now(), 365), 1.0 / 24 + 1e-3);
    EXPECT_LT(ssl.CertDataInicio(), Now());
    // A new source drops the certificate read.
    ssl.SetDadosPFX({});
    EXPECT_FALSE(ssl.CertificadoLido());
}

TEST_F(SecurityLayer, CertificateSources) {
    // CNPJ in the subject alternative name; older RC2/3DES encryption.
    CertificadoTeste antigo;
    // With this set, CertCNPJ has to find the number in the alternative name, while the company
    // name still comes from the subject.
    antigo.cnpjNoNomeAlternativo = true;
    antigo.cnpj = "99888777000100";
    antigo.pkcs12Antigo = true;
    const Pkcs12Teste c = gerarCertificadoTeste(antigo);
    TDFeSSL ssl;
    ssl.SetArquivoPFX(gravar("loja.pfx", c.pkcs12));
    ssl.SetSenha("senha-teste");  // a password stored in clear is still read
    EXPECT_EQ(ssl.CertCNPJ(), "99888777000100");
    EXPECT_EQ(ssl.CertRazaoSocial(), "PADARIA BOM SABOR LTDA");

    // The serial number, when set, must be the certificate's.
    ssl.SetNumeroSerie(c.serialHex);
    // Loads explicitly, since the serial number is compared during the load and not when it is
    // set.
    EXPECT_NO_THROW(ssl.CarregarCertificado());
    // A certificate was loaded with success just before, so this also shows that a changed serial
    // number is checked again on the next load.
    ssl.SetNumeroSerie("ABCDEF");
    EXPECT_EQ(mensagemDe([&] { ssl.CarregarCertificado(); }),
              "O certificado digital informado não tem o número de série ABCDEF.");
}

TEST_F(SecurityLayer, CertificateErrors) {
    TDFeSSL ssl;
    EXPECT_EQ(mensagemDe([&] { ssl.CarregarCertificado(); }), "Certificado digital não informado.");
    ssl.SetArquivoPFX(caminho("nao-existe.pfx"));
    EXPECT_EQ(mensagemDe([&] { ssl.CarregarCertificado(); }),
              "Arquivo do certificado digital não encontrado: " + caminho("nao-existe.pfx"));

    // The path to the missing file was set above, yet the error is now about the password: data
    // given in memory takes the place of the file.
    carregar(ssl, certificadoPadrao(), "senha-errada-123");
    const std::string m = mensagemDe([&] { ssl.CarregarCertificado(); });
    EXPECT_TRUE(str::StartsStr("Não foi possível abrir o certificado digital: senha incorreta", m)) << m;
    EXPECT_EQ(m.find("senha-errada-123"), std::string::npos);  // the password is never shown

    ssl.SetDadosPFX("isto não é um PKCS#12");
    // The wrong password is still set, so only the exception type is checked, not which of the two
    // problems is reported.
    EXPECT_THROW(ssl.CarregarCertificado(), EZvDFeException);

    CertificadoTeste semChave;
    semChave.semChave = true;
    carregar(ssl, gerarCertificadoTeste(semChave));
    try {
        ssl.CarregarCertificado();
        // Reached only if the load did not throw. An exception of another type passes the catch
        // below and fails the test as well.
        FAIL();
    } catch (const EZvDFeExceptionNoPrivateKey& e) {
        EXPECT_STREQ(e.what(), "Certificado não permite Exportar Chave Privada.");
    }

    // A protected password of another installation does not open.
    carregar(ssl, certificadoPadrao(), "zv1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    // The "zv1:" prefix marks a protected password. Failing to unprotect it has its own message,
    // distinct from the "senha incorreta" of a password that was read but does not fit.
    EXPECT_TRUE(str::StartsStr("Senha do certificado digital ilegível",
                               mensagemDe([&] { ssl.CarregarCertificado(); })));
}

TEST_F(SecurityLayer, DocumentCnpjAgainstTheCertificate) {
    TDFeSSL ssl;
    carregar(ssl, certificadoPadrao());
    // Punctuation is ignored: this is 11222333000181, the certificate's own number.
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("11.222.333/0001-81"));
    // Only the first eight digits, 11222333, must agree; the branch 0002 and its check digits 62
    // may differ.
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("11222333000262"));  // another branch of the company
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("12345678909"));     // a CPF is not compared
    EXPECT_EQ(mensagemDe([&] { ssl.ValidarCNPJCertificado("99888777000100"); }),
              "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
    // The root matches, but branch 0001 calls for check digits 81, not 00. The number itself is
    // refused, with a message other than the one for a different company.
    const std::string m = mensagemDe([&] { ssl.ValidarCNPJCertificado("11222333000100"); });
    EXPECT_TRUE(str::StartsStr("Erro CNPJ Documento: ", m)) << m;
    // The prefix must be followed by a reason, whatever its wording.
    EXPECT_GT(m.size(), std::string("Erro CNPJ Documento: ").size());
}

TEST_F(SecurityLayer, SignedElementVerifiesAndCarriesOnlyTheSignersCertificate) {
    TDFeSSL ssl;
    carregar(ssl, certificadoPadrao());
    const std::string assinado = ssl.Assinar(kDocumento, "NFe", "infNFe");
    EXPECT_TRUE(str::StartsStr(R"(<?xml version="1.0" encoding="UTF-8"?><NFe )", assinado)) << assinado;
    // The input has no line break, so one found here would come from the signer, for instance from
    // wrapped base64.
    EXPECT_EQ(assinado.find('\n'), std::string::npos);
    EXPECT_NE(assinado.find("PÃO &amp; CAFÉ"), std::string::npos);  // text kept as UTF-8
    // The signature must follow the signed element directly, as its sibling inside NFe, and
    // declare its own namespace.
    EXPECT_NE(assinado.find("</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"),
              std::string::npos);
    // The reference is "#" plus the Id of infNFe, which is how a verifier finds the element that
    // was signed.
    EXPECT_NE(assinado.find(R"(<Reference URI="#NFe35240511222333000181650010000001011102030405">)"),
              std::string::npos);
    EXPECT_NE(assinado.find("http://www.w3.org/2000/09/xmldsig#rsa-sha1"), std::string::npos);
    EXPECT_NE(assinado.find("http://www.w3.org/2000/09/xmldsig#sha1"), std::string::npos);
    // Compares the whole content of X509Data, so a chain certificate or a subject name added there
    // would fail.
    EXPECT_EQ(str::Between(assinado, "<X509Data>", "</X509Data>"),
              "<X509Certificate>" + ssl.CertificadoBase64() + "</X509Certificate>");
    // A 2048-bit RSA signature has 256 bytes; base64 turns each started group of 3 into 4
    // characters, so 86 * 4 = 344.
    EXPECT_EQ(str::Between(assinado, "<SignatureValue>", "</SignatureValue>").size(), 344u);  // 2048 bits

    std::string erro;
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, erro, "infNFe")) << erro;

    // Signing again replaces the signature.
    const std::string deNovo = ssl.Assinar(assinado, "NFe", "infNFe");
    // First and last position agree when there is one signature, but also when there is none; the
    // verification that follows rules out the second case.
    EXPECT_EQ(str::Pos("<Signature ", deNovo), str::LastPos("<Signature ", deNovo));
    EXPECT_TRUE(ssl.VerificarAssinatura(deNovo, erro, "infNFe")) << erro;
}

TEST_F(SecurityLayer, VerifierRefusesChangedOrMisdirectedSignatures) {
    TDFeSSL ssl;
    carregar(ssl, certificadoPadrao());
    const std::string assinado = ssl.Assinar(kDocumento, "NFe", "infNFe");
    std::string erro;

    // The changed word lies inside infNFe, so the digest of the element no longer matches the
    // signed one.
    const std::string alterado = str::StringReplace(assinado, "CAFÉ", "CHÁ");
    EXPECT_FALSE(ssl.VerificarAssinatura(alterado, erro, "infNFe"));
    EXPECT_FALSE(erro.empty());

    // The signature is good here; it fails because the caller asked for another element than the
    // one it refers to.
    EXPECT_FALSE(ssl.VerificarAssinatura(assinado, erro, "infEvento"));
    EXPECT_EQ(erro, "A assinatura não se refere ao elemento <infEvento>.");

    // A second element with the same Id (a wrapped copy) is refused.
    const std::string copia = str::StringReplace(
        assinado, "</NFe>",
        "<extra><infNFe Id=\"NFe35240511222333000181650010000001011102030405\"/></extra></NFe>");
    // The copy sits outside the signed infNFe, whose content is unchanged. The refusal must
    // therefore come from the doubled Id, which leaves unclear which element the signature covers.
    EXPECT_FALSE(ssl.VerificarAssinatura(copia, erro, "infNFe"));

    EXPECT_FALSE(ssl.VerificarAssinatura(kDocumento, erro));
    EXPECT_EQ(erro, "Assinatura não encontrada.");
}

TEST_F(SecurityLayer, SignatureVerifiesWithTheXmlsecTool) {
    TDFeSSL ssl;
    carregar(ssl, certificadoPadrao());
    const std::string assinado = ssl.Assinar(kDocumento, "NFe", "infNFe");
    std::string log;
    EXPECT_EQ(verificarComXmlsec1(assinado, pasta_, log), 0) << log;
    // The counterpart of the check above: the tool has to reject a changed text, or its 0 for the
    // good one would prove nothing.
    EXPECT_NE(verificarComXmlsec1(str::StringReplace(assinado, "CAFÉ", "CHÁ"), pasta_, log), 0) << log;
}

TEST_F(SecurityLayer, SigningErrorsAndTheHookBeforeSigning) {
    TDFeSSL ssl;
    carregar(ssl, certificadoPadrao());
    // The element is there but has no Id, so the signature's reference would have nothing to point
    // to.
    EXPECT_EQ(mensagemDe([&] { ssl.Assinar("<NFe><infNFe/></NFe>", "NFe", "infNFe"); }),
              "Erro ao assinar: atributo Id de <infNFe> não encontrado.");
    EXPECT_EQ(mensagemDe([&] { ssl.Assinar("<evento/>", "NFe", "infNFe"); }),
              "Erro ao assinar: elemento <NFe> não encontrado.");
    EXPECT_TRUE(str::StartsStr("Erro ao assinar: o texto não é um XML válido",
                               mensagemDe([&] { ssl.Assinar("<NFe>", "NFe", "infNFe"); })));

    std::string visto;
    // The hook gets the text by reference before the digest is taken, along with the names of the
    // document and of the element to sign.
    ssl.AntesDeAssinar = [&](std::string& xml, std::string_view doc, std::string_view inf) {
        visto = std::string(doc) + "/" + std::string(inf);
        xml = str::StringReplace(xml, "VENDA", "DEVOLUCAO");
    };
    const std::string assinado = ssl.Assinar(kDocumento, "NFe", "infNFe");
    EXPECT_EQ(visto, "NFe/infNFe");
    EXPECT_NE(assinado.find("DEVOLUCAO"), std::string::npos);
    std::string erro;
    // Verifies only if the digest was computed over the text the hook left; a change applied after
    // signing would break it.
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, erro, "infNFe")) << erro;
}

TEST_F(SecurityLayer, SchemaValidation) {
    TDFeSSL ssl;
    const std::string esquema = pastaEsquemas() + "consStatServ_v4.00.xsd";
    const std::string valido = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                               R"(<consStatServ xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00">)"
                               R"(<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>)";
    std::string msg;
    EXPECT_TRUE(ssl.Validar(valido, esquema, msg)) << msg;
    // A successful validation leaves the message empty.
    EXPECT_EQ(msg, "");
    EXPECT_FALSE(
        ssl.Validar(str::StringReplace(valido, "<tpAmb>2</tpAmb>", "<tpAmb>7</tpAmb>"), esquema, msg));
    EXPECT_NE(msg.find("tpAmb"), std::string::npos) << msg;
    // The operator reads the field and what is wrong in Portuguese; the
    // library's English goes to the support log alone.
    static std::vector<std::string> notas;
    notas.clear();
    // The lambda captures nothing and reaches `notas` because it is static. The sink is shared by
    // the process, so the previous one is kept and must be put back below.
    const SupportNoteSink antes = setSupportNoteSink([](std::string_view t) { notas.emplace_back(t); });
    const struct {
        const char* nome;
        std::string xml;
        const char* mensagem;
    } casos[] = {
        {"enumeration", str::StringReplace(valido, "<tpAmb>2</tpAmb>", "<tpAmb>7</tpAmb>"),
         "Campo tpAmb (linha 1): valor"},
        {"unexpected", str::StringReplace(valido, "<xServ>", "<xNada/><xServ>"), "Campo xNada (linha 1): campo inesperado"},
        {"too long", str::StringReplace(valido, "<xServ>STATUS", "<xServ>STATUSSTATUSSTATUS"), "Campo xServ (linha 1): "},
        {"malformed", "<consStatServ", "XML inválido: documento malformado na linha 1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Emptied for each case, so that the check at the end of the loop proves that this very
        // case wrote a support note.
        notas.clear();
        EXPECT_FALSE(ssl.Validar(c.xml, esquema, msg));
        EXPECT_TRUE(str::StartsStr(c.mensagem, msg)) << msg;
        // These fragments do not occur in the Portuguese messages: "inválido" has an accented á,
        // so "valid" does not match it.
        for (const char* ingles : {"Element", "expected", "not ", "valid", "value", "Premature", "Couldn't"})
            EXPECT_EQ(msg.find(ingles), std::string::npos) << msg;
        EXPECT_FALSE(notas.empty());
    }
    // Restored before the remaining checks, which look at the operator's message only.
    setSupportNoteSink(antes);
    EXPECT_FALSE(ssl.Validar("<consStatServ", esquema, msg));
    EXPECT_TRUE(str::StartsStr("XML inválido: ", msg)) << msg;
    EXPECT_FALSE(ssl.Validar(valido, pastaEsquemas() + "nada.xsd", msg));
    EXPECT_EQ(msg, "Arquivo de Schema não encontrado: " + pastaEsquemas() + "nada.xsd");
    // A schema that cannot be parsed is reported as a schema error, although the document is
    // valid.
    EXPECT_FALSE(ssl.Validar(valido, gravar("ruim.xsd", "<xs:schema"), msg));
    EXPECT_TRUE(str::StartsStr("Erro ao carregar o Schema: ", msg)) << msg;
}
