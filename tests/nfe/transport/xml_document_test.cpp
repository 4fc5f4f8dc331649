// The XML document layer over libxml2 and its content conversions, as the
// SEFAZ answer readers use them.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "nfe/transport/xml_utf8.h"
#include "nfe/transport/zv_xml_base.h"
#include "nfe/transport/zv_xml_document.h"

using namespace zv;

namespace {

// A status answer built to try the lookups: prefixed and unprefixed elements side by side, a cStat
// padded with spaces, a second cStat one level down, and obs twice. The root has eight direct
// children, numbered from 0 (tpAmb) to 7 (the second obs). The prefix x is declared but used by no
// element, which the namespace removal test needs.
const char* kResposta =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<ns2:retConsStatServ xmlns:ns2="http://www.portalfiscal.inf.br/nfe" xmlns:x="urn:x" versao="4.00">)"
    R"(<ns2:tpAmb>2</ns2:tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><ns2:cStat> 107 </ns2:cStat>)"
    R"(<xMotivo>Serviço em Operação</xMotivo><dhRecbto>2024-05-17T12:30:15-03:00</dhRecbto>)"
    R"(<grupo><cStat>999</cStat></grupo><obs>a</obs><obs>b</obs></ns2:retConsStatServ>)";

// Loads a text, the sample answer by default, and keeps its root at hand. raiz is taken once,
// right after this load; the tests that load again into doc ask it for Root() anew.
struct Lido {
    TZvXmlDocument doc;
    TZvXmlNode* raiz;
    explicit Lido(const char* xml = kResposta) {
        doc.LoadFromXml(xml);
        raiz = doc.Root();
    }
};

// The accented letters and the apostrophe an authority writes as references
// read as letters; the five XML entities stay, so the text is still XML.
TEST(XmlReferencias, AccentsAndApostropheDecodedTheXmlEntitiesKept) {
    // Named and numeric references are both decoded: &agrave; becomes à, &#39; an apostrophe and
    // &#45; a hyphen. Decoding &amp; or &lt; too would put bare markup characters into the text
    // and break a later parse.
    EXPECT_EQ(DecodificarReferenciasDeCaracteres(
                  "<xMotivo>Cancelamento de NF-e homologado &amp; vinculado &agrave; nota d&#39;&Aacute;gua "
                  "&#45; ok &lt;&gt;</xMotivo>"),
              "<xMotivo>Cancelamento de NF-e homologado &amp; vinculado \u00e0 nota d'\u00c1gua - ok "
              "&lt;&gt;</xMotivo>");
    EXPECT_EQ(DecodificarReferenciasDeCaracteres("sem referencias"), "sem referencias");
}

}  // namespace

TEST(XmlDocument, FindAnyNsFindsDirectChildrenWithAndWithoutPrefix) {
    Lido l;
    ASSERT_NE(l.raiz, nullptr);
    EXPECT_EQ(l.raiz->Name(), "retConsStatServ");  // libxml2 keeps the prefix apart
    EXPECT_EQ(l.raiz->LocalName(), "retConsStatServ");
    TZvXMLNodeList& filhos = l.raiz->Childrens();
    EXPECT_EQ(filhos.Count(), 8);
    ASSERT_NE(filhos.FindAnyNs("cStat"), nullptr);
    EXPECT_EQ(ConteudoInteiro(filhos.FindAnyNs("cStat")), 107);  // not the grandchild's 999
    EXPECT_EQ(ConteudoTexto(filhos.FindAnyNs("verAplic")), "SP_NFE_PL009_V4");
    EXPECT_EQ(ConteudoTexto(filhos.FindAnyNs("xMotivo")), "Serviço em Operação");
    EXPECT_EQ(filhos.FindAnyNs("CSTAT"), nullptr);  // case-sensitive
    EXPECT_EQ(filhos.FindAllAnyNs("obs").size(), 2u);
    // Among elements of the same name the first one wins: the two obs sit at 6 and 7, and Find
    // gives the one at 6.
    EXPECT_EQ(filhos.Find("obs"), filhos.Items(6));
    EXPECT_EQ(filhos.FindAll("nada").size(), 0u);
    EXPECT_EQ(ConteudoTexto(filhos.FindAnyNs("grupo")->Childrens().FindAnyNs("cStat")), "999");
}

