#include "chat/tests/ChatFixture.h"

#include "chat/Outbox.h"
#include "realtime/ReconnectBackoff.h"

#include <algorithm>

namespace tovik {
namespace {

// The outbox on its own, with the service's side of the realtime link played by the test.
class OutboxTest : public ChatFixture {
protected:
    ChatMessage entry(const std::string& tempId, const std::string& content, const std::string& channel = "a")
    {
        ChatMessage m;
        m.id = "temp:" + tempId;
        m.channelId = channel;
        m.authorId = anna.id;
        m.author = anna;
        m.content = content;
        m.createdAt = "2026-01-01T09:00:00.000Z";
        m.clientTempId = tempId;
        return m;
    }

    // The "message:send" packets sent so far: acknowledgement id and payload, oldest first.
    std::vector<std::pair<std::string, json>> sends() const
    {
        std::vector<std::pair<std::string, json>> out;
        if (!peer())
            return out;
        for (const std::string& frame : peer()->sent) {
            auto at = frame.find("[\"message:send\"");
            if (frame.rfind("42", 0) == 0 && at != std::string::npos)
                out.emplace_back(frame.substr(2, at - 2), json::parse(frame.substr(at))[1]);
        }
        return out;
    }
    std::vector<std::string> sentContents() const
    {
        std::vector<std::string> out;
        for (const auto& [ackId, payload] : sends())
            out.push_back(payload["content"]);
        return out;
    }
    void answer(const std::string& ackId, const json& value) { peer()->deliver("43" + ackId + json::array({ value }).dump()); }
    json storedOf(const json& payload, const std::string& id)
    {
        return messageJson(id, payload["channelId"], anna, payload["content"], payload["clientTempId"]);
    }
    std::vector<std::string> contents() const
    {
        std::vector<std::string> out;
        for (const ChatMessage& m : outbox.entries.peek())
            out.push_back(m.content);
        return out;
    }
    std::vector<MessageState> states() const
    {
        std::vector<MessageState> out;
        for (const ChatMessage& m : outbox.entries.peek())
            out.push_back(*m.state);
        return out;
    }
    json stored(const std::string& userId) const
    {
        auto text = fake.storage.get(outboxStorageKey);
        if (!text)
            return nullptr;
        json all = json::parse(*text);
        return all.contains(userId) ? all[userId] : json();
    }
};

TEST_F(OutboxTest, MessagesTypedOfflineWaitAndGoOutOldestFirstWhenTheLinkIsBack)
{
    openRealtimeLink("access-1"); // connecting
    EXPECT_EQ(outbox.add(entry("t1", "первое")), MessageState::Waiting);
    EXPECT_EQ(outbox.add(entry("t2", "второе", "b")), MessageState::Waiting);
    EXPECT_EQ(outbox.add(entry("t3", "третье")), MessageState::Waiting);
    outbox.flush(); // not connected yet: nothing goes
    serve();
    EXPECT_TRUE(sends().empty());

    outbox.flush();
    EXPECT_EQ(sentContents(), (std::vector<std::string> { "первое", "второе", "третье" }));
    EXPECT_EQ(sends()[1].second, (json { { "channelId", "b" }, { "content", "второе" }, { "clientTempId", "t2" } }));
    EXPECT_EQ(states(), (std::vector<MessageState> { MessageState::Waiting, MessageState::Waiting, MessageState::Waiting }));
    // Answers in any order confirm each; the rest keep their order.
    answer(sends()[1].first, { { "message", storedOf(sends()[1].second, "m2") } });
    EXPECT_EQ(contents(), (std::vector<std::string> { "первое", "третье" }));
    answer(sends()[0].first, { { "message", storedOf(sends()[0].second, "m1") } });
    answer(sends()[2].first, { { "message", storedOf(sends()[2].second, "m3") } });
    EXPECT_TRUE(outbox.entries.peek().empty());
    EXPECT_EQ(fake.storage.get(outboxStorageKey), std::nullopt) << "nothing left to keep";
}

TEST_F(OutboxTest, AMissingAnswerIsNoRefusalTheEntryGoesAgainAtOnceAndOnEveryReconnection)
{
    connect();
    outbox.add(entry("t1", "первое"));
    outbox.add(entry("t2", "второе"));
    EXPECT_EQ(states(), (std::vector<MessageState> { MessageState::Sending, MessageState::Sending }));
    fake.timers.advance(defaultAckTimeoutMs);
    // Both waited out their acknowledgement: waiting, and sent again in their order.
    EXPECT_EQ(states(), (std::vector<MessageState> { MessageState::Waiting, MessageState::Waiting }));
    EXPECT_EQ(sentContents(), (std::vector<std::string> { "первое", "второе", "первое", "второе" }));

    // The link drops with both still unanswered: they go again once it is back, oldest first.
    peer()->drop();
    fake.timers.advance(defaultAckTimeoutMs);
    EXPECT_EQ(states(), (std::vector<MessageState> { MessageState::Waiting, MessageState::Waiting }));
    fake.timers.advance(ReconnectBackoff::ceilingMs);
    serve();
    outbox.flush();
    EXPECT_EQ(sentContents(), (std::vector<std::string> { "первое", "второе" })) << "on the new connection";
    EXPECT_EQ(sends()[0].second["clientTempId"], "t1");

    // The second's answer confirms it; the first's ack of an older attempt would have too.
    answer(sends()[1].first, { { "message", storedOf(sends()[1].second, "m2") } });
    answer(sends()[0].first, { { "message", storedOf(sends()[0].second, "m1") } });
    EXPECT_TRUE(outbox.entries.peek().empty());
    // Nothing more goes once confirmed, whatever happens to the link.
    std::size_t before = sends().size();
    fake.timers.advance(defaultAckTimeoutMs * 3);
    outbox.flush();
    EXPECT_EQ(sends().size(), before);
}

TEST_F(OutboxTest, ARefusalIsFailedKeptUntilTheUsersRetryOrDiscardAndNeverSentByItself)
{
    connect();
    outbox.add(entry("t1", "отказ"));
    outbox.add(entry("t2", "ждёт"));
    answer(sends()[0].first, { { "error", "CONTENT_TOO_LONG" } });
    EXPECT_EQ(states(), (std::vector<MessageState> { MessageState::Failed, MessageState::Sending }));
    // Not a waiting entry's to discard, nor a refused one's to flush.
    EXPECT_FALSE(outbox.discard("t2"));
    EXPECT_FALSE(outbox.retry("t2"));
    std::size_t before = sends().size();
    outbox.flush();
    EXPECT_EQ(sends().size(), before + 1) << "only the waiting one";
    EXPECT_EQ(sends().back().second["clientTempId"], "t2");

    EXPECT_TRUE(outbox.retry("t1"));
    EXPECT_EQ(sends().back().second["clientTempId"], "t1");
    EXPECT_EQ(outbox.find("t1")->state, MessageState::Sending);
    answer(sends().back().first, json::object()); // an answer without the message is a refusal too
    EXPECT_EQ(outbox.find("t1")->state, MessageState::Failed);
    EXPECT_TRUE(outbox.discard("t1"));
    EXPECT_EQ(contents(), std::vector<std::string> { "ждёт" });
}

TEST_F(OutboxTest, TheOutboxIsKeptPerUserAndSurvivesARestartButNotASignOut)
{
    openRealtimeLink("access-1");
    outbox.add(entry("t1", "офлайн 1"));
    outbox.add(entry("t2", "офлайн 2"));
    ASSERT_TRUE(stored("u1").is_array());
    EXPECT_EQ(stored("u1").size(), 2u);
    EXPECT_EQ(stored("u1")[0]["clientTempId"], "t1");

    // The program ends and starts again (a fresh outbox): the same user's entries are back,
    // waiting, in order; one that was being sent when it ended waits too.
    outbox.end();
    EXPECT_TRUE(outbox.entries.peek().empty());
    json kept = stored("u1");
    kept[1]["state"] = "SENDING";
    fake.storage.set(outboxStorageKey, json { { "u1", kept } }.dump());
    Outbox again;
    again.begin("u1");
    ASSERT_EQ(again.entries.peek().size(), 2u);
    EXPECT_EQ(again.entries.peek()[0].content, "офлайн 1");
    EXPECT_EQ(again.entries.peek()[1].state, MessageState::Waiting);

    // Another user signed in at this computer sees and sends none of it.
    again.end();
    again.begin("u2");
    EXPECT_TRUE(again.entries.peek().empty());
    ChatMessage theirs = entry("x1", "чужое");
    theirs.authorId = "u2";
    again.add(theirs);
    EXPECT_EQ(stored("u1").size(), 2u);
    EXPECT_EQ(stored("u2").size(), 1u);
    again.end();

    // Anna signs out: hers go, Борис's stay.
    again.begin("u1");
    again.erase("u1");
    EXPECT_TRUE(again.entries.peek().empty());
    EXPECT_TRUE(stored("u1").is_null());
    EXPECT_EQ(stored("u2").size(), 1u);
    // Whatever is unreadable counts as empty.
    fake.storage.set(outboxStorageKey, "{not json");
    again.begin("u1");
    EXPECT_TRUE(again.entries.peek().empty());
    fake.storage.set(outboxStorageKey, R"({"u1":[{"id":"temp:x"},5,{"id":"temp:y","channelId":"a","authorId":"u1","author":{"id":"u1","username":"anna","displayName":"Анна"},"content":"без clientTempId","createdAt":"t"}]})");
    again.begin("u1");
    EXPECT_TRUE(again.entries.peek().empty());
}

TEST_F(OutboxTest, AnswersForAnEndedPeriodOrASettledEntryChangeNothing)
{
    connect();
    std::vector<std::string> storedIds;
    std::vector<std::pair<std::string, MessageState>> changes;
    Outbox::Listener listener;
    listener.stored = [&](const std::string& tempId, const Message&) { storedIds.push_back(tempId); };
    listener.changed = [&](const std::string& tempId, MessageState state) { changes.emplace_back(tempId, state); };
    outbox.setListener(listener);

    outbox.add(entry("t1", "в пути"));
    outbox.add(entry("t2", "тоже"));
    // The service's copy of t2 turned up elsewhere (the history, say): it leaves.
    outbox.settled("t2");
    EXPECT_EQ(contents(), std::vector<std::string> { "в пути" });
    answer(sends()[1].first, { { "message", storedOf(sends()[1].second, "m2") } });
    EXPECT_TRUE(storedIds.empty());

    // The period ends with t1 on its way; the next period's outbox is not touched by its answer.
    outbox.end();
    outbox.begin("u1");
    ASSERT_EQ(contents(), std::vector<std::string> { "в пути" });
    answer(sends()[0].first, { { "message", storedOf(sends()[0].second, "m1") } });
    fake.timers.advance(defaultAckTimeoutMs);
    EXPECT_TRUE(storedIds.empty());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(states(), std::vector<MessageState> { MessageState::Waiting });
    outbox.flush();
    answer(sends().back().first, { { "message", storedOf(sends().back().second, "m1") } });
    EXPECT_EQ(storedIds, std::vector<std::string> { "t1" });
}

}
}
