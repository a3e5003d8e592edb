/*
 * Exercises the unread store against a fake platform, whose HTTP side records the requests and
 * answers them when told to, and checks the two JSON readers of the read state on their own. The
 * store tests feed in lists, messages and events in a chosen order and compare the whole maps, so
 * a channel listed with zero would fail them as well. Leaving a request unanswered is how they
 * create a position still on its way.
 */
#include "unread/UnreadStore.h"

#include "api/ApiClient.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

using json = nlohmann::json;

// The API client is reset in the constructor's body, when the fake platform already exists. The
// store is declared after the platform and so is destroyed before it.
class UnreadStoreTest : public ::testing::Test {
protected:
    UnreadStoreTest() { resetApiClient(); }

    static Message message(const std::string& id, const std::string& channel, const std::string& author)
    {
        Message m;
        m.id = id;
        m.channelId = channel;
        m.authorId = author;
        m.author = PublicUser { author, author, author, std::nullopt, std::nullopt };
        m.content = "текст";
        m.createdAt = "2026-01-01T09:00:00.000Z";
        return m;
    }
    // The read positions sent so far: channel path and message id.
    std::vector<std::pair<std::string, std::string>> positionsSent() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        // The base address is cut off, so the tests compare paths such as "/channels/dm/read"; a
        // request without a body gives an empty message id.
        for (const HttpRequest& request : fake.http.sent)
            out.emplace_back(request.url.substr(apiBaseUrl().size()), json::parse(request.body.value_or("{}")).value("messageId", ""));
        return out;
    }
    // Fails the test when no request is waiting, so a call also proves that one was.
    void answerNext(int status = 200) { ASSERT_TRUE(fake.http.respondNext(status, "{}")); }

    FakePlatform fake;
    UnreadStore store;
};

