/*
 * Exercises the work done on electronic documents as plain text: detecting a signature, building
 * an unfilled signature block, reading the identifier to be signed and cutting one document out of
 * its wrapper. Inputs are literal strings, and many results are compared whole, so spacing and
 * attribute order count. Something absent gives an empty string, while an attribute with broken
 * quotes raises EZvDFeException with a fixed message. The last test covers the exceptions
 * themselves and their common base.
 */
#include "nfe/model/dfe_xml_text.h"

#include <gtest/gtest.h>

#include "nfe/model/dfe_exception.h"

namespace {

using namespace zv;

TEST(DFeXmlText, SignedDocumentTest) {
    EXPECT_TRUE(XmlContemAssinatura("<NFe><Signature xmlns=\"x\"/></NFe>"));
    EXPECT_TRUE(XmlContemAssinatura("<SIGNATURE>"));     // any case
    EXPECT_TRUE(XmlContemAssinatura("<ds:Signature>"));  // a prefixed element too
    // The element name has to end after "Signature"; here it is only the beginning of a longer
    // name.
    EXPECT_FALSE(XmlContemAssinatura("<ds:SignatureValue>"));
    EXPECT_FALSE(XmlContemAssinatura("<NFe/>"));
}

TEST(DFeXmlText, SignatureTemplate) {
    // The identifier is passed bare and the template puts the "#" in front of it. The true
    // argument adds the X509Data block inside KeyInfo. Digest, signature value and certificate are
    // left empty.
    const std::string sha1 = MontarTemplateAssinatura("NFe123", true, "", "", dgstSHA1);
    EXPECT_EQ(sha1,
              "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
              "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
              "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
              "<Reference URI=\"#NFe123\"><Transforms>"
              "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
              "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
              "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
              "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
              "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>");

    // An empty identifier gives URI="" without a "#". The first extra attribute is inserted as it
    // stands and so brings its own leading space; the second is passed without one and still ends
    // up separated from SignatureValue.
    const std::string sha256 = MontarTemplateAssinatura("", false, " Id=\"sig\"", "Id=\"val\"", dgstSHA256);
    EXPECT_NE(sha256.find("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"sig\">"),
              std::string::npos);
    EXPECT_NE(sha256.find("<Reference URI=\"\">"), std::string::npos);
    EXPECT_NE(sha256.find("xmldsig-more#rsa-sha256\" />"), std::string::npos);
    EXPECT_NE(sha256.find("xmlenc#sha256\" />"), std::string::npos);
    EXPECT_NE(sha256.find("<SignatureValue Id=\"val\"></SignatureValue><KeyInfo></KeyInfo></Signature>"),
              std::string::npos);
    const std::string sha512 = MontarTemplateAssinatura("x", false, "", "", dgstSHA512);
    EXPECT_NE(sha512.find("xmldsig-more#rsa-sha512"), std::string::npos);
    EXPECT_NE(sha512.find("xmlenc#sha512"), std::string::npos);
    // A digest with no signature method of its own here, such as dgstMD5, gets the RSA-SHA1 one.
    EXPECT_NE(MontarTemplateAssinatura("x", false, "", "", dgstMD5).find("xmldsig#rsa-sha1"),
              std::string::npos);
    EXPECT_EQ(sha1.find('\n'), std::string::npos);
}

TEST(DFeXmlText, SignedElementUri) {
    // Id comes second on purpose: the attribute must be found by its name, not by being the first
    // in the tag.
    const std::string nfe = "<NFe xmlns=\"n\"><infNFe versao=\"4.00\" Id=\"NFe123\"><ide/></infNFe></NFe>";
    EXPECT_EQ(ExtrairURIAssinatura(nfe, "infNFe"), "NFe123");
    EXPECT_EQ(ExtrairURIAssinatura(nfe), "NFe123");
    EXPECT_EQ(ExtrairURIAssinatura("<evento><infEvento Id=\"ID110111\"/></evento>", "infEvento", "Id"),
              "ID110111");
    // The outer element has an identifier too, but the search belongs to the named element and
    // attribute, so "1" must not come back.
    EXPECT_EQ(ExtrairURIAssinatura("<a id=\"1\"><b Chave=\"K9\"/></a>", "b", "Chave"), "K9");
    EXPECT_EQ(ExtrairURIAssinatura("<infNFe versao=\"4.00\"/>", "infNFe"), "");  // no attribute
    EXPECT_EQ(ExtrairURIAssinatura(nfe, "infEvento"), "");                       // no such element
    try {
        // The attribute exists but its value has no opening quote. That is an error, unlike a
        // missing attribute, which gives an empty result.
        ExtrairURIAssinatura("<infNFe Id=NFe123>", "infNFe");
        FAIL();
    } catch (const EZvDFeException& e) {
        EXPECT_EQ(e.Message(), "Não encontrei inicio do URI: aspas inicial");
    }
    try {
        // The opening quote is found and no second one follows before the text ends, hence the
        // message about the final quote.
        ExtrairURIAssinatura("<infNFe Id=\"NFe123>", "infNFe");
        FAIL();
    } catch (const EZvDFeException& e) {
        EXPECT_EQ(e.Message(), "Não encontrei inicio do URI: aspas final");
    }
}

TEST(DFeXmlText, CutsTheDocumentElementOut) {
    const std::string ns = "http://www.portalfiscal.inf.br/nfe";
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string nfe = "<NFe xmlns=\"" + ns + "\"><infNFe Id=\"NFe1\"><ide/></infNFe></NFe>";
    const std::string proc = decl + "<nfeProc versao=\"4.00\" xmlns=\"" + ns + "\">" + nfe +
                             "<protNFe versao=\"4.00\"><infProt/></protNFe></nfeProc>";
    // The document keeps its own text and gets the wrapper's declaration in front, while protNFe
    // is dropped. Element names match in any case, so "nfeProc" begins like "NFe" and must be told
    // apart by its full name.
    EXPECT_EQ(ExtrairElementoDFe(proc, "NFe", ns), decl + nfe);
    // Without a declaration, nothing is put in front.
    EXPECT_EQ(ExtrairElementoDFe("<nfeProc>" + nfe + "</nfeProc>", "NFe", ns), nfe);
    // Without its own namespace declaration, or with a prefix, the content is wrapped.
    EXPECT_EQ(ExtrairElementoDFe(decl + "<x><nfe versao=\"4\"><infNFe/></nfe></x>", "NFe", ns),
              decl + "<NFe xmlns=\"" + ns + "\"><infNFe/></NFe>");
    EXPECT_EQ(ExtrairElementoDFe("<p:NFe xmlns:p=\"" + ns + "\"><p:infNFe/></p:NFe>", "NFe", ns),
              "<NFe xmlns=\"" + ns + "\"><p:infNFe/></NFe>");
    // When the element is missing the result is wholly empty; the declaration is not returned on
    // its own.
    EXPECT_EQ(ExtrairElementoDFe(decl + "<nfeProc/>", "NFe", ns), "");
    EXPECT_EQ(ExtrairElementoDFe("<NFe xmlns=\"x\"><infNFe/>", "NFe", ns), "");  // never closed
    EXPECT_EQ(ExtrairElementoDFe("<NFe><infNFe/>", "NFe", ns), "");
    EXPECT_EQ(ExtrairElementoDFe("", "NFe", ns), "");
}

TEST(DFeException, ConstructorsKeepTheMessage) {
    EXPECT_EQ(EZvDFeException::Create("a").Message(), "a");
    // The second argument does not show up in the message.
    EXPECT_EQ(EZvDFeException::CreateDef("b", 0).Message(), "b");
    try {
        throw EZvDFeExceptionNoPrivateKey("Certificado não permite Exportar Chave Privada.");
    } catch (const EZvException& e) {  // caught as the family's base
        EXPECT_EQ(std::string(e.what()), "Certificado não permite Exportar Chave Privada.");
    }
}

}  // namespace
