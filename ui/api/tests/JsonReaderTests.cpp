#include "api/JsonReader.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

using nlohmann::json;

TEST(JsonReader, ReadsWhatTheLibraryReadsTheSameWay)
{
    for (const char* text : {
             R"({"id":"m1","n":-12,"u":18446744073709551615,"big":18446744073709551616,"f":1.5e3,"z":0,"neg0":-0})",
             R"([true,false,null,[],{},[[1]],{"a":{"b":[{}]}}])",
             R"("Иван \"кавычки\" \\ \/ \b\f\n\r\t \u00e9\u20AC\ud83d\ude00")",
             R"({"dup":1,"dup":2})", // the last repeated key wins
             " \t\r\n[ 1 , 2 ]\n",
             "-9223372036854775808",
             "0.1",
         }) {
        SCOPED_TRACE(text);
        auto ours = readJson(text);
        ASSERT_TRUE(ours);
        auto theirs = json::parse(text);
        EXPECT_EQ(ours->dump(), theirs.dump());
        EXPECT_EQ(*ours, theirs);
    }
    // Non-negative integers read as unsigned, negative as signed, like the library.
    EXPECT_TRUE(readJson("7")->is_number_unsigned());
    EXPECT_TRUE(readJson("-7")->is_number_integer() && !readJson("-7")->is_number_unsigned());
}

TEST(JsonReader, RefusesAnythingElse)
{
    const std::string deep = std::string(maxJsonDepth + 1, '[') + std::string(maxJsonDepth + 1, ']');
    const std::string deepEnough = std::string(maxJsonDepth, '[') + std::string(maxJsonDepth, ']');
    EXPECT_TRUE(readJson(deepEnough));
    for (const std::string& text : {
             std::string(""), std::string(" "), std::string("{"), std::string("[1,]"), std::string("{\"a\":1,}"),
             std::string("{a:1}"), std::string("[01]"), std::string("[1.]"), std::string("[.5]"), std::string("[1e]"),
             std::string("[+1]"), std::string("tru"), std::string("nul"), std::string("[1] [2]"), std::string("\"open"),
             std::string("\"tab\there\""), std::string("\"\\x\""), std::string("\"\\u12\""),
             std::string("\"\\ud83d\""),         // lone high surrogate
             std::string("\"\\ude00\""),         // lone low surrogate
             std::string("\"\xFF\""),            // not UTF-8
             std::string("\"\xC0\xAF\""),        // overlong
             std::string("\"\xED\xA0\x80\""),    // encoded surrogate
             std::string("\"\xE2\x82\""),        // cut short
             std::string("[1]\x00", 4), std::string("NaN"), std::string("[Infinity]"), deep,
         }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(readJson(text));
    }
}

// The string reader skips plain ASCII eight bytes at a time and two-byte sequences in one step:
// every kind of character must be found wherever it falls against those steps, in values and keys.
TEST(JsonReader, ReadsEveryCharacterWhereverItFalls)
{
    const std::vector<std::string> pieces {
        "a", "Ж", "é", "€", "😀", "\\n", "\\\\", "\\\"", "\\u0416", "\\ud83d\\ude00", "Иван Петров",
        "\xFF", "\x80", "\xC0\xAF", "\xC2", "\xD0", "\xD0" "A", "\xED\xA0\x80", "\xE2\x82", "\xF4\x90\x80\x80", "\x1F", "\t",
        "\x7F", "\\x", "\\", "Жé€😀Ж", "Ж\xFF", "ЖЖ\xE2\x82", "Ж\"",
    };
    for (const auto& piece : pieces) {
        for (std::size_t before = 0; before <= 17; ++before) {
            for (std::size_t after : { 0, 1, 7, 9 }) {
                const std::string inner = std::string(before, 'x') + piece + std::string(after, 'y');
                for (const std::string& text : { "\"" + inner + "\"", "{\"" + inner + "\":1,\"k\":[\"" + inner + "\"]}" }) {
                    SCOPED_TRACE(testing::PrintToString(text));
                    auto theirs = json::parse(text, nullptr, false);
                    auto ours = readJson(text);
                    ASSERT_EQ(ours.has_value(), !theirs.is_discarded());
                    if (ours) {
                        EXPECT_EQ(*ours, theirs);
                    }
                }
            }
        }
    }
}

TEST(JsonReader, KeysWithEscapesAndRepeats)
{
    for (const char* text : {
             R"({"a\"b":1,"a\u0022b":2,"\u0416":3,"Ж":4,"x":{"x\n":5}})",
             R"({"b":1,"a":2,"c":3,"a":4,"":5,"b":{"b":6}})",
         }) {
        SCOPED_TRACE(text);
        auto ours = readJson(text);
        ASSERT_TRUE(ours);
        EXPECT_EQ(*ours, json::parse(text));
    }
}


// Reading into a value that held another text must give what a fresh read gives: nothing of the
// earlier text (members, items, string tails) may survive into the later one.
TEST(JsonReader, ReadingIntoAnEarlierValueKeepsNothingOfIt)
{
    std::vector<std::string> texts {
        R"(["message:new",{"id":"m1","content":"длинный текст сообщения","author":{"id":"u1","name":"Иван"},"tags":[1,2,3]}])",
        R"(["message:new",{"id":"m2","content":"","author":{"id":"u2"},"tags":[4]}])",
        R"(["message:new",{"content":"x","id":"m3","extra":null,"author":null,"tags":[]}])",
        R"(["typing",{"id":{"nested":"object where a text was"},"tags":{"a":[1]}},"off-1"])",
        R"(["a"])",
        R"({"dup":{"x":"a member that was there before"},"other":2})",
        R"({"dup":"long enough to need the heap","dup":1})",
        R"("just a text")",
        R"([[1,[2,[3]]],{"a":{"b":{"c":"d"}}}])",
        R"([[1],{"a":{}}])",
        // Keys of one length, told apart by their letters, in another order each time.
        R"({"ab":1,"ba":2,"aa":3})",
        R"({"ba":4,"aa":5,"ab":6,"bb":7,"ba":8})",
        "7",
        R"(["message:new",{"id":"m4","content":"снова","author":{"id":"u1","name":"Иван"},"tags":[1,2,3]}])",
    };
    // Objects with more members than the reader follows by address, before and after smaller ones.
    std::string wide = "{";
    for (int i = 0; i < 40; ++i)
        wide += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    texts.insert(texts.begin() + 3, wide + "}");
    texts.insert(texts.begin() + 5, wide + ",\"k40\":[]}");
    json reused;
    for (std::size_t i = 0; i < texts.size() * 2; ++i) {
        // Forwards, then backwards, so that every text follows one of another shape.
        const auto& text = i < texts.size() ? texts[i] : texts[texts.size() * 2 - 1 - i];
        SCOPED_TRACE(text);
        ASSERT_TRUE(readJsonInto(text, reused));
        EXPECT_EQ(reused, json::parse(text));
        EXPECT_EQ(reused.dump(), readJson(text)->dump()); // the members' order too
    }
    // After a refused text the value is unspecified, but the next read is whole again.
    EXPECT_FALSE(readJsonInto(R"(["message:new",{"id":"m5","content":)", reused));
    ASSERT_TRUE(readJsonInto(texts[1], reused));
    EXPECT_EQ(reused, json::parse(texts[1]));
}

}
}