TEST(XmlDocument, AttributesAndNamespaces) {
    Lido l;
    EXPECT_EQ(ConteudoDoAtributo(l.raiz->Attributes().Items("versao")), "4.00");
    EXPECT_EQ(l.raiz->Attributes().Items("ausente"), nullptr);
    // A missing attribute arrives as a null pointer and reads as empty text, so a reader can chain
    // the two calls without a check between them.
    EXPECT_EQ(ConteudoDoAtributo(l.raiz->Attributes().Items("ausente")), "");
    const TZvXMLNamespaceList& ns = l.raiz->Namespaces();
    // Declarations are listed in the order they are written on the element; the removal test below
    // relies on ns2 being 0 and x being 1.
    ASSERT_EQ(ns.Count(), 2);
    EXPECT_EQ(ns.Items(0)->Prefixo(), "ns2");
    EXPECT_EQ(ns.Items(0)->Content(), "http://www.portalfiscal.inf.br/nfe");
    EXPECT_EQ(ns.Items(1)->Prefixo(), "x");

    TZvXmlDocument semRaizVersao;
    semRaizVersao.LoadFromXml("<a><b/></a>");
    EXPECT_EQ(ConteudoDoAtributo(semRaizVersao.Root()->Attributes().Items("versao")), "");
}

TEST(XmlDocument, EnumeratorStartsOverAfterTheEnd) {
    Lido l;
    // The MoveNext that returns false at the end also rewinds the enumerator. The loop therefore
    // counts eight children, and the next call stands on tpAmb again instead of failing.
    auto e = l.raiz->Childrens().GetEnumerator();
    int passos = 0;
    while (e.MoveNext()) ++passos;
    EXPECT_EQ(passos, 8);
    ASSERT_TRUE(e.MoveNext());
    EXPECT_EQ(e.Current()->LocalName(), "tpAmb");
}

TEST(XmlDocument, BadTextRaisesAndKeepsThePreviousDocument) {
    Lido l;
    // Tags that do not match, an empty text and a text that is no XML at all fail with the same
    // exception type. The earlier document must survive each of them, which the root's name
    // confirms at the end.
    EXPECT_THROW(l.doc.LoadFromXml("<a><b></a>"), EZvXmlException);
    EXPECT_THROW(l.doc.LoadFromXml(""), EZvXmlException);
    try {
        l.doc.LoadFromXml("não é xml");
        FAIL();
    } catch (const EZvXmlException& e) {
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_EQ(l.doc.Root()->LocalName(), "retConsStatServ");
}

// No answer this system reads declares a DTD: one that does is refused,
// whether its entities would read a file or repeat one text until it fills
// the memory.
TEST(XmlDocument, DocumentsWithADoctypeAreRefused) {
    // 62 KB that would read as 200 MB.
    std::string repeticao = "<!DOCTYPE retConsSitNFe [<!ENTITY a \"" + std::string(50000, 'x') +
                            "\">]><retConsSitNFe><cStat>100</cStat><xMotivo>";
    // Each reference takes three bytes and stands for 50,000: 4,000 of them add 12 KB to the text
    // but would expand to 200,000,000 bytes.
    for (int i = 0; i < 4000; ++i) repeticao += "&a;";
    repeticao += "</xMotivo></retConsSitNFe>";
    const std::string casos[] = {
        R"(<!DOCTYPE a [<!ENTITY e SYSTEM "file:///etc/passwd">]><a>&e;</a>)",
        repeticao,
        R"(<!DOCTYPE a SYSTEM "http://127.0.0.1:1/a.dtd"><a>1</a>)",
    };
    for (const std::string& xml : casos) {
        Lido l;
        const auto inicio = std::chrono::steady_clock::now();
        try {
            l.doc.LoadFromXml(xml);
            ADD_FAILURE() << xml.substr(0, 80);
        } catch (const EZvXmlException& e) {
            // The exact message shows that the declaration itself was the reason, and not some
            // other parse error further on in the text.
            EXPECT_EQ(std::string(e.what()), "O documento XML traz uma declaração DOCTYPE, que não é aceita.");
        }
        // The time limit tells a refusal made up front from one that comes after the entities were
        // expanded or an address was tried.
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(1));
        EXPECT_EQ(l.doc.Root()->LocalName(), "retConsStatServ");  // the previous document stays
    }
}

TEST(XmlDocument, OuterXmlKeepsTextAsUtf8AndRemoveDropsTheElement) {
    Lido l;
    TZvXmlNode* motivo = l.raiz->Childrens().FindAnyNs("xMotivo");
    EXPECT_EQ(motivo->OuterXml(), "<xMotivo>Serviço em Operação</xMotivo>");
    // The element is gone from the tree after this, so motivo is not used again; the checks search
    // by name instead.
    l.raiz->Childrens().Remove(motivo);
    EXPECT_EQ(l.raiz->Childrens().FindAnyNs("xMotivo"), nullptr);
    EXPECT_EQ(l.raiz->OuterXml().find("xMotivo"), std::string::npos);
    l.raiz->Attributes().Remove(l.raiz->Attributes().Items("versao"));
    EXPECT_EQ(l.raiz->OuterXml().find("versao"), std::string::npos);
    // A declaration its elements use stays.
    EXPECT_FALSE(l.raiz->Namespaces().Remove(l.raiz->Namespaces().Items(0)));
    // The refused removal of ns2 shifted nothing, so x is still at index 1. No element carries it,
    // and it can go.
    EXPECT_TRUE(l.raiz->Namespaces().Remove(l.raiz->Namespaces().Items(1)));
    EXPECT_EQ(l.raiz->OuterXml().find("urn:x"), std::string::npos);
}