TEST_F(UnreadStoreTest, TheSpaceListSeedsTheCountsAndLiveMessagesOfOthersAddToThemOnce)
{
    store.seed(readStatesOf(json::parse(R"([
        {"id":"s1","channels":[{"id":"dm","unreadCount":2,"lastReadMessageId":"m0"},{"id":"call","unreadCount":0,"lastReadMessageId":null}]},
        {"id":"s2","channels":[{"id":"general","unreadCount":150,"lastReadMessageId":null}]}])")));
    // "call" came with 0 unread and is not listed; among the positions, only "dm" had one that was
    // not null.
    EXPECT_EQ(store.counts.peek(), (std::map<std::string, int> { { "dm", 2 }, { "general", 150 } }));
    EXPECT_EQ(store.lastRead.peek(), (std::map<std::string, std::string> { { "dm", "m0" } }));

    EXPECT_TRUE(store.applyNew(message("m1", "dm", "u2"), "u1"));
    EXPECT_FALSE(store.applyNew(message("m1", "dm", "u2"), "u1")) << "the same message twice";
    EXPECT_FALSE(store.applyNew(message("m2", "dm", "u1"), "u1")) << "one's own message";
    store.reading.set("general");
    EXPECT_FALSE(store.applyNew(message("m3", "general", "u2"), "u1")) << "read as it shows";
    EXPECT_TRUE(store.applyNew(message("m4", "other", "u2"), "u1"));
    // "dm" went from 2 to 3 by m1 alone, "general" kept its 150 because it was being read, and
    // "other" started from nothing.
    EXPECT_EQ(store.counts.peek(), (std::map<std::string, int> { { "dm", 3 }, { "general", 150 }, { "other", 1 } }));

    // A counted message that goes no longer counts; one the count never held changes nothing.
    store.applyDeleted("m4");
    store.applyDeleted("m-unknown");
    EXPECT_EQ(store.counts.peek(), (std::map<std::string, int> { { "dm", 3 }, { "general", 150 } }));
    // A new list replaces the live counts.
    store.seed(readStatesOf(json::parse(R"([{"id":"s1","channels":[{"id":"dm","unreadCount":1,"lastReadMessageId":"m0"}]}])")));
    // The 3 for "dm" gives way to the list's 1, and "general" goes because this list does not name
    // it.
    EXPECT_EQ(store.counts.peek(), (std::map<std::string, int> { { "dm", 1 } }));
}

TEST_F(UnreadStoreTest, ReadingClearsAtOnceAndTellsTheServiceOneRequestAtATimeTheLatestPositionLast)
{
    store.seed({ { "dm", std::nullopt, 3 } });
    store.markRead("dm", "m1");
    EXPECT_TRUE(store.counts.peek().empty());
    EXPECT_EQ(store.lastRead.peek().at("dm"), "m1");
    // m1 is still unanswered, so m2 waits and m3 then takes its place; m2 is never sent.
    store.markRead("dm", "m2");
    store.markRead("dm", "m3");
    EXPECT_EQ(positionsSent(), (std::vector<std::pair<std::string, std::string>> { { "/channels/dm/read", "m1" } }));
    // The answer, whatever it is, lets the latest position go; nothing is sent after it.
    answerNext(500);
    // This one answers m3, which the failed answer to m1 released.
    answerNext();
    EXPECT_EQ(positionsSent(), (std::vector<std::pair<std::string, std::string>> {
                                   { "/channels/dm/read", "m1" }, { "/channels/dm/read", "m3" } }));
    EXPECT_TRUE(fake.http.pending.empty());
    // The same position again asks nothing.
    store.markRead("dm", "m3");
    EXPECT_EQ(fake.http.sent.size(), 2u);
    EXPECT_EQ(store.lastRead.peek().at("dm"), "m3");
}

TEST_F(UnreadStoreTest, AnotherProgramsPositionAppliesUnlessThisProgramsOwnIsOnItsWay)
{
    store.seed({ { "dm", std::string("m0"), 2 } });
    // Brings "dm" to 3, so the 1 that follows can only be the event's number and not a sum.
    store.applyNew(message("m5", "dm", "u2"), "u1");
    store.applyReadUpdate({ "dm", std::string("m4"), 1 });
    EXPECT_EQ(store.counts.peek(), (std::map<std::string, int> { { "dm", 1 } }));
    EXPECT_EQ(store.lastRead.peek().at("dm"), "m4");

    store.markRead("dm", "m6");
    // The service's word on an earlier position, or on this very one, arriving meanwhile.
    store.applyReadUpdate({ "dm", std::string("m4"), 2 });
    // Both the event and the list say m4 with 2 unread, older than the m6 on its way, so neither
    // may bring the count back.
    store.seed({ { "dm", std::string("m4"), 2 } });
    EXPECT_TRUE(store.counts.peek().empty());
    EXPECT_EQ(store.lastRead.peek().at("dm"), "m6");
    answerNext();
    // With the request answered, events count again; this one names the position already held and
    // changes nothing.
    store.applyReadUpdate({ "dm", std::string("m6"), 0 });
    EXPECT_TRUE(store.counts.peek().empty());
}

TEST_F(UnreadStoreTest, ClearingForgetsTheUserAndAnswersOnTheirWayStartNothing)
{
    store.seed({ { "dm", std::nullopt, 2 } });
    store.reading.set("dm");
    store.markRead("dm", "m1");
    // Waits behind m1, so there is something the late answer could wrongly send.
    store.markRead("dm", "m2");
    store.clear();
    EXPECT_TRUE(store.counts.peek().empty());
    EXPECT_TRUE(store.lastRead.peek().empty());
    EXPECT_FALSE(store.reading.peek());
    // Answers m1 after the store was cleared. The total stays at one request, so m2 was forgotten
    // with the user.
    answerNext();
    EXPECT_EQ(fake.http.sent.size(), 1u);
}

TEST(ReadStates, AChannelWithoutAWellFormedStateReadsAsNothingUnread)
{
    // Only "a" is well formed. The channels "b" to "f" keep their place with nothing unread, "e"
    // losing a valid count because its position is a number. Entries without an id, and spaces
    // without a channel array, give no state at all.
    const auto states = readStatesOf(json::parse(R"([
        {"id":"s","channels":[
            {"id":"a","unreadCount":4,"lastReadMessageId":"m"},
            {"id":"b"},
            {"id":"c","unreadCount":-1,"lastReadMessageId":null},
            {"id":"d","unreadCount":"4","lastReadMessageId":null},
            {"id":"e","unreadCount":4,"lastReadMessageId":7},
            {"id":"f","unreadCount":2.5,"lastReadMessageId":null},
            {"name":"no id"}, 5]},
        {"id":"t","channels":"none"}, "not a space"])"));
    const std::vector<ChannelReadState> expected {
        { "a", std::string("m"), 4 }, { "b", std::nullopt, 0 }, { "c", std::nullopt, 0 },
        { "d", std::nullopt, 0 }, { "e", std::nullopt, 0 }, { "f", std::nullopt, 0 },
    };
    EXPECT_EQ(states, expected);
    EXPECT_TRUE(readStatesOf(json::object()).empty());
}

TEST(ReadStates, TheLiveEventIsReadStrictly)
{
    EXPECT_EQ(json::parse(R"({"channelId":"dm","lastReadMessageId":"m2","unreadCount":0})").get<ChannelReadState>(),
        (ChannelReadState { "dm", std::string("m2"), 0 }));
    // A missing channel id, a negative count and a count given as text. What the list reader would
    // skip or default has to throw here.
    for (const char* text : { R"({"lastReadMessageId":"m2","unreadCount":0})", R"({"channelId":"dm","unreadCount":-3})",
             R"({"channelId":"dm","lastReadMessageId":"m","unreadCount":"1"})" })
        EXPECT_THROW(json::parse(text).get<ChannelReadState>(), json::exception) << text;
}

}
}
