// The Signature element of a document.
#include <gtest/gtest.h>

#include <string>

#include "nfe/model/signature.h"
#include "platform/core/exceptions.h"

using namespace zv;

namespace {

// Builds the expected compact text around the four values. They go in exactly as given, with no
// trimming or escaping, so a test must pass each one as it should look after writing, not as it
// was assigned.
std::string assinatura(const std::string& uri, const std::string& digest, const std::string& valor,
                       const std::string& certificado) {
    return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
           "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
           "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
           "<Reference URI=\"" +
           uri +
           "\"><Transforms>"
           "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
           "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
           "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
           "<DigestValue>" +
           digest + "</DigestValue></Reference></SignedInfo><SignatureValue>" + valor +
           "</SignatureValue><KeyInfo><X509Data><X509Certificate>" + certificado +
           "</X509Certificate></X509Data></KeyInfo></Signature>";
}

// With nothing assigned, the elements still come out as empty pairs such as
// <DigestValue></DigestValue>, and the result is true: an empty value raises no alert here.
TEST(Signature, VaziaEscreveTudo) {
    TSignature s;
    EXPECT_TRUE(s.GerarXML());
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML, assinatura("", "", "", ""));
}

TEST(Signature, ValoresSemEscapeSubstituemOTextoAnterior) {
    TSignature s;
    s.Gerador.ArquivoFormatoXML = "texto antigo";
    s.URI = "#NFe35240311222333000181650010000000011000000016";
    // The outer spaces are there to be trimmed: " q1w2+e3/r4= " must come out as "q1w2+e3/r4=".
    s.DigestValue = " q1w2+e3/r4= ";
    // Markup characters must pass through unchanged. A writer that escaped them would give
    // "YWJj&lt;&amp;&gt;" and fail the comparison below.
    s.SignatureValue = "YWJj<&>";
    s.X509Certificate = "TUlJQw==";
    EXPECT_TRUE(s.GerarXML());
    // The second call shows that the text is replaced on each run. Appending would leave two
    // Signature elements, or "texto antigo" in front.
    EXPECT_TRUE(s.GerarXML());
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML, assinatura("#NFe35240311222333000181650010000000011000000016",
                                                      "q1w2+e3/r4=", "YWJj<&>", "TUlJQw=="));
}

TEST(Signature, Identada) {
    TSignature s;
    s.Gerador.Opcoes.IdentarXML = true;
    s.Gerador.Opcoes.TamanhoIdentacao = 1;
    EXPECT_TRUE(s.GerarXML());
    // One space per level, with CRLF after each line. The comparison is byte for byte, so the
    // depth of the DigestValue line, four spaces against three for DigestMethod, is part of what
    // is fixed.
    const std::string esperado =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">\r\n"
        " <SignedInfo>\r\n"
        "  <CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>\r\n"
        "  <SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>\r\n"
        "  <Reference URI=\"\">\r\n"
        "   <Transforms>\r\n"
        "    <Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>\r\n"
        "    <Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>\r\n"
        "   </Transforms>\r\n"
        "   <DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>\r\n"
        "    <DigestValue></DigestValue>\r\n"
        "  </Reference>\r\n"
        " </SignedInfo>\r\n"
        " <SignatureValue></SignatureValue>\r\n"
        " <KeyInfo>\r\n"
        "  <X509Data>\r\n"
        "   <X509Certificate></X509Certificate>\r\n"
        "  </X509Data>\r\n"
        " </KeyInfo>\r\n"
        "</Signature>\r\n";
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML, esperado);
    // The indentation level and the tag trail must be back at their start values, or the next
    // block written with this Gerador would begin too deep.
    EXPECT_EQ(s.Gerador.Opcoes.FNivelIdentacao, 0);
    EXPECT_EQ(s.Gerador.FTagNivel, "");
}

TEST(Signature, ValorLongoAlertaEOAlertaFica) {
    TSignature s;
    s.X509Certificate = std::string(1000, 'A');
    // An overlong value is reported but not cut: the result is false, while the text still holds
    // all 1000 characters.
    EXPECT_FALSE(s.GerarXML());
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML, assinatura("", "", "", s.X509Certificate));
    ASSERT_EQ(s.Gerador.ListaDeAlertas.size(), 1u);
    EXPECT_EQ(s.Gerador.ListaDeAlertas[0],
              "TAG:<KeyInfo><X509Data> ID:XS21/X509Certificate(X509 Certificate) - "
              "Tamanho maior que o máximo permitido [" +
                  s.X509Certificate + "].");
    s.X509Certificate = "TUlJQw==";
    // The value is now short and is written correctly, yet the result stays false, because
    // GerarXML keeps the alert from the earlier call in the list. A caller that reuses the object
    // can't read the result as the outcome of the last call alone.
    EXPECT_FALSE(s.GerarXML());
    EXPECT_EQ(s.Gerador.ListaDeAlertas.size(), 1u);
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML, assinatura("", "", "", "TUlJQw=="));
}

TEST(Signature, ClearAssignECopia) {
    TSignature a;
    a.URI = "#NFe1";
    a.DigestValue = "d";
    a.SignatureValue = "s";
    a.X509Certificate = "c";
    a.Gerador.Opcoes.IdentarXML = true;

    TSignature b;
    b.Assign(a);
    EXPECT_EQ(b.URI, "#NFe1");
    EXPECT_EQ(b.DigestValue, "d");
    EXPECT_EQ(b.SignatureValue, "s");
    EXPECT_EQ(b.X509Certificate, "c");
    // Assign takes the four values but not the writer settings, so b keeps its own Gerador with
    // indentation off. The copy constructor below follows the same rule.
    EXPECT_FALSE(b.Gerador.Opcoes.IdentarXML);

    const TSignature c = a;
    EXPECT_EQ(c.X509Certificate, "c");
    EXPECT_FALSE(c.Gerador.Opcoes.IdentarXML);

    // The cast selects the pointer overload of Assign; a bare nullptr would not say which type is
    // meant. A null source throws instead of clearing the target.
    EXPECT_THROW(b.Assign(static_cast<const TSignature*>(nullptr)), EZvConvertError);
    b.Clear();
    EXPECT_EQ(b.URI + b.DigestValue + b.SignatureValue + b.X509Certificate, "");
    EXPECT_EQ(a.URI, "#NFe1");
}

}  // namespace
