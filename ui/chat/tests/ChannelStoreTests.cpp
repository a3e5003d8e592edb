#include "chat/tests/ChatFixture.h"

#include "api/Time.h"

#include <regex>

namespace tovik {
namespace {

using ChannelStoreTest = ChatFixture;

TEST_F(ChannelStoreTest, OpeningLeavesTheOldFeedJoinsTheNewOneAndReadsItsHistory)
{
    connect();
    store.openChannel("a");
    EXPECT_EQ(store.channelId.peek(), "a");
    EXPECT_TRUE(store.loading.peek());
    answerHistory("a", json::array({ messageJson("m1", "a", boris, "привет"), messageJson("m2", "a", anna, "хай") }));
    EXPECT_FALSE(store.loading.peek());
    EXPECT_EQ(ids(), (std::vector<std::string> { "m1", "m2" }));
    store.setTyping("u2", true);

    // Another channel: leave, then join; the list, typing flags and loading start afresh.
    store.openChannel("b");
    EXPECT_TRUE(store.messages.peek().empty());
    EXPECT_TRUE(store.typingUsers.peek().empty());
    EXPECT_TRUE(store.loading.peek());
    answerHistory("b", json::array());
    // The same channel again: no leave, a join and a fresh read.
    openAndLoad("b");
    EXPECT_EQ(frames(), (std::vector<std::string> {
                            R"(42["channel:join",{"channelId":"a"}])",
                            R"(42["channel:leave",{"channelId":"a"}])",
                            R"(42["channel:join",{"channelId":"b"}])",
                            R"(42["channel:join",{"channelId":"b"}])",
                        }));
}

TEST_F(ChannelStoreTest, WithoutALinkOpeningStillReadsTheHistory)
{
    openAndLoad("a", json::array({ messageJson("m1", "a", boris, "привет") }));
    EXPECT_EQ(ids(), std::vector<std::string> { "m1" });
}

TEST_F(ChannelStoreTest, AHistoryAnswerForAChannelNoLongerOpenIsDropped)
{
    connect();
    store.openChannel("a");
    store.openChannel("b");
    answerHistory("a", json::array({ messageJson("m1", "a", boris, "старое") }));
    EXPECT_TRUE(store.messages.peek().empty());
    EXPECT_TRUE(store.loading.peek());
    // Nor does an older answer for the same channel opened again count.
    store.openChannel("a");
    answerHistory("b", json::array({ messageJson("m2", "b", boris, "b") }));
    store.openChannel("a");
    answerHistory("a", json::array({ messageJson("m3", "a", boris, "first read") }));
    EXPECT_TRUE(store.loading.peek());
    answerHistory("a", json::array({ messageJson("m4", "a", boris, "second read") }));
    EXPECT_EQ(ids(), std::vector<std::string> { "m4" });
}

TEST_F(ChannelStoreTest, AFailedOrMalformedHistoryReadLooksLikeAnEmptyConversation)
{
    struct Case {
        int status;
        json body;
    };
    const Case cases[] = {
        { 500, json { { "code", "INTERNAL" } } },
        { 403, json { { "code", "NOT_A_MEMBER" } } },
        { 200, json { { "not", "a list" } } },
        { 200, json::array({ json { { "id", 5 } } }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.dump());
        store.openChannel("a");
        answerHistory("a", c.body, c.status);
        EXPECT_FALSE(store.loading.peek());
        EXPECT_TRUE(store.messages.peek().empty());
    }
}

TEST_F(ChannelStoreTest, ASentMessageIsListedAtOnceAndConfirmedInPlace)
{
    connect();
    openAndLoad("a", json::array({ messageJson("m1", "a", boris, "привет") }));
    fake.timers.advance(1234);
    store.send("  как дела?  ", anna);

    auto [ackId, payload] = lastSend();
    std::string tempId = payload["clientTempId"];
    EXPECT_TRUE(std::regex_match(tempId, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_EQ(payload, (json { { "channelId", "a" }, { "content", "как дела?" }, { "clientTempId", tempId } }));
    ASSERT_EQ(store.messages.peek().size(), 2u);
    const ChatMessage& entry = store.messages.peek()[1];
    EXPECT_EQ(entry.id, "temp:" + tempId);
    EXPECT_EQ(entry.channelId, "a");
    EXPECT_EQ(entry.authorId, "u1");
    EXPECT_EQ(entry.author, anna);
    EXPECT_EQ(entry.content, "как дела?");
    EXPECT_EQ(entry.stickerId, std::nullopt);
    EXPECT_EQ(entry.createdAt, "2026-01-01T00:00:01.234Z");
    EXPECT_EQ(entry.editedAt, std::nullopt);
    EXPECT_EQ(entry.clientTempId, tempId);
    EXPECT_EQ(entry.state, MessageState::Sending);

    // Something else arrives before the acknowledgement; the confirmed entry keeps its place.
    store.applyIncoming(message("m3", "a", boris, "ещё"));
    acknowledge({ { "message", storedFromLastSend("m2", anna) } });
    EXPECT_EQ(ids(), (std::vector<std::string> { "m1", "m2", "m3" }));
    const ChatMessage& done = store.messages.peek()[1];
    EXPECT_EQ(done.state, std::nullopt);
    EXPECT_EQ(done.clientTempId, tempId);
    EXPECT_EQ(done.createdAt, "2026-01-01T09:05:00.000Z");
}

TEST_F(ChannelStoreTest, StickersGoWithEmptyTextAndBlankTextGoesNowhere)
{
    store.send("привет", anna); // no channel open
    connect();
    openAndLoad("a");
    store.send(" \t\n ", anna);
    EXPECT_TRUE(store.messages.peek().empty());
    EXPECT_EQ(frames().size(), 1u); // the join only

    store.send("", anna, "privet");
    auto [ackId, payload] = lastSend();
    EXPECT_EQ(payload, (json { { "channelId", "a" }, { "content", "" }, { "clientTempId", payload["clientTempId"] }, { "stickerId", "privet" } }));
    ASSERT_EQ(store.messages.peek().size(), 1u);
    EXPECT_EQ(store.messages.peek()[0].stickerId, "privet");
    EXPECT_EQ(store.messages.peek()[0].content, "");
}

TEST_F(ChannelStoreTest, EveryKindOfSendFailureMarksTheEntryFailedInItsPlace)
{
    struct Case {
        const char* name;
        std::function<void()> answer;
    };
    const Case cases[] = {
        { "service error", [this] { acknowledge({ { "error", "NOT_A_MEMBER" } }); } },
        { "no message", [this] { acknowledge(json::object()); } },
        { "malformed message", [this] { acknowledge({ { "message", { { "id", 1 } } } }); } },
        { "no answer in time", [this] { fake.timers.advance(10'000); } },
    };
    connect();
    openAndLoad("a", json::array({ messageJson("m1", "a", boris, "привет") }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.send(c.name, anna);
        c.answer();
        const ChatMessage& entry = store.messages.peek().back();
        EXPECT_EQ(entry.content, c.name);
        EXPECT_EQ(entry.state, MessageState::Failed);
        EXPECT_EQ(entry.id.rfind("temp:", 0), 0u);
    }
    EXPECT_EQ(store.messages.peek().front().id, "m1");

    // Without a connected link nothing is sent and the entry fails at once.
    closeRealtimeLink();
    std::size_t sentBefore = peer()->sent.size();
    store.send("offline", anna);
    EXPECT_EQ(store.messages.peek().back().state, MessageState::Failed);
    EXPECT_EQ(peer()->sent.size(), sentBefore);
}

TEST_F(ChannelStoreTest, ALateAcknowledgementLeavesTheEntryFailedAndARetryConfirmsTheSameEntry)
{
    connect();
    openAndLoad("a");
    store.send("первое", anna);
    auto [firstAckId, firstPayload] = lastSend();
    json stored = storedFromLastSend("m1", anna);
    store.send("второе", anna);
    fake.timers.advance(10'000);
    // The first answer comes after its limit: no effect.
    peer()->deliver("43" + firstAckId + json::array({ { { "message", stored } } }).dump());
    ASSERT_EQ(store.messages.peek().size(), 2u);
    EXPECT_EQ(store.messages.peek()[0].state, MessageState::Failed);
    std::string tempId = firstPayload["clientTempId"];
    std::string createdAt = store.messages.peek()[0].createdAt;

    fake.timers.advance(500);
    store.retry(tempId, anna);
    auto [retryAckId, retryPayload] = lastSend();
    EXPECT_NE(retryAckId, firstAckId);
    EXPECT_EQ(retryPayload, firstPayload);
    EXPECT_EQ(store.messages.peek()[0].state, MessageState::Sending);
    EXPECT_EQ(store.messages.peek()[0].id, "temp:" + tempId);
    EXPECT_EQ(store.messages.peek()[0].createdAt, createdAt);
    // A second press while it is on its way sends nothing more.
    std::size_t sentBefore = peer()->sent.size();
    store.retry(tempId, anna);
    EXPECT_EQ(peer()->sent.size(), sentBefore);

    acknowledge({ { "message", stored } });
    EXPECT_EQ(store.messages.peek()[0].id, "m1");
    EXPECT_EQ(store.messages.peek()[0].state, std::nullopt);
    EXPECT_EQ(store.messages.peek()[1].content, "второе");
    // Retrying a confirmed message or an unknown id does nothing.
    sentBefore = peer()->sent.size();
    store.retry(tempId, anna);
    store.retry("unknown", anna);
    EXPECT_EQ(peer()->sent.size(), sentBefore);
}

TEST_F(ChannelStoreTest, DiscardRemovesAFailedMessageWithoutTellingTheService)
{
    connect();
    openAndLoad("a");
    store.send("не дойдёт", anna);
    std::string tempId = lastSend().second["clientTempId"];
    fake.timers.advance(10'000);
    std::size_t sentBefore = peer()->sent.size();
    std::size_t requestsBefore = fake.http.sent.size();
    store.discard(tempId);
    EXPECT_TRUE(store.messages.peek().empty());
    EXPECT_EQ(peer()->sent.size(), sentBefore);
    EXPECT_EQ(fake.http.sent.size(), requestsBefore);
}

TEST_F(ChannelStoreTest, TheServicesEchoOfAnOwnMessageTakesNoSecondPlace)
{
    connect();
    openAndLoad("a");
    store.send("эхо", anna);
    json stored = storedFromLastSend("m1", anna);
    // The service delivers the message to this user's own link before acknowledging it.
    store.applyIncoming(stored.get<Message>());
    ASSERT_EQ(store.messages.peek().size(), 1u);
    EXPECT_EQ(store.messages.peek()[0].state, MessageState::Sending);
    acknowledge({ { "message", stored } });
    ASSERT_EQ(store.messages.peek().size(), 1u);
    EXPECT_EQ(store.messages.peek()[0].id, "m1");

    // The same clientTempId from somebody else is somebody else's message.
    json foreign = messageJson("m2", "a", boris, "чужое", *store.messages.peek()[0].clientTempId);
    store.applyIncoming(foreign.get<Message>());
    EXPECT_EQ(ids(), (std::vector<std::string> { "m1", "m2" }));
}

TEST_F(ChannelStoreTest, MessagesListedWhileTheHistoryLoadsSurviveItsAnswer)
{
    connect();
    store.openChannel("a");
    store.send("пока грузится", anna);
    std::string pendingTempId = lastSend().second["clientTempId"];
    json pendingStored = storedFromLastSend("m3", anna);
    store.send("тоже пока грузится", anna);
    json confirmedStored = storedFromLastSend("m4", anna);
    acknowledge({ { "message", confirmedStored } });
    store.applyIncoming(message("m5", "a", boris, "живьём"));
    store.applyIncoming(message("m2", "a", boris, "уже в истории"));

    // The history holds m2 and, already stored, the first message still waiting for its answer.
    answerHistory("a", json::array({ messageJson("m1", "a", boris, "давно"), messageJson("m2", "a", boris, "уже в истории"), pendingStored }));
    EXPECT_EQ(ids(), (std::vector<std::string> { "m1", "m2", "m3", "m4", "m5" }));
    EXPECT_EQ(store.messages.peek()[2].state, std::nullopt);

    // The service's copy is confirmed; its acknowledgement failing later does not undo that.
    fake.timers.advance(10'000);
    EXPECT_EQ(store.messages.peek()[2].state, std::nullopt);
    EXPECT_EQ(store.messages.peek()[2].clientTempId, pendingTempId);
}

TEST_F(ChannelStoreTest, IncomingMessagesAreAppendedOnceAndOnlyToTheOpenChannel)
{
    store.applyIncoming(message("m0", "a", boris, "нет канала"));
    openAndLoad("a", json::array({ messageJson("m1", "a", boris, "привет") }));
    store.applyIncoming(message("m9", "b", boris, "другой канал"));
    store.applyIncoming(message("m1", "a", boris, "повтор"));
    Message older = message("m2", "a", boris, "старше");
    older.createdAt = "2020-01-01T00:00:00.000Z";
    older.state = MessageState::Failed; // only this program sets states
    store.applyIncoming(older);
    EXPECT_EQ(ids(), (std::vector<std::string> { "m1", "m2" }));
    EXPECT_EQ(store.messages.peek()[0].content, "привет");
    EXPECT_EQ(store.messages.peek()[1].state, std::nullopt);

    store.applyDeleted("nope");
    EXPECT_EQ(ids(), (std::vector<std::string> { "m1", "m2" }));
    store.applyDeleted("m1");
    EXPECT_EQ(ids(), std::vector<std::string> { "m2" });
}

TEST_F(ChannelStoreTest, ABurstLandsInOneChangeInOrderAndTheOpenChannelHoldsABoundedTail)
{
    openAndLoad("a", json::array({ messageJson("m0", "a", boris, "история") }));
    int changes = 0;
    Scope scope;
    runInScope(scope, [&] { effect([&] { store.messages.get(); ++changes; }); });
    auto burst = [&](int from, int to, const std::string& content = "текст") {
        std::vector<Message> list;
        for (int i = from; i <= to; ++i)
            list.push_back(message("m" + std::to_string(i), "a", boris, content));
        return list;
    };

    // One change for the whole burst; repeats and other channels' messages are left out.
    std::vector<Message> first = burst(1, 500);
    first.insert(first.begin() + 100, message("m0", "a", boris, "повтор"));
    first.push_back(message("x1", "b", boris, "другой канал"));
    first.push_back(message("m7", "a", boris, "повтор"));
    changes = 0;
    store.applyIncoming(first);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(store.messages.peek().size(), 501u);
    for (int i = 0; i <= 500; ++i)
        ASSERT_EQ(store.messages.peek()[i].id, "m" + std::to_string(i));

    // Far more than the list holds: the latest ones, in order, and nothing older.
    store.applyIncoming(burst(501, 4000));
    ASSERT_EQ(store.messages.peek().size(), heldMessageLimit);
    for (std::size_t i = 0; i < heldMessageLimit; ++i)
        ASSERT_EQ(store.messages.peek()[i].id, "m" + std::to_string(4000 - heldMessageLimit + 1 + i));

    // Large messages are held within the byte bound; the latest stays whatever its size.
    store.applyIncoming(burst(4001, 4004, std::string(heldMessageBytes / 4, 'x')));
    std::size_t bytes = 0;
    for (const Message& m : store.messages.peek())
        bytes += messageFootprint(m);
    EXPECT_LE(bytes, heldMessageBytes);
    EXPECT_EQ(ids(), (std::vector<std::string> { "m4002", "m4003", "m4004" }));
    store.applyIncoming(message("huge", "a", boris, std::string(heldMessageBytes * 2, 'y')));
    EXPECT_EQ(ids(), std::vector<std::string> { "huge" });
}

TEST_F(ChannelStoreTest, ATypingFlagExpiresFiveSecondsAfterTheLastTrueUpdate)
{
    openAndLoad("a");
    auto flag = [&](const std::string& user) -> std::optional<bool> {
        auto found = store.typingUsers.peek().find(user);
        return found == store.typingUsers.peek().end() ? std::nullopt : std::optional<bool>(found->second);
    };
    store.setTyping("u2", true);
    fake.timers.advance(3000);
    store.setTyping("u2", true);
    fake.timers.advance(4999);
    EXPECT_EQ(flag("u2"), true);
    fake.timers.advance(1);
    EXPECT_EQ(flag("u2"), false);

    store.setTyping("u3", true);
    store.setTyping("u3", false);
    EXPECT_EQ(flag("u3"), false);
    fake.timers.advance(10'000);
    EXPECT_EQ(fake.timers.pendingCount(), 0u);

    // A flag raised in one channel expires into whichever channel is open then.
    store.setTyping("u2", true);
    openAndLoad("b");
    EXPECT_EQ(flag("u2"), std::nullopt);
    fake.timers.advance(5000);
    EXPECT_EQ(flag("u2"), false);
}

TEST_F(ChannelStoreTest, ClearingForgetsEverythingAndLateAnswersFindNothing)
{
    connect();
    openAndLoad("a", json::array({ messageJson("m1", "a", boris, "привет") }));
    store.send("в пути", anna);
    store.setTyping("u2", true);
    store.openChannel("a");
    store.send("тоже в пути", anna);
    json stored = storedFromLastSend("m2", anna);

    store.clear();
    EXPECT_EQ(store.channelId.peek(), std::nullopt);
    EXPECT_TRUE(store.messages.peek().empty());
    EXPECT_TRUE(store.typingUsers.peek().empty());
    EXPECT_FALSE(store.loading.peek());

    answerHistory("a", json::array({ messageJson("m1", "a", boris, "привет") }));
    acknowledge({ { "message", stored } });
    fake.timers.advance(10'000);
    EXPECT_EQ(store.channelId.peek(), std::nullopt);
    EXPECT_TRUE(store.messages.peek().empty());
    EXPECT_TRUE(store.typingUsers.peek().empty());
    EXPECT_FALSE(store.loading.peek());
}

}
}
