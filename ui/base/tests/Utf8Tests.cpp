#include "base/Utf8.h"

#include <gtest/gtest.h>
#include <vector>

using namespace tovik;

TEST(Utf8, DecodesLikeTheBrowser)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        { "plain", "Входим...", "Входим..." },
        { "byte-order mark dropped", "\xEF\xBB\xBFok", "ok" },
        { "stray continuation", "a\x80" "b", "a\uFFFD" "b" },
        { "truncated sequence then ASCII", "\xE2\x82" "A", "\uFFFD" "A" },
        { "overlong form", "\xC0\xAF", "\uFFFD\uFFFD" },
        { "surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD" },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "astral", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" },
        { "cut at the end", "ok\xF0\x9F\x98", "ok\uFFFD" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeUtf8(c.bytes), c.text) << c.name;
    // Well-formed text is passed over eight ASCII bytes at a time: the same cases after up to nine
    // bytes of it put what is ill-formed at every place within a step, and at the end of the text.
    for (std::size_t pad = 1; pad <= 9; ++pad) {
        const std::string ascii(pad, 'x');
        for (const auto& c : cases) {
            if (c.bytes.starts_with("\xEF\xBB\xBF"))
                continue; // a mark counts only at the start
            EXPECT_EQ(decodeUtf8(ascii + c.bytes), ascii + c.text) << c.name << " after " << pad;
            EXPECT_EQ(decodeUtf8(c.bytes + ascii), c.text + ascii) << c.name << " before " << pad;
            EXPECT_EQ(isWellFormedUtf8(ascii + c.bytes + ascii), c.bytes == c.text) << c.name;
        }
    }
}

TEST(Utf8, WalksCodePointsAndWritesThemBack)
{
    const std::string text = "aЖ€\xF0\x9F\x98\x80";
    std::size_t i = 0;
    std::string rebuilt;
    std::vector<char32_t> points;
    while (i < text.size()) {
        char32_t cp = nextCodePoint(text, i);
        points.push_back(cp);
        appendUtf8(rebuilt, cp);
    }
    EXPECT_EQ(points, (std::vector<char32_t> { U'a', U'Ж', U'€', U'\U0001F600' }));
    EXPECT_EQ(rebuilt, text);

    std::size_t j = 0;
    EXPECT_EQ(nextCodePoint("\xFFx", j), U'\uFFFD');
    EXPECT_EQ(j, 1u);
}
