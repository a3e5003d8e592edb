/*
 * Draws avatar badges on an in-memory page and reads back their styles and text. The cases go
 * through draw(), which shows one badge and picks out its parts; tables of cases then check the
 * sizes, the colour taken from the id, the presence dot and the letter. A fresh page for each
 * badge keeps the lookups by class from meeting an earlier one.
 */
#include "dom/TestPage.h"
#include "look/AvatarBadge.h"

#include <gtest/gtest.h>

using namespace tovik;
using dom::MemoryDocument;

namespace {

// The parts of one drawn badge. The dot is an empty node when the badge has none, so test it
// before reading its size.
struct Badge {
    dom::Node root;
    dom::Node circle;
    dom::Node dot;
};

// The caller owns the page, so that the drawn badge is still there when the checks run. The circle
// is fetched with getByClass and the dot with findByClass, because only the dot may be missing.
Badge draw(dom::TestPage& page, const BadgeUser& user, int size, bool showStatus)
{
    page.show([&] { return avatarBadge(user, size, showStatus); });
    Badge badge { page.view->node(), page.document.getByClass("avatar-circle"), page.document.findByClass("avatar-dot") };
    return badge;
}

}

TEST(AvatarBadge, SizesLetterAndDot)
{
    struct Case {
        int size;
        bool showStatus;
        const char* side;
        const char* fontSize;
        const char* dot; // empty: no dot
    };
    // The letter is 0.4 of the side: 72 gives 28.8. The dot is 0.3 of the side, rounded, and at
    // least 8: 72 gives 21.6 and so 22, while 10 gives 3 and is raised to 8.
    const Case cases[] = {
        { 72, false, "72px", "28.8px", "" },
        { 36, true, "36px", "14.4px", "11px" },
        { 32, true, "32px", "12.8px", "10px" },
        { 28, false, "28px", "11.2px", "" },
        { 28, true, "28px", "11.2px", "8px" },
        { 72, true, "72px", "28.8px", "22px" },
        { 10, true, "10px", "4px", "8px" },
        { 35, true, "35px", "14px", "11px" }, // 10.5 rounds up
    };
    for (const Case& c : cases) {
        dom::TestPage page;
        Badge badge = draw(page, { "u1", "Анна", Presence::Online }, c.size, c.showStatus);
        SCOPED_TRACE(c.size);
        EXPECT_EQ(MemoryDocument::style(badge.root, "width"), c.side);
        EXPECT_EQ(MemoryDocument::style(badge.root, "height"), c.side);
        EXPECT_EQ(MemoryDocument::style(badge.circle, "font-size"), c.fontSize);
        EXPECT_EQ(MemoryDocument::textOf(badge.circle), "А");
        if (*c.dot) {
            // Stops here when the dot is missing, before its style is read.
            ASSERT_TRUE(badge.dot);
            EXPECT_EQ(MemoryDocument::style(badge.dot, "width"), c.dot);
            EXPECT_EQ(MemoryDocument::style(badge.dot, "height"), c.dot);
        } else {
            EXPECT_FALSE(badge.dot);
        }
    }
}

TEST(AvatarBadge, ColourFollowsTheLastCharacterOfTheId)
{
    struct Case {
        const char* id;
        const char* colour;
    };
    // The character's UTF-16 code modulo 6 picks the palette entry. The emoji row tells this from
    // other readings: its last unit gives 1, while the whole code point 128513 would give 5.
    const Case cases[] = {
        { "user-0", "var(--indigo-500)" },     // 48 mod 6 = 0
        { "a", "var(--emerald-500)" },         // 97 mod 6 = 1
        { "zzz-a", "var(--emerald-500)" },     // only the last character counts
        { "b", "var(--amber-500)" },           // 98
        { "c", "var(--rose-500)" },            // 99
        { "d", "var(--sky-500)" },             // 100
        { "e", "var(--violet-500)" },          // 101
        { "я", "var(--violet-500)" },          // U+044F = 1103
        { "x😁", "var(--emerald-500)" },       // its last UTF-16 unit, 0xDE01 = 56833
    };
    for (const Case& c : cases) {
        dom::TestPage page;
        Badge badge = draw(page, { c.id, "Борис", Presence::Offline }, 36, true);
        EXPECT_EQ(MemoryDocument::style(badge.circle, "background-color"), c.colour) << c.id;
    }
}

TEST(AvatarBadge, PresenceDotAndLetter)
{
    struct Case {
        std::optional<Presence> presence;
        const char* fill;
    };
    // No known presence is not the same as Offline: it expects no fill at all, where Offline has a
    // colour of its own.
    const Case cases[] = {
        { Presence::Online, "var(--online)" },
        { Presence::Idle, "var(--yellow-500)" },
        { Presence::Dnd, "var(--danger)" },
        { Presence::Offline, "var(--offline)" },
        { std::nullopt, "" },
    };
    for (const Case& c : cases) {
        dom::TestPage page;
        Badge badge = draw(page, { "1", "вера", c.presence }, 32, true);
        EXPECT_EQ(MemoryDocument::style(badge.dot, "background-color"), c.fill);
    }

    dom::TestPage empty;
    EXPECT_EQ(MemoryDocument::textOf(draw(empty, { "1", "", Presence::Online }, 36, true).circle), "");
    // The letter is a whole code point: this emoji takes four bytes in UTF-8 and two UTF-16 units,
    // and must not be split.
    dom::TestPage astral;
    EXPECT_EQ(MemoryDocument::textOf(draw(astral, { "1", "😀 Смайл", Presence::Online }, 36, true).circle), "😀");
}
