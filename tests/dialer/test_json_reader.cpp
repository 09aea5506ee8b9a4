/*
 * Feeds texts to ReadJson and checks the value it reads, or that it refuses the text and says why.
 * The table's rows pair a text with its expected value, which Compact writes back without blanks
 * so that both compare as strings. Separate tests cover the default nesting limit, finding a
 * member by name, and the escaping done by JsonString. Compact itself uses JsonString, so a change
 * in the escaping also shows in the table.
 */
#include "dialer/JsonReader.h"

#include <gtest/gtest.h>

#include <string>

using namespace tellaro;

namespace {

// Reads text, expecting JSON, and writes its value back in one compact form,
// so that a case states the value it must give in one line.
std::string Compact(const JsonValue& v)
{
    switch (v.type) {
    case JsonValue::Type::Null:
        return "null";
    case JsonValue::Type::Bool:
        return v.boolean ? "true" : "false";
    case JsonValue::Type::Number: {
        // std::to_string gives six decimals, so 25 comes as "25.000000". Dropping the zeros leaves
        // "25." and the point goes next, while "-0.050000" becomes "-0.05". The point is there to
        // stop the trimming, so the zeros of a whole number such as 100 are kept.
        std::string s = std::to_string(v.number);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.')
            s.pop_back();
        return s;
    }
    case JsonValue::Type::String:
        return JsonString(v.string);
    case JsonValue::Type::Array: {
        std::string s = "[";
        // A size above 1 means that something follows the opening bracket, so the first item gets
        // no comma.
        for (const auto& item : v.items)
            s += (s.size() > 1 ? "," : "") + Compact(item);
        return s + "]";
    }
    case JsonValue::Type::Object: {
        std::string s = "{";
        // Members come in the order of the text, and a row's expected value must list them in that
        // order.
        for (const auto& [name, value] : v.members)
            s += (s.size() > 1 ? "," : "") + JsonString(name) + ":" + Compact(value);
        return s + "}";
    }
    }
    return "?";
}

struct JsonCase
{
    std::string text;
    std::string value; // empty: not JSON
};

class JsonText : public testing::TestWithParam<JsonCase>
{
};

} // namespace

TEST_P(JsonText, ReadsStrictly)
{
    const JsonCase& c = GetParam();
    std::string error;
    // The last argument is the nesting limit, kept low so that a short row can reach it.
    auto value = ReadJson(c.text, error, 4);
    if (c.value.empty()) {
        // The message is built only when the expectation fails, which is when there is a value to
        // dereference.
        EXPECT_FALSE(value) << c.text << " gave " << Compact(*value);
        EXPECT_NE(error, "") << c.text;
    } else {
        ASSERT_TRUE(value) << c.text << ": " << error;
        EXPECT_EQ(Compact(*value), c.value);
        EXPECT_EQ(error, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Values, JsonText,
    testing::Values(
        // What baresip sends.
        JsonCase { R"({"response":true,"ok":false,"data":"","token":"t1"})",
            R"({"response":true,"ok":false,"data":"","token":"t1"})" },
        JsonCase { R"({"event":true,"rtcp_stats":{"tx":{"sent":0,"lost":-1,"jit":2.5e1},"rtt":0}})",
            R"({"event":true,"rtcp_stats":{"tx":{"sent":0,"lost":-1,"jit":25},"rtt":0}})" },
        JsonCase { " \t\r\n[ 1 , [ ] , { } , null ] \n", "[1,[],{},null]" },
        // Escapes, and UTF-8 kept.
        JsonCase { R"("a\"b\\c\/d\b\f\n\r\t")", R"("a\"b\\c/d\u0008\u000c\u000a\u000d\u0009")" },
        JsonCase { R"("\u00e9\u20AC\ud83d\ude00 é")", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \xC3\xA9\"" },
        // Bytes that are not UTF-8 are replaced, not refused.
        JsonCase { "\"a\xFF"
                   "b\xC3\"",
            "\"a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\"" },
        JsonCase { "-0.5E-1", "-0.05" },
        // Not JSON.
        JsonCase { "", "" }, JsonCase { "   ", "" }, JsonCase { "{", "" }, JsonCase { "{\"a\":1,}", "" },
        JsonCase { "[1,]", "" }, JsonCase { "{'a':1}", "" }, JsonCase { "{a:1}", "" },
        JsonCase { "{\"a\" 1}", "" }, JsonCase { "tru", "" }, JsonCase { "True", "" }, JsonCase { "nul", "" },
        JsonCase { "01", "" }, JsonCase { "1.", "" }, JsonCase { ".5", "" }, JsonCase { "1e", "" },
        JsonCase { "-", "" }, JsonCase { "+1", "" }, JsonCase { "\"abc", "" }, JsonCase { "\"a\nb\"", "" },
        JsonCase { R"("\x")", "" }, JsonCase { R"("\u12")", "" }, JsonCase { R"("\u12G4")", "" },
        JsonCase { R"("\ud83d")", "" }, JsonCase { R"("\ud83dx")", "" }, JsonCase { R"("\ude00")", "" },
        JsonCase { R"("\ud83d\u0041")", "" }, JsonCase { "{} {}", "" }, JsonCase { "1 2", "" },
        JsonCase { "/* */ 1", "" },
        // Nesting: the limit (4 here) holds, one more is refused.
        JsonCase { "[[[[1]]]]", "[[[[1]]]]" }, JsonCase { "[[[[[1]]]]]", "" },
        JsonCase { R"({"a":{"b":{"c":{"d":{}}}}})", "" }));

TEST(JsonReader, RefusesDeepNestingWithoutRecursingIntoIt)
{
    // A frame's worth of brackets would overflow the stack of a reader
    // without a limit; this one stops at the default depth.
    std::string deep(64 * 1024, '[');
    std::string error;
    EXPECT_FALSE(ReadJson(deep, error));
    // The text is also unclosed, so the wording is checked to make sure that depth was the reason
    // for the refusal.
    EXPECT_NE(error.find("nested"), std::string::npos) << error;
}

TEST(JsonReader, ObjectFindsTheFirstMemberOfAName)
{
    std::string error;
    auto value = ReadJson(R"({"a":1,"b":"x","a":2})", error);
    ASSERT_TRUE(value);
    ASSERT_NE(value->Find("a"), nullptr);
    EXPECT_EQ(value->Find("a")->number, 1);
    EXPECT_EQ(value->Find("c"), nullptr);
    // The value of "b" is a string and has no members. Find gives null for it, as it does for a
    // missing name.
    EXPECT_EQ(value->Find("b")->Find("x"), nullptr);
}

TEST(JsonString, EscapesWhatAStringCannotHoldAndReadsBack)
{
    std::string text = "q\"b\\s/\x01\n\x7F\xC3\xA9";
    EXPECT_EQ(JsonString(text), "\"q\\\"b\\\\s/\\u0001\\u000a\\u007f\xC3\xA9\"");
    std::string error;
    auto back = ReadJson(JsonString(text), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->string, text);
}
