// The JSON layer under the PIX messages: member order, the write-when-empty
// flag, neutral reading and handles that stay valid as the document grows.
#include <gtest/gtest.h>

#include "pix/pix_json.h"

using namespace zv;

// The last argument says whether an empty value is still written; by default it is. With false, 0,
// an empty text and false are left out.
TEST(PixJson, WritesInOrderCompactWithTheEmptyFlag) {
    TZvJSONObject json;
    json.AddString("z", "último");
    json.AddInteger("a", 0);
    json.AddInteger("b", 0, false);
    json.AddString("c", "", false);
    json.AddBoolean("d", false);
    json.AddBoolean("e", false, false);
    // This is 2^53 + 1, which a double cannot hold, so it shows that integers are not passed
    // through floating point.
    json.AddInteger("big", 9007199254740993LL);
    json.AddString("z", "again");  // keeps its place
    EXPECT_EQ(json.ToJSON(), R"({"z":"again","a":0,"d":false,"big":9007199254740993})");
}

// The handles are taken first, then 50 more members are added, and only then are the handles
// written to. A handle pointing straight into storage that moves as it grows would break here.
TEST(PixJson, NestedHandlesStayValidWhileTheDocumentGrows) {
    TZvJSONObject json;
    TZvJSONObject first = json.AddObject("first");
    TZvJSONArray list = json.AddArray("list");
    TZvJSONObject e0 = list.AddObject();
    for (int i = 0; i < 50; ++i) json.AddInteger(std::string("m").append(std::to_string(i)), i);
    TZvJSONObject e1 = list.AddObject();
    first.AddString("x", "1");
    e0.AddInteger("i", 0);
    e1.AddInteger("i", 1);
    const TZvJSONObject back = TZvJSONObject::Parse(json.ToJSON());
    EXPECT_EQ(back.AsObject("first").AsString("x"), "1");
    const TZvJSONArray arr = back.AsArray("list");
    ASSERT_EQ(arr.Count(), 2);
    EXPECT_EQ(arr.Items(1).AsInteger("i"), 1);
    // rfind with position 0 tests only the start of the text, so this checks the order of the
    // members and not the remaining m entries.
    EXPECT_EQ(json.ToJSON().rfind(R"({"first":{"x":"1"},"list":[{"i":0},{"i":1}],"m0":0)", 0), 0u);
}

// A missing member or one of the wrong type gives 0, false, an empty text or an empty object, with
// no exception.
TEST(PixJson, ReadsWithNeutralDefaults) {
    const TZvJSONObject json = TZvJSONObject::Parse(
        R"({"s":"texto","n":12.3,"i":42,"it":" 7 ","f":3.9,"b":true,"bs":"true","o":{"k":"v"},"a":[1,{"k":2}],)"
        R"("money":"10.005","moneyn":12.30,"huge":1e300,"neg":"-0.5","nul":null})");
    EXPECT_EQ(json.AsString("s"), "texto");
    EXPECT_EQ(json.AsString("i"), "42");
    EXPECT_EQ(json.AsString("missing"), "");
    EXPECT_EQ(json.AsString("o"), "");
    EXPECT_EQ(json.AsInteger("i"), 42);
    // A number inside a text is read after trimming; a fraction is cut, so 3.9 gives 3, and a
    // number too large for the type gives 0.
    EXPECT_EQ(json.AsInteger("it"), 7);
    EXPECT_EQ(json.AsInteger("f"), 3);
    EXPECT_EQ(json.AsInteger("s"), 0);
    EXPECT_EQ(json.AsInteger("huge"), 0);
    EXPECT_EQ(json.AsInt64("nul"), 0);
    EXPECT_TRUE(json.AsBoolean("b"));
    // Unlike numbers, booleans are not read from texts.
    EXPECT_FALSE(json.AsBoolean("bs"));
    EXPECT_EQ(json.AsCurrency("n"), Currency::parse("12.3").value());
    EXPECT_EQ(json.AsCurrency("moneyn"), Currency::parse("12.3").value());
    // All three decimals are kept; nothing is rounded to cents on reading.
    EXPECT_EQ(json.AsCurrency("money"), Currency::parse("10.005").value());
    EXPECT_EQ(json.AsCurrency("neg"), Currency::parse("-0.5").value());
    EXPECT_EQ(json.AsCurrency("s"), Currency());
    EXPECT_EQ(json.AsCurrency("huge"), Currency());
    EXPECT_EQ(json.AsCurrency("missing"), Currency());
    EXPECT_TRUE(json.IsJSONObject("o"));
    EXPECT_FALSE(json.IsJSONObject("a"));
    EXPECT_EQ(json.AsObject("o").AsString("k"), "v");
    EXPECT_EQ(json.AsObject("s").Count(), 0);
    EXPECT_EQ(json.AsArray("a").Items(0).Count(), 0);  // not an object: empty
    EXPECT_EQ(json.AsArray("a").Items(1).AsInteger("k"), 2);
    EXPECT_EQ(json.AsArray("o").Count(), 0);
    // An index past the end is the exception to neutral reading: the array has 2 items, so index 2
    // raises.
    EXPECT_THROW(json.AsArray("a").Items(2), EZvArgumentOutOfRange);
}

// A blank text counts as an empty object. A lone number or string is valid JSON, but raises
// because the outermost value must be an object.
TEST(PixJson, ParseErrors) {
    EXPECT_EQ(TZvJSONObject::Parse("  ").ToJSON(), "{}");
    EXPECT_THROW(TZvJSONObject::Parse("{"), EZvJSONException);
    EXPECT_THROW(TZvJSONObject::Parse("5"), EZvJSONException);
    EXPECT_THROW(TZvJSONObject::Parse("\"x\""), EZvJSONException);
    EXPECT_THROW(TZvJSONObject::Parse("{\"n\":1e999}"), EZvJSONException);  // out of any number's range
}

// An answer whose parse would take longer than its size says (an object
// keeps its members in order and looks each new one up among the others:
// 100,000 members take minutes) is refused before it is parsed.
TEST(PixJson, AnAnswerBeyondTheParsersBoundsIsRefusedBeforeItIsParsed) {
    std::string members = "{";
    // Builds {"k0":1,"k1":1,...}, with a comma before every member but the first.
    for (int i = 0; i < 100000; ++i) members += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
    members += "}";
    try {
        TZvJSONObject::Parse(members);
        ADD_FAILURE();
    } catch (const EZvJSONException& e) {
        EXPECT_EQ(std::string(e.what()), "JSON inválido: o documento JSON tem um objeto com mais de 1000 campos");
    }
    // These 200 characters are nested 100 deep, so a short text can be refused as well.
    EXPECT_THROW(TZvJSONObject::Parse(std::string(100, '[') + std::string(100, ']')), EZvJSONException);
}
