/*
 * Checks the path from program arguments to an invite code, and the message that carries arguments
 * over. A code is taken from a single link; reading a launch request applies that to a list of
 * arguments and keeps the last code found. The message is a length of four bytes followed by a
 * JSON list of texts, and the tests split it there to decode the body on its own.
 */
#include "desktop/HandOver.h"
#include "desktop/InviteLink.h"
#include "desktop/LaunchRequest.h"

#include <gtest/gtest.h>

using namespace tovik::desktop;

namespace {

struct LinkCase {
    const char* text;
    // Holds nullopt when the text is no invite link. Otherwise the code keeps its letters as
    // written, though the scheme and the word invite match in any case.
    std::optional<std::string> code;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LinkCase; without it a failing case would be printed as raw bytes.
void PrintTo(const LinkCase& c, std::ostream* out)
{
    *out << c.text;
}

class InviteLinks : public ::testing::TestWithParam<LinkCase> {};

}

TEST_P(InviteLinks, OnlyTheCodeIsTaken)
{
    EXPECT_EQ(inviteCodeFromLink(GetParam().text), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Table, InviteLinks, ::testing::Values(
    LinkCase{"tovik://invite/ABCD2345", "ABCD2345"},
    LinkCase{"TOVIK://Invite/abcd2345/", "abcd2345"},
    // A query or fragment is dropped unread.
    LinkCase{"tovik://invite/ABCD2345?next=https://evil.example#x", "ABCD2345"},
    LinkCase{"tovik://invite/ABCD2345#frag", "ABCD2345"},
    LinkCase{"tovik://invite/a-b_C", "a-b_C"},
    // Nothing that is not a plain code in its place.
    LinkCase{"tovik://invite/", std::nullopt},
    LinkCase{"tovik://invite//", std::nullopt},
    LinkCase{"tovik://invite/AB%2F..%2Fx", std::nullopt},
    LinkCase{"tovik://invite/ABCD/2345", std::nullopt},
    LinkCase{"tovik://invite/../spaces", std::nullopt},
    LinkCase{"tovik://invite/AB CD", std::nullopt},
    LinkCase{"tovik://invite/Приглашение", std::nullopt},
    LinkCase{"tovik://invite/ABCD\n--minimized", std::nullopt},
    LinkCase{"tovik://user@invite/ABCD2345", std::nullopt},
    LinkCase{"tovik://invite:80/ABCD2345", std::nullopt},
    LinkCase{"tovik://space/ABCD2345", std::nullopt},
    LinkCase{"tovik:invite/ABCD2345", std::nullopt},
    LinkCase{"https://invite/ABCD2345", std::nullopt},
    LinkCase{" tovik://invite/ABCD2345", std::nullopt},
    LinkCase{"ABCD2345", std::nullopt}));

TEST(InviteLinks, ACodeOfMoreThanSixtyFourCharactersIsNone)
{
    EXPECT_EQ(inviteCodeFromLink("tovik://invite/" + std::string(64, 'A')), std::string(64, 'A'));
    EXPECT_EQ(inviteCodeFromLink("tovik://invite/" + std::string(65, 'A')), std::nullopt);
}

TEST(LaunchRequest, ReadsTheMinimizedOptionAndTheLastInviteAndIgnoresTheRest)
{
    const auto none = readLaunchRequest({});
    EXPECT_FALSE(none.minimized);
    EXPECT_EQ(none.inviteCode, std::nullopt);

    // The link with %20 yields no code and is passed over, so it neither clears FIRST nor stops
    // LAST from replacing it.
    const auto request = readLaunchRequest(
        {"--minimized", "tovik://invite/FIRST", "--unknown", "/etc/passwd", "tovik://invite/bad%20code", "tovik://invite/LAST"});
    EXPECT_TRUE(request.minimized);
    EXPECT_EQ(request.inviteCode, "LAST");
    // Only the exact option: a look-alike does not hide the window.
    EXPECT_FALSE(readLaunchRequest({"--minimized=no", "--MINIMIZED", "-minimized"}).minimized);
}

TEST(HandOver, ArgumentsRoundTripThroughOneMessage)
{
    // The explicit length of 8 keeps the text after the zero byte; a plain literal would end at
    // nul.
    const std::vector<std::string> arguments{"tovik://invite/ABCD2345", "", "два слова", std::string("nul\0byte", 8)};
    const auto message = encodeHandOver(arguments);
    const auto length = handOverLength(message);
    ASSERT_TRUE(length);
    // The length does not count its own four bytes.
    EXPECT_EQ(*length, message.size() - 4);
    EXPECT_EQ(decodeHandOver(std::string_view(message).substr(4)), arguments);
    // An argument that is not UTF-8 still goes over, with the bad byte replaced.
    const auto bad = encodeHandOver({"a\xff" "b"});
    EXPECT_EQ(decodeHandOver(std::string_view(bad).substr(4)), std::vector<std::string>{"a\xEF\xBF\xBD" "b"});
}

TEST(HandOver, RefusesWhatIsNotAListOfTextsOrTooLong)
{
    // The bytes are read least significant first: 01 00 01 00 is 1 + 65536 = 65537, one too many,
    // while 00 00 01 00 is 65536 and just fits. Two bytes are too few to hold a length.
    EXPECT_EQ(handOverLength(std::string("\x01\x00\x01\x00", 4)), std::nullopt);  // 65537 bytes
    EXPECT_EQ(handOverLength(std::string("\x00\x00\x01\x00", 4)), kMaxHandOverBytes);
    EXPECT_EQ(handOverLength("ab"), std::nullopt);
    for (const char* body : {"", "{}", "[1]", "[\"a\", null]", "\"a\"", "[\"a\"", "[\"\xff\"]"})
        EXPECT_EQ(decodeHandOver(body), std::nullopt) << body;
    // An empty list is a valid message and must stay distinct from a refused one.
    EXPECT_EQ(decodeHandOver("[]"), std::vector<std::string>{});
}
