/*
 * Checks that drafts are kept per user and per conversation and survive in storage. begin() picks
 * the user and loads their drafts, set() and drop() write through to storage, end() empties the
 * memory but leaves storage, and erase() removes one user's entry.
 */
#include "chat/Drafts.h"

#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tovik {
namespace {

class DraftsTest : public ::testing::Test {
protected:
    // Gives a null value when the key is absent.
    nlohmann::json stored() const
    {
        auto text = fake.storage.get(draftsStorageKey);
        return text ? nlohmann::json::parse(*text) : nlohmann::json();
    }

    // Declared before the drafts, so that the platform exists first and outlives them.
    FakePlatform fake;
    Drafts drafts;
};

TEST_F(DraftsTest, EachConversationKeepsItsOwnDraftPerUserAcrossARestartUntilSentOrSignedOut)
{
    drafts.begin("u1");
    drafts.set("a", "привет, как");
    drafts.set("b", "в другом");
    EXPECT_EQ(drafts.of("a"), "привет, как");
    EXPECT_EQ(drafts.of("c"), "");
    EXPECT_EQ(stored(), (nlohmann::json { { "u1", { { "a", "привет, как" }, { "b", "в другом" } } } }));

    // The program starts again: the same user's drafts are back.
    drafts.end();
    EXPECT_EQ(drafts.of("a"), "");
    Drafts again;
    again.begin("u1");
    EXPECT_EQ(again.of("a"), "привет, как");
    // Sent or emptied: gone.
    again.drop("a");
    again.set("b", "");
    EXPECT_TRUE(again.texts.peek().empty());
    // With the last draft gone the key itself is removed, not left holding an empty object.
    EXPECT_EQ(fake.storage.get(draftsStorageKey), std::nullopt);

    // Another user's drafts are their own; a sign-out takes only that user's.
    again.set("a", "снова");
    again.end();
    again.begin("u2");
    EXPECT_EQ(again.of("a"), "");
    again.set("a", "чужое");
    again.end();
    again.begin("u1");
    again.erase("u1");
    EXPECT_TRUE(again.texts.peek().empty());
    EXPECT_EQ(stored(), (nlohmann::json { { "u2", { { "a", "чужое" } } } }));

    // Unreadable storage counts as no drafts.
    fake.storage.set(draftsStorageKey, R"({"u1":{"a":5,"b":"","c":"ok"}})");
    again.begin("u1");
    // Bad entries are skipped one by one: the number and the empty string go, "ok" stays.
    EXPECT_EQ(again.texts.peek(), (std::map<std::string, std::string> { { "c", "ok" } }));
    fake.storage.set(draftsStorageKey, "[");
    again.begin("u1");
    EXPECT_TRUE(again.texts.peek().empty());
}

}
}
