/*
 * Runs save, load and clear of the refresh token through one ordered list of cases, against
 * whatever store it is handed. Each case runs a command or plants raw bytes, then checks two views
 * of the result: the bytes the probe finds in the store and the text load answers. Nothing resets
 * the store between cases, so a row starts from what the row above left.
 */
#include "CredentialCommandTable.h"

#include "credentials/RefreshTokenCommands.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovik::credentials {

namespace {

using namespace std::string_literals;

enum class Command { Save, Clear, Plant };

struct Case {
    std::string name;
    Command command;
    std::string input;                    // the token to save, or the blob to plant
    bool accepted;                        // what save or clear answers
    std::optional<std::string> blobAfter; // nothing: no entry
    std::string loadAfter;                // load's JSON answer
};

std::string repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::vector<Case> cases()
{
    const std::string longest = repeat("y", 1280);
    // The s suffix keeps the NUL: as a plain C string the piece would end after the y and lose its
    // high byte.
    const std::string longestBlob = repeat("y\0"s, 1280);
    // "токен-𝄞": Cyrillic letters one code unit each, U+1D11E as the pair D834 DD1E.
    const std::string mixed = "\xD1\x82\xD0\xBE\xD0\xBA\xD0\xB5\xD0\xBD-\xF0\x9D\x84\x9E";
    const std::string mixedBlob = "\x42\x04\x3E\x04\x3A\x04\x35\x04\x3D\x04-\0\x34\xD8\x1E\xDD"s;
    // 640 characters outside the Basic Multilingual Plane are 1,280 code units.
    const std::string astral = repeat("\xF0\x9F\x98\x80", 640);  // U+1F600
    const std::string astralBlob = repeat("\x3D\xD8\x00\xDE"s, 640);
    // Order matters: a refused save expects the bytes of the save above it, and the opening clear
    // removes whatever the store held before. The surrogate literals are split before the a
    // because a hex escape would take that letter as one more digit.
    return {
        {"nothing stored", Command::Clear, "", true, std::nullopt, "null"},
        {"clear twice", Command::Clear, "", true, std::nullopt, "null"},
        {"three letters make a 6-byte blob", Command::Save, "abc", true, "a\0b\0c\0"s, quoted("abc")},
        {"empty token is an entry with an empty blob", Command::Save, "", true, ""s, quoted("")},
        {"1,280 code units are stored", Command::Save, longest, true, longestBlob, quoted(longest)},
        {"1,281 code units are refused and the entry stays", Command::Save, longest + "y", false, longestBlob, quoted(longest)},
        {"Cyrillic and astral characters", Command::Save, mixed, true, mixedBlob, quoted(mixed)},
        {"640 astral characters fill the limit", Command::Save, astral, true, astralBlob, quoted(astral)},
        {"one code unit more is refused", Command::Save, astral + "a", false, astralBlob, quoted(astral)},
        {"odd blob reads as null", Command::Plant, "a\0b"s, true, "a\0b"s, "null"},
        {"clear removes the odd blob", Command::Clear, "", true, std::nullopt, "null"},
        {"unpaired surrogate reads as null", Command::Plant, "\x00\xD8" "a\0"s, true, "\x00\xD8" "a\0"s, "null"},
        {"save replaces the corrupt entry", Command::Save, "fresh", true, "f\0r\0e\0s\0h\0"s, quoted("fresh")},
        {"clear after save", Command::Clear, "", true, std::nullopt, "null"},
    };
}

// A missing entry and an empty blob give different texts, so the two cannot compare equal.
std::string hex(const std::optional<std::string>& bytes)
{
    if (!bytes)
        return "(no entry)";
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    // unsigned char keeps the index in range: D8 splits into 13 and 8 and prints as "d8", where a
    // signed char would shift to a negative index.
    for (const unsigned char b : *bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

}

void runCredentialCommandTable(CredentialStore& store, const CredentialProbe& probe)
{
    RefreshTokenCommands commands(store);
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        switch (c.command) {
        case Command::Save: {
            const auto outcome = commands.save(c.input);
            EXPECT_EQ(outcome.ok, c.accepted) << outcome.text;
            // A refusal has to name the limit in bytes: 1,280 code units of two bytes each are
            // 2560.
            if (c.accepted)
                EXPECT_EQ(outcome.text, "null");
            else
                EXPECT_NE(outcome.text.find("2560"), std::string::npos) << outcome.text;
            break;
        }
        case Command::Clear:
            EXPECT_EQ(commands.clear().text, "null");
            break;
        case Command::Plant:
            probe.plant(c.input);
            break;
        }
        // The bytes are checked as well as the answer, since load says null both for no entry and
        // for a blob it cannot decode.
        EXPECT_EQ(hex(probe.storedBlob()), hex(c.blobAfter));
        EXPECT_EQ(commands.load().text, c.loadAfter);
    }
}

}
