// The bounds on a document from outside, checked before a parser sees it:
// each bound refused one past it and taken at it, what is no markup (a
// comment, a CDATA section, an attribute's value, a JSON string) never
// counted.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/parse_bounds.h"

using namespace zv;

namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string withAttributes(int n) {
    std::string a = "<r";
    for (int i = 0; i < n; ++i) a += " a" + std::to_string(i) + "=\"v\"";
    return a + "/>";
}

}  // namespace

TEST(ParseBounds, EachXmlBoundIsTakenAtItAndRefusedPastIt) {
    const struct {
        const char* name;
        std::string text;
        const char* refusal;  // empty: within bounds
    } cases[] = {
        {"64 atributos", withAttributes(64), ""},
        {"65 atributos", withAttributes(65), "o documento XML tem um elemento com mais de 64 atributos"},
        {"250000 elementos", "<r>" + repeat("<x/>", 249999) + "</r>", ""},
        {"250001 elementos", "<r>" + repeat("<x/>", 250000) + "</r>", "o documento XML tem mais de 250000 elementos"},
        {"100 níveis", repeat("<x>", 100) + repeat("</x>", 100), ""},
        {"101 níveis", repeat("<x>", 101) + repeat("</x>", 101), "o documento XML tem mais de 100 níveis de elementos"},
        {"irmãos não aprofundam", repeat("<x></x>", 1000), ""},
        // What is no markup is no element or attribute.
        {"valores com = e >", "<r a=\"1=2>3\" b='x=y'>" + repeat("=", 100) + "</r>", ""},
        {"comentário", "<r><!-- " + repeat("<x a=\"1\">", 300) + " --></r>", ""},
        {"CDATA", "<r><![CDATA[" + repeat("<x>", 300) + "]]></r>", ""},
        {"instrução", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>", ""},
        {"sem fim", "<r a=\"" + repeat("<x>", 300), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xmlBeyondBounds(c.text), std::string(c.refusal));
    }
}

TEST(ParseBounds, EachJsonBoundIsTakenAtItAndRefusedPastIt) {
    auto object = [](int n) {
        std::string o = "{";
        for (int i = 0; i < n; ++i) o += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
        return o + "}";
    };
    const struct {
        const char* name;
        std::string text;
        const char* refusal;
    } cases[] = {
        {"1000 campos", object(1000), ""},
        {"1001 campos", object(1001), "o documento JSON tem um objeto com mais de 1000 campos"},
        {"lista longa", "[" + repeat("1,", 150000) + "1]", ""},
        {"valores demais", "[" + repeat("1,", 200000) + "1]", "o documento JSON tem mais de 200000 valores"},
        {"64 níveis", repeat("[", 64) + repeat("]", 64), ""},
        {"65 níveis", repeat("[", 65) + repeat("]", 65), "o documento JSON tem mais de 64 níveis"},
        // Brackets and commas inside strings count for nothing.
        {"textos", "{\"a\":\"" + repeat("{[,", 5000) + "\\\"\"}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jsonBeyondBounds(c.text), std::string(c.refusal));
    }
}
