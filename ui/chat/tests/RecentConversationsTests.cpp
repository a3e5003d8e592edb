/*
 * Checks what the store shows when a channel is left and later opened again. The usual shape is to
 * load one conversation, load another so that the first is remembered, let something happen, then
 * open the first again. The remembered list shows before any answer comes, and a single read that
 * starts after one of its messages then brings it up to date. Loading being true right after an
 * open is the sign that memory did not serve. Requests stay pending in the fake transport until
 * they are answered, which is how a test looks at the state before and after the read.
 */
#include "chat/tests/ChatFixture.h"

#include <functional>

namespace tovik {
namespace {

class RecentConversationsTest : public ChatFixture {
protected:
    // The fixture's history of "dm" from `from` on: the messages a page read on from m<from - 1> holds.
    json historyFrom(int from, int count) const
    {
        // `from` counts from 1, as the ids do, and must not exceed count + 1: historyFrom(51, 102)
        // skips the first 50 and returns m51 to m102, 52 messages.
        json all = history(count);
        return json(all.begin() + (from - 1), all.end());
    }
    // Борис, Анна, and Борис answering Анна.
    json withReply() const
    {
        json list = history(3);
        // The quote carries its own copy of the author and text of m2, so the tests can tell
        // whether later news of m2 reaches the quote as well as the message.
        list[2]["replyTo"] = MessageQuote { "m2", anna.id, anna, "сообщение 2", std::nullopt };
        return list;
    }
    // The list as drawn: "id author: text", and what it quotes.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> out;
        for (const ChatMessage& m : store.messages.peek()) {
            std::string row = m.id + " " + m.author.displayName + ": " + m.content;
            // A reply whose quoted message was deleted has no replyTo, so its row ends after the
            // text.
            if (m.replyTo)
                row += " ↩ " + m.replyTo->author.displayName + ": " + m.replyTo->content;
            out.push_back(row);
        }
        return out;
    }
};

TEST_F(RecentConversationsTest, SwitchingBackShowsTheConversationAtOnceThenCatchesUpWithoutALoadingNotice)
{
    connect();
    openAndLoad("dm", history(100));
    openAndLoad("b");
    std::vector<std::string> changes;
    Scope scope;
    // Records an entry on every run, so a half-made change, such as the new channel with the old
    // channel's messages, would show up as an extra entry in the exact comparisons below.
    runInScope(scope, [&] { effect([&] {
        changes.push_back(store.channelId.get().value_or("-") + (store.loading.get() ? " loading " : " shown ")
            + std::to_string(store.messages.get().size()) + (store.olderExists.get() ? " and older" : ""));
    }); });
    // Drops what was recorded before the switch, so that the comparisons cover the return to dm
    // alone.
    changes.clear();

    store.openChannel("dm");
    // The changes views see on a history answer, but before anything is read.
    EXPECT_EQ(changes, (std::vector<std::string> { "dm loading 0", "dm shown 100 and older" }));
    ASSERT_EQ(fake.http.pending.size(), 1u) << "the catch-up is the one read";
    // Reading on from m50 fetches the last 50 of the 100 remembered messages again along with the
    // new ones. The 52 messages answered, m51 to m102, take the place of those 50, which gives 50
    // + 52 = 102.
    answerPageAfter("dm", "m50", historyFrom(51, 102));
    EXPECT_EQ(changes, (std::vector<std::string> { "dm loading 0", "dm shown 100 and older", "dm shown 102 and older" }));
    EXPECT_TRUE(fake.http.pending.empty());
    // Each switch sends the leave before the next join, and the return joins dm again although its
    // list came from memory.
    EXPECT_EQ(frames(), (std::vector<std::string> {
                            R"(42["channel:join",{"channelId":"dm"}])",
                            R"(42["channel:leave",{"channelId":"dm"}])",
                            R"(42["channel:join",{"channelId":"b"}])",
                            R"(42["channel:leave",{"channelId":"b"}])",
                            R"(42["channel:join",{"channelId":"dm"}])",
                        }));
}

TEST_F(RecentConversationsTest, WhatHappensInARememberedConversationShowsWhenItIsOpenedAgain)
{
    struct Case {
        const char* name;
        std::function<void()> event;
        std::vector<std::string> shown;
    };
    const std::vector<std::string> asLeft { "m1 Борис: сообщение 1", "m2 Анна: сообщение 2", "m3 Борис: сообщение 3 ↩ Анна: сообщение 2" };
    // Each event happens while b is open. An edit of m2 or a new name for its author has to reach
    // both m2 and the quote in m3, while deleting m2 takes away its row and the quote but leaves
    // m3 itself.
    const Case cases[] = {
        { "a new message", [&] { store.applyIncoming(message("m4", "dm", boris, "новое")); },
            { asLeft[0], asLeft[1], asLeft[2], "m4 Борис: новое" } },
        { "one listed already, and another channel's",
            [&] { store.applyIncoming(std::vector<Message> { message("m2", "dm", anna, "сообщение 2"), message("x1", "c", boris, "не сюда") }); },
            asLeft },
        { "an edit", [&] { store.applyUpdated({ message("m2", "dm", anna, "исправлено") }); },
            { asLeft[0], "m2 Анна: исправлено", "m3 Борис: сообщение 3 ↩ Анна: исправлено" } },
        { "a deletion", [&] { store.applyDeleted("m2"); }, { asLeft[0], "m3 Борис: сообщение 3" } },
        { "a new name", [&] { store.applyAuthor(user("u1", "Аня")); },
            { asLeft[0], "m2 Аня: сообщение 2", "m3 Борис: сообщение 3 ↩ Аня: сообщение 2" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openAndLoad("dm", withReply());
        openAndLoad("b");
        c.event();
        store.openChannel("dm");
        // Checked while the catch-up is still unanswered, so the rows can only come from memory
        // and the event.
        EXPECT_FALSE(store.loading.peek());
        EXPECT_EQ(shown(), c.shown);
        // The next case loads dm afresh, so the open conversation is cleared first and the pending
        // read is then used up.
        store.clear();
        answerPageAfter("dm", "m1", json::array()); // the catch-up's answer, too late to change anything
    }
}

TEST_F(RecentConversationsTest, ARememberedConversationKeepsItsLatestConfirmedPageAndTheOutboxJoinsItAgain)
{
    openRealtimeLink("access-1"); // away: what is sent waits in the outbox
    openAndLoad("dm", history(99));
    store.send("ещё в пути", anna);
    openAndLoad("b");
    store.applyIncoming(std::vector<Message> { message("m100", "dm", boris, "100"), message("m101", "dm", boris, "101") });

    store.openChannel("dm");
    // The 99 loaded and the 2 heard of make 101 confirmed messages, one more than the page of 100,
    // so m1 drops out and m2 to m101 stay. The waiting send does not count towards the page and
    // comes after it, hence the + 1.
    ASSERT_EQ(store.messages.peek().size(), historyPageSize + 1);
    EXPECT_EQ(store.messages.peek().front().id, "m2") << "the oldest went beyond a page";
    EXPECT_EQ(store.messages.peek()[historyPageSize - 1].id, "m101");
    EXPECT_EQ(store.messages.peek().back().content, "ещё в пути");
    EXPECT_EQ(store.messages.peek().back().state, MessageState::Waiting);
    // m1 still exists but is no longer in the list, so older history has to be offered even though
    // the 99 loaded were less than a page.
    EXPECT_TRUE(store.olderExists.peek());
}

TEST_F(RecentConversationsTest, AMessageSentJustBeforeLeavingShowsAsTheServiceTookItWhicheverNewsComesFirst)
{
    // whileAway runs with b open and onceOpen after the return to dm, which lets the
    // acknowledgement and the incoming message come in either order.
    struct Case {
        const char* name;
        std::function<void(const json& stored)> whileAway;
        std::function<void(const json& stored)> onceOpen;
        bool refused;
    };
    const Case cases[] = {
        { "acknowledged, then heard of", [&](const json& stored) {
             acknowledge({ { "message", stored } });
             store.applyIncoming(stored.get<Message>());
         },
            [](const json&) {}, false },
        { "heard of, and acknowledged once open again", [&](const json& stored) { store.applyIncoming(stored.get<Message>()); },
            [&](const json& stored) { acknowledge({ { "message", stored } }); }, false },
        { "refused", [&](const json&) { acknowledge({ { "error", "RATE_LIMITED" } }); }, [](const json&) {}, true },
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openAndLoad("dm", history(1));
        store.send("до встречи", anna);
        json stored = storedFromLastSend("m2", anna);
        const std::string tempId = stored["clientTempId"];
        openAndLoad("b");
        c.whileAway(stored);
        store.openChannel("dm");
        c.onceOpen(stored);
        // m1 and the one sent message: hearing of it both ways must not list it twice, and a
        // refusal must not lose it.
        ASSERT_EQ(store.messages.peek().size(), 2u);
        const ChatMessage& sent = store.messages.peek()[1];
        EXPECT_EQ(sent.id, c.refused ? "temp:" + tempId : "m2");
        // A message the service took has no state at all; only one still in the sender's hands
        // carries one, here Failed.
        EXPECT_EQ(sent.state, c.refused ? std::optional<MessageState>(MessageState::Failed) : std::nullopt);
        EXPECT_EQ(outbox.entries.peek().size(), c.refused ? 1u : 0u);
        store.clear();
        answerPageAfter("dm", "m1", json::array());
        // A refused send keeps its outbox entry, so it is taken out by the id saved above and
        // cannot join the list of a later case.
        outbox.discard(tempId);
    }
}

TEST_F(RecentConversationsTest, WhatWasMissedWhileTheLinkWasAwayComesWithTheCatchUp)
{
    connect();
    openAndLoad("dm", history(4));
    openAndLoad("b");
    // Unheard of (the link was away meanwhile): m2 edited, m3 deleted, m5 written.
    store.openChannel("dm");
    EXPECT_EQ(ids(), (std::vector<std::string> { "m1", "m2", "m3", "m4" }));
    // Starts as m2 to m5. Index 0 is m2, which gets the edit, and erasing index 1 removes m3,
    // leaving m2, m4 and m5.
    json missed = historyFrom(2, 5);
    missed[0]["content"] = "исправлено";
    missed.erase(1);
    answerPageAfter("dm", "m1", missed);
    // m3 goes because the answer covers its place in the list without naming it; m1 stays because
    // the read began after it.
    EXPECT_EQ(ids(), (std::vector<std::string> { "m1", "m2", "m4", "m5" }));
    EXPECT_EQ(store.messages.peek()[1].content, "исправлено");
    EXPECT_FALSE(store.loading.peek());
}

TEST_F(RecentConversationsTest, TheNinthChannelLeftPushesOutTheOneLeftLongestAgo)
{
    auto channel = [](int n) { return "c" + std::to_string(n); };
    auto firstOf = [&](int n) { return json::array({ messageJson("first-" + channel(n), channel(n), boris, "привет") }); };
    // Opening c10 leaves c9, the ninth channel left, so eight remain remembered: c2 to c9.
    for (int n = 1; n <= 10; ++n)
        openAndLoad(channel(n), firstOf(n));

    // c1 went when c9 was left; going back to it is a history read, and leaving c10 for it
    // pushes out c2.
    store.openChannel("c1");
    EXPECT_TRUE(store.loading.peek());
    answerHistory("c1", firstOf(1));
    store.openChannel("c3");
    EXPECT_FALSE(store.loading.peek()) << "still remembered";
    EXPECT_EQ(ids(), std::vector<std::string> { "first-c3" });
    answerPageAfter("c3", "first-c3", json::array());
    // c2 was the oldest left when c10 joined the remembered ones, so it has to be read from the
    // service again.
    store.openChannel("c2");
    EXPECT_TRUE(store.loading.peek());
    answerHistory("c2", firstOf(2));
}

TEST_F(RecentConversationsTest, TheServiceIsReadAsBeforeWhenTheMemoryCannotServe)
{
    struct Case {
        const char* name;
        std::function<void()> leave;
        std::function<void()> open;
        std::string read;
    };
    auto openAtEnd = [&] { store.openChannel("dm"); };
    // In the last two cases dm was never held as a loaded latest page when it was left, so nothing
    // of it may be remembered. The expected address is then the plain history read, with no
    // message to read on from.
    const Case cases[] = {
        { "the signed-in period ended in between", [&] { openAndLoad("dm", history(3)); openAndLoad("b"); store.clear(); }, openAtEnd,
            "/channels/dm/messages" },
        { "opened at one of its messages", [&] { openAndLoad("dm", history(3)); openAndLoad("b"); },
            [&] { store.openChannelAt("dm", "m2"); }, "/channels/dm/messages?around=m2&limit=100" },
        { "left at a window of the past",
            [&] {
                store.openChannelAt("dm", "m2");
                fake.http.respondNext(200, history(100).dump());
                openAndLoad("b");
            },
            openAtEnd, "/channels/dm/messages" },
        { "left while its history loaded",
            [&] {
                store.openChannel("dm");
                store.openChannel("b");
                answerHistory("dm", history(3));
                answerHistory("b", json::array());
            },
            openAtEnd, "/channels/dm/messages" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.leave();
        c.open();
        EXPECT_TRUE(store.loading.peek());
        // Every request made by `leave` has been answered by now, so the one pending belongs to
        // `open`.
        ASSERT_EQ(fake.http.pending.size(), 1u);
        EXPECT_EQ(fake.http.pending.front()->request.url, apiBaseUrl() + c.read);
        store.clear();
        fake.http.respondNext(200, "[]");
    }
}

}
}