TEST(XmlDocument, NewDocumentWithRootAndNamespace) {
    // The namespace given here becomes the default declaration of the root, without a prefix, and
    // a root with no content is written as a self-closed tag.
    TZvXmlDocument doc("consStatServ", "", "http://www.portalfiscal.inf.br/nfe");
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_EQ(doc.Root()->Name(), "consStatServ");
    EXPECT_NE(doc.Xml().find(R"(<consStatServ xmlns="http://www.portalfiscal.inf.br/nfe"/>)"),
              std::string::npos);
    TZvXmlDocument vazio;
    EXPECT_EQ(vazio.Root(), nullptr);
}

TEST(XmlDocument, NullElementIsRefused) {
    TZvXmlDocument doc;
    try {
        TZvXmlNode n(&doc, nullptr);
        FAIL();
    } catch (const EZvXmlException& e) {
        EXPECT_STREQ(e.what(), "XmlNode não pode ser nulo.");
    }
    try {
        // Both arguments are null here, and the message names the document: it is checked before
        // the element.
        TZvXmlNode n(nullptr, nullptr);
        FAIL();
    } catch (const EZvXmlException& e) {
        EXPECT_STREQ(e.what(), "XmlDocument não pode ser nulo.");
    }
}

TEST(XmlConteudo, ByKind) {
    struct Caso {
        const char* texto;
        int tipo;
        TZvXmlValor esperado;
    };
    // Rules the rows pin down: an integer drops characters that are not digits ("10a4" gives 104)
    // and reads as 0 when it has none or exceeds 32 bits, while the 64-bit kind holds 99999999999.
    // Decimals take a point or a comma. Only the word "true", in either case, is true; "1" is not.
    // A date and time keeps the clock time as written, without applying the -03:00 offset.
    const Caso casos[] = {
        {" abc ", tcxTexto, std::string("abc")},
        {" 104 ", tcxInteiro, 104},
        {"10a4", tcxInteiro, 104},
        {"abc", tcxInteiro, 0},
        {"99999999999", tcxInteiro, 0},
        {"99999999999", tcxInteiro64, std::int64_t{99999999999}},
        {"12.34", tcxDe2, 12.34},
        {"12,5", tcxDe4, 12.5},
        {"x", tcxDe2, 0.0},
        {"true", tcxBooleano, true},
        {"TRUE", tcxBooleano, true},
        {"1", tcxBooleano, false},
        {"2024-05-17", tcxData, EncodeDate(2024, 5, 17)},
        {"2024/05/17", tcxData, EncodeDate(2024, 5, 17)},
        {"2024-05-17T12:30:15-03:00", tcxDataHora, EncodeDateTime(2024, 5, 17, 12, 30, 15)},
        {"2024-05-17 12:30:15", tcxDataHora, EncodeDateTime(2024, 5, 17, 12, 30, 15)},
        {"12:30:15", tcxHora, EncodeTime(12, 30, 15)},
        {"12:30", tcxHora, EncodeTime(12, 30, 0)},
        {"123015", tcxHoraContinua, EncodeTime(12, 30, 15)},
        {"17/05/2024", tcxDataBR, EncodeDate(2024, 5, 17)},
        {"05/17/2024", tcxDataUS, EncodeDate(2024, 5, 17)},
    };
    for (const Caso& c : casos) {
        TZvXmlDocument doc;
        doc.LoadFromXml(std::string("<a>") + c.texto + "</a>");
        const TZvXmlValor v = ConteudoDoNo(doc.Root(), c.tipo);
        // Decimals, dates and times all come back as double and are compared with a tolerance. The
        // kind is asserted first because std::get on another alternative would throw.
        if (std::holds_alternative<double>(c.esperado)) {
            ASSERT_TRUE(std::holds_alternative<double>(v)) << c.texto;
            EXPECT_NEAR(std::get<double>(v), std::get<double>(c.esperado), 1e-9) << c.texto;
        } else {
            // Comparing whole variants checks the held type as well as the value, so an integer 0
            // does not pass for false.
            EXPECT_EQ(v, c.esperado) << c.texto << " kind " << c.tipo;
        }
    }
}

TEST(XmlConteudo, MissingElementGivesTheEmptyValueOfItsKind) {
    EXPECT_EQ(ConteudoDoNo(nullptr, tcxTexto), TZvXmlValor(std::string()));
    // The three zeros differ in type, int, double and bool, and the variant comparison tells them
    // apart.
    EXPECT_EQ(ConteudoDoNo(nullptr, tcxInteiro), TZvXmlValor(0));
    EXPECT_EQ(ConteudoDoNo(nullptr, tcxDataHora), TZvXmlValor(0.0));
    EXPECT_EQ(ConteudoDoNo(nullptr, tcxBooleano), TZvXmlValor(false));
}

TEST(XmlConteudo, IntegerWithImpliedDecimals) {
    TZvXmlDocument doc;
    doc.LoadFromXml("<a>1234</a>");
    // With this flag on the node the text is a whole number whose last digits are the decimals,
    // and the kind says how many: 1234 is 12.34 with two and 1.234 with three.
    doc.Root()->FloatIsIntString = true;
    EXPECT_NEAR(std::get<double>(ConteudoDoNo(doc.Root(), tcxDe2)), 12.34, 1e-9);
    EXPECT_NEAR(std::get<double>(ConteudoDoNo(doc.Root(), tcxDe3)), 1.234, 1e-9);
}

TEST(XmlConteudo, UnknownKindAndBadDatesRaise) {
    TZvXmlDocument doc;
    doc.LoadFromXml("<valor>x</valor>");
    // The layer's own exception type is caught first, so that it fails the test before the broader
    // handler can accept it.
    try {
        ConteudoDoNo(doc.Root(), 99);
        FAIL();
    } catch (const EZvXmlException&) {
        FAIL() << "a plain exception, not the layer's";
    } catch (const EZvException& e) {
        EXPECT_STREQ(e.what(), "Node <valor> com conteúdo inválido. x");
    }
    EXPECT_THROW(ConteudoDoNo(doc.Root(), tcxData), EZvConvertError);
    // The As conversions are strict where ConteudoDoNo is lenient: the same "x" read as tcxDe2
    // gives 0, but AsDouble raises.
    EXPECT_THROW(doc.Root()->AsInteger(), EZvConvertError);
    EXPECT_THROW(doc.Root()->AsDouble(), EZvConvertError);
}

TEST(XmlConteudo, AsConversions) {
    TZvXmlDocument doc;
    doc.LoadFromXml("<a><i> 42 </i><d>3,5</d><dt>17/05/2024 08:09:10</dt></a>");
    auto& f = doc.Root()->Childrens();
    EXPECT_EQ(f.Find("i")->AsInteger(), 42);
    EXPECT_DOUBLE_EQ(f.Find("d")->AsDouble(), 3.5);
    // The picture passed in decides how the text is read. The same element gives date and time,
    // the date alone with the shorter picture, or the time alone as a fraction of a day.
    EXPECT_DOUBLE_EQ(f.Find("dt")->AsDateTime("DD/MM/YYYY HH:NN:SS"), EncodeDateTime(2024, 5, 17, 8, 9, 10));
    EXPECT_DOUBLE_EQ(f.Find("dt")->AsDate("DD/MM/YYYY"), EncodeDate(2024, 5, 17));
    EXPECT_NEAR(f.Find("dt")->AsTime("DD/MM/YYYY HH:NN:SS"), EncodeTime(8, 9, 10), 1e-9);
}

TEST(XmlConteudo, EnumerationByText) {
    EXPECT_EQ(TipoAmbientePorCodigo("2"), taHomologacao);
    EXPECT_EQ(TipoAmbientePorCodigo("1"), taProducao);
    // An empty or unknown code falls back to production, so a caller that must tell a bad code
    // apart has to check the text itself.
    EXPECT_EQ(TipoAmbientePorCodigo(""), taProducao);
    EXPECT_EQ(TipoAmbientePorCodigo("x"), taProducao);
    bool ok = true;
    // The comparison ignores case and the last matching pair wins: "B" matches both "b" entries
    // and gives 3.
    EXPECT_EQ(EnumeradoPorTexto<int>(ok, "B", {{"a", 1}, {"b", 2}, {"b", 3}}), 3);
    EXPECT_TRUE(ok);
    // Without a match the first pair's value comes back, here 1, and only ok tells that it is a
    // fallback.
    EXPECT_EQ(EnumeradoPorTexto<int>(ok, "z", {{"a", 1}, {"b", 2}}), 1);
    EXPECT_FALSE(ok);
    // Any spelling of "true" is normalised to "True"; other text, even a word for yes, becomes
    // "False".
    EXPECT_EQ(TextoBooleanoPadrao("TRUE"), "True");
    EXPECT_EQ(TextoBooleanoPadrao("sim"), "False");
}
