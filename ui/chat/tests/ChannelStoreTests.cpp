#include "chat/tests/ChatFixture.h"

#include "api/Time.h"

#include <algorithm>
#include <regex>

namespace tovik {
namespace {

using ChannelStoreTest = ChatFixture;

TEST_F(ChannelStoreTest, OpeningLeavesTheOldFeedJoinsTheNewOneAndReadsItsHistory)
{
    // The link is up before the channel is opened, so that the join frame is among the frames
    // compared at the end.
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
    // The whole sequence is compared, so an extra leave on reopening "b" would fail the test just
    // as a missing one between "a" and "b" would.
    EXPECT_EQ(frames(), (std::vector<std::string> {
                            R"(42["channel:join",{"channelId":"a"}])",
                            R"(42["channel:leave",{"channelId":"a"}])",
                            R"(42["channel:join",{"channelId":"b"}])",
                            R"(42["channel:join",{"channelId":"b"}])",
                        }));
}

TEST_F(ChannelStoreTest, WithoutALinkOpeningStillReadsTheHistory)
{
    // There is no connect() here: reading the history must not depend on the realtime link being
    // up.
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
    // The answer for "a" must not end the loading of "b", whose own answer is still to come.
    EXPECT_TRUE(store.loading.peek());
    // Nor does an older answer for the same channel opened again count.
    store.openChannel("a");
    answerHistory("b", json::array({ messageJson("m2", "b", boris, "b") }));
    store.openChannel("a");
    // Two reads of "a" are open at this point, and this answers the earlier one. Comparing channel
    // ids alone would let m3 in, so the store has to tell one opening from another.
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
    // Two refusals by status, then two answers with status 200 and the wrong shape: an object
    // where a list belongs, and a list whose entry has a number for its id.
    const Case cases[] = {
        { 500, json { { "code", "INTERNAL" } } },
        { 403, json { { "code", "NOT_A_MEMBER" } } },
        { 200, json { { "not", "a list" } } },
        { 200, json::array({ json { { "id", 5 } } }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.dump());
        // Opening "a" again starts a new read each round, so every case begins from the loading
        // state.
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
    // Moves the clock off its starting point so that the entry's time can be recognised: 1234 ms
    // after midnight is the 00:00:01.234 expected below.
    fake.timers.advance(1234);
    store.send("  как дела?  ", anna);

    auto [ackId, payload] = lastSend();
    std::string tempId = payload["clientTempId"];
    // The form of a random (version 4) UUID: the third group starts with 4 and the fourth with 8,
    // 9, a or b.
    EXPECT_TRUE(std::regex_match(tempId, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    // The text goes out without the spaces around it, and the comparison of the whole object rules
    // out extra keys such as an empty stickerId.
    EXPECT_EQ(payload, (json { { "channelId", "a" }, { "content", "как дела?" }, { "clientTempId", tempId } }));
    ASSERT_EQ(store.messages.peek().size(), 2u);
    const ChatMessage& entry = store.messages.peek()[1];
    // Until the service gives an id, the entry's id is "temp:" followed by the clientTempId.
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
    // Looked up again instead of reusing the earlier reference, because the list has changed since
    // and may have moved its elements.
    const ChatMessage& done = store.messages.peek()[1];
    // A confirmed message has no state at all; only entries on their way or failed carry one.
    EXPECT_EQ(done.state, std::nullopt);
    EXPECT_EQ(done.clientTempId, tempId);
    // The service's time replaces the local 00:00:01.234 on confirmation.
    EXPECT_EQ(done.createdAt, "2026-01-01T09:05:00.000Z");
}

TEST_F(ChannelStoreTest, StickersGoWithEmptyTextAndBlankTextGoesNowhere)
{
    store.send("привет", anna); // no channel open
    connect();
    openAndLoad("a");
    // Text that is only white space counts as empty and, with no sticker, is neither listed nor
    // sent.
    store.send(" \t\n ", anna);
    EXPECT_TRUE(store.messages.peek().empty());
    EXPECT_EQ(frames().size(), 1u); // the join only

    store.send("", anna, "privet");
    auto [ackId, payload] = lastSend();
    // The id is random, so the expected value is taken from the payload itself; the other fields
    // are fixed. Empty text is sent as "" and not left out.
    EXPECT_EQ(payload, (json { { "channelId", "a" }, { "content", "" }, { "clientTempId", payload["clientTempId"] }, { "stickerId", "privet" } }));
    ASSERT_EQ(store.messages.peek().size(), 1u);
    EXPECT_EQ(store.messages.peek()[0].stickerId, "privet");
    EXPECT_EQ(store.messages.peek()[0].content, "");
}

TEST_F(ChannelStoreTest, ARefusalMarksTheEntryFailedInItsPlace)
{
    struct Case {
        const char* name;
        std::function<void()> answer;
    };
    const Case cases[] = {
        { "service error", [this] { acknowledge({ { "error", "NOT_A_MEMBER" } }); } },
        { "no message", [this] { acknowledge(json::object()); } },
        { "malformed message", [this] { acknowledge({ { "message", { { "id", 1 } } } }); } },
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
        EXPECT_EQ(outbox.find(*entry.clientTempId)->state, MessageState::Failed);
    }
    EXPECT_EQ(store.messages.peek().front().id, "m1");
    // A refused message is not sent again by itself.
    auto sends = [&] {
        return std::count_if(peer()->sent.begin(), peer()->sent.end(),
            [](const std::string& frame) { return frame.find("\"message:send\"") != std::string::npos; });
    };
    auto sentBefore = sends();
    fake.timers.advance(9'000);
    outbox.flush();
    EXPECT_EQ(sends(), sentBefore);
}

TEST_F(ChannelStoreTest, AMessageWithoutAnAnswerWaitsAndGoesAgainUnderTheSameClientTempIdUntilStoredOnce)
{
    connect();
    openAndLoad("a");
    store.send("первое", anna);
    auto [firstAckId, firstPayload] = lastSend();
    std::string tempId = firstPayload["clientTempId"];
    json stored = storedFromLastSend("m1", anna);
    EXPECT_EQ(store.messages.peek()[0].state, MessageState::Sending);
    std::string createdAt = store.messages.peek()[0].createdAt;

    // No answer within the wait: not a refusal. It waits, and goes again at once on the same link.
    fake.timers.advance(10'000);
    EXPECT_EQ(store.messages.peek()[0].state, MessageState::Waiting);
    auto [retryAckId, retryPayload] = lastSend();
    EXPECT_NE(retryAckId, firstAckId);
    EXPECT_EQ(retryPayload, firstPayload);
    // The first answer, late: no effect of its own. The resend's answer confirms in place.
    peer()->deliver("43" + firstAckId + json::array({ { { "message", stored } } }).dump());
    EXPECT_EQ(store.messages.peek()[0].state, MessageState::Waiting);
    EXPECT_EQ(store.messages.peek()[0].id, "temp:" + tempId);
    EXPECT_EQ(store.messages.peek()[0].createdAt, createdAt);
    acknowledge({ { "message", stored } });
    ASSERT_EQ(store.messages.peek().size(), 1u);
    EXPECT_EQ(store.messages.peek()[0].id, "m1");
    EXPECT_EQ(store.messages.peek()[0].state, std::nullopt);
    EXPECT_EQ(store.messages.peek()[0].clientTempId, tempId);
    EXPECT_TRUE(outbox.entries.peek().empty());

    // Neither a retry nor a discard touches a confirmed or unknown message.
    std::size_t sentBefore = peer()->sent.size();
    store.retry(tempId, anna);
    store.retry("unknown", anna);
    store.discard(tempId);
    EXPECT_EQ(peer()->sent.size(), sentBefore);
    EXPECT_EQ(ids(), std::vector<std::string> { "m1" });
}

TEST_F(ChannelStoreTest, AMessageTypedWhileTheLinkIsDownWaitsAndGoesWhenItIsBack)
{
    openRealtimeLink("access-1"); // connecting: not connected yet
    openAndLoad("a");
    store.send("без связи", anna);
    store.send("и ещё", anna);
    ASSERT_EQ(store.messages.peek().size(), 2u);
    EXPECT_EQ(store.messages.peek()[0].state, MessageState::Waiting);
    EXPECT_EQ(store.messages.peek()[1].state, MessageState::Waiting);
    EXPECT_EQ(outbox.entries.peek().size(), 2u);

    // Back: the outbox's flush sends both, oldest first; they stay waiting until confirmed.
    serve();
    outbox.flush();
    std::vector<json> sends;
    for (const std::string& frame : frames()) {
        if (frame.find("\"message:send\"") != std::string::npos)
            sends.push_back(json::parse(frame.substr(frame.find('[')))[1]);
    }
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0]["content"], "без связи");
    EXPECT_EQ(sends[1]["content"], "и ещё");
    EXPECT_EQ(store.messages.peek()[0].state, MessageState::Waiting);
    acknowledge({ { "message", storedFromLastSend("m2", anna) } });
    EXPECT_EQ(store.messages.peek()[1].id, "m2");
    EXPECT_EQ(store.messages.peek()[0].state, MessageState::Waiting);
}

TEST_F(ChannelStoreTest, DiscardRemovesARefusedMessageWithoutTellingTheServiceAndNeverAWaitingOne)
{
    connect();
    openAndLoad("a");
    store.send("не дойдёт", anna);
    std::string tempId = lastSend().second["clientTempId"];
    // Waiting: it may well be stored already, so it stays.
    fake.timers.advance(10'000);
    store.discard(tempId);
    ASSERT_EQ(store.messages.peek().size(), 1u);
    EXPECT_NE(outbox.find(tempId), nullptr);

    acknowledge({ { "error", "CONTENT_TOO_LONG" } });
    ASSERT_EQ(store.messages.peek()[0].state, MessageState::Failed);
    std::size_t sentBefore = peer()->sent.size();
    std::size_t requestsBefore = fake.http.sent.size();
    store.discard(tempId);
    EXPECT_TRUE(store.messages.peek().empty());
    EXPECT_TRUE(outbox.entries.peek().empty());
    EXPECT_EQ(peer()->sent.size(), sentBefore);
    EXPECT_EQ(fake.http.sent.size(), requestsBefore);
}

TEST_F(ChannelStoreTest, ARetryOfARefusedMessageSendsTheSameClientTempIdOnce)
{
    connect();
    openAndLoad("a");
    store.send("ещё раз", anna);
    auto [firstAckId, firstPayload] = lastSend();
    acknowledge({ { "error", "RATE_LIMITED" } });
    std::string tempId = firstPayload["clientTempId"];
    store.retry(tempId, anna);
    auto [retryAckId, retryPayload] = lastSend();
    EXPECT_NE(retryAckId, firstAckId);
    EXPECT_EQ(retryPayload, firstPayload);
    EXPECT_EQ(store.messages.peek()[0].state, MessageState::Sending);
    // A second press while it is on its way sends nothing more.
    std::size_t sentBefore = peer()->sent.size();
    store.retry(tempId, anna);
    EXPECT_EQ(peer()->sent.size(), sentBefore);
    acknowledge({ { "message", storedFromLastSend("m1", anna) } });
    EXPECT_EQ(ids(), std::vector<std::string> { "m1" });
}

TEST_F(ChannelStoreTest, TheServicesEchoOfAnOwnMessageConfirmsItInPlace)
{
    connect();
    openAndLoad("a");
    store.send("эхо", anna);
    json stored = storedFromLastSend("m1", anna);
    // The service delivers the message to this user's own link before acknowledging it: that is
    // the stored copy, so the entry is confirmed and leaves the outbox.
    store.applyIncoming(stored.get<Message>());
    ASSERT_EQ(store.messages.peek().size(), 1u);
    EXPECT_EQ(store.messages.peek()[0].id, "m1");
    EXPECT_EQ(store.messages.peek()[0].state, std::nullopt);
    EXPECT_TRUE(outbox.entries.peek().empty());
    acknowledge({ { "message", stored } });
    ASSERT_EQ(store.messages.peek().size(), 1u);
    EXPECT_EQ(store.messages.peek()[0].id, "m1");
    // Its wait running out later changes nothing.
    fake.timers.advance(10'000);
    EXPECT_EQ(store.messages.peek()[0].state, std::nullopt);

    // The same clientTempId from somebody else is somebody else's message.
    json foreign = messageJson("m2", "a", boris, "чужое", *store.messages.peek()[0].clientTempId);
    store.applyIncoming(foreign.get<Message>());
    EXPECT_EQ(ids(), (std::vector<std::string> { "m1", "m2" }));
}

TEST_F(ChannelStoreTest, AChannelOpenedListsWhatWaitsForItInTheOutboxAfterItsHistory)
{
    openRealtimeLink("access-1");
    openAndLoad("a");
    store.send("в a", anna);
    openAndLoad("b");
    store.send("в b", anna);
    store.send("ещё в b", anna);
    // Back in a: its history, then what waits for a. One of b's turns up in b's history: stored.
    openAndLoad("a", json::array({ messageJson("m1", "a", boris, "привет") }));
    ASSERT_EQ(store.messages.peek().size(), 2u);
    EXPECT_EQ(store.messages.peek()[1].content, "в a");
    EXPECT_EQ(store.messages.peek()[1].state, MessageState::Waiting);
    std::string inB = *outbox.entriesOf("b")[0].clientTempId;
    openAndLoad("b", json::array({ messageJson("m2", "b", anna, "в b", inB) }));
    ASSERT_EQ(store.messages.peek().size(), 2u);
    EXPECT_EQ(store.messages.peek()[0].id, "m2");
    EXPECT_EQ(store.messages.peek()[0].state, std::nullopt);
    EXPECT_EQ(store.messages.peek()[1].content, "ещё в b");
    EXPECT_EQ(outbox.entries.peek().size(), 2u) << "the stored one left the outbox";
    // Signed in again (nothing remembered, what waits read back from storage): a failed history
    // read still shows what waits.
    store.clear();
    outbox.end();
    outbox.begin("u1");
    store.openChannel("a");
    answerHistory("a", json { { "code", "INTERNAL" } }, 500);
    ASSERT_EQ(store.messages.peek().size(), 1u);
    EXPECT_EQ(store.messages.peek()[0].content, "в a");
}

TEST_F(ChannelStoreTest, MessagesListedWhileTheHistoryLoadsSurviveItsAnswer)
{
    connect();
    store.openChannel("a");
    store.send("пока грузится", anna);
    std::string pendingTempId = lastSend().second["clientTempId"];
    // Taken now, while the first message is still the last one sent; it is left without an
    // acknowledgement for the rest of the test.
    json pendingStored = storedFromLastSend("m3", anna);
    store.send("тоже пока грузится", anna);
    json confirmedStored = storedFromLastSend("m4", anna);
    acknowledge({ { "message", confirmedStored } });
    store.applyIncoming(message("m5", "a", boris, "живьём"));
    store.applyIncoming(message("m2", "a", boris, "уже в истории"));

    // The history holds m2 and, already stored, the first message still waiting for its answer.
    answerHistory("a", json::array({ messageJson("m1", "a", boris, "давно"), messageJson("m2", "a", boris, "уже в истории"), pendingStored }));
    // Before the answer the list held the pending message, m4, m5 and m2. The history's m1, m2 and
    // m3 come first in their own order, m3 taking over the pending entry and m2 dropping its live
    // double; what the history lacks, m4 and m5, follows.
    EXPECT_EQ(ids(), (std::vector<std::string> { "m1", "m2", "m3", "m4", "m5" }));
    EXPECT_EQ(store.messages.peek()[2].state, std::nullopt);

    // The service's copy is confirmed; its acknowledgement failing later does not undo that.
    fake.timers.advance(10'000);
    EXPECT_EQ(store.messages.peek()[2].state, std::nullopt);
    // The clientTempId has to survive the merge: rowKey in the message list uses it to keep the
    // same row when the id changes.
    EXPECT_EQ(store.messages.peek()[2].clientTempId, pendingTempId);
}

TEST_F(ChannelStoreTest, IncomingMessagesAreAppendedOnceAndOnlyToTheOpenChannel)
{
    // With no channel open there is no list to belong to, so the message is dropped.
    store.applyIncoming(message("m0", "a", boris, "нет канала"));
    openAndLoad("a", json::array({ messageJson("m1", "a", boris, "привет") }));
    store.applyIncoming(message("m9", "b", boris, "другой канал"));
    store.applyIncoming(message("m1", "a", boris, "повтор"));
    Message older = message("m2", "a", boris, "старше");
    // Dated years before m1, yet expected after it: live messages are listed in order of arrival,
    // not by createdAt.
    older.createdAt = "2020-01-01T00:00:00.000Z";
    older.state = MessageState::Failed; // only this program sets states
    store.applyIncoming(older);
    EXPECT_EQ(ids(), (std::vector<std::string> { "m1", "m2" }));
    // The repeated m1 is ignored rather than merged, so the first text stays.
    EXPECT_EQ(store.messages.peek()[0].content, "привет");
    EXPECT_EQ(store.messages.peek()[1].state, std::nullopt);

    // Deleting an id that is not listed changes nothing.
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

class CatchUpTest : public ChatFixture {
protected:
    // Numbered messages of Борис in channel "a": m<from> .. m<to>.
    json numbered(int from, int to) const
    {
        json list = json::array();
        for (int i = from; i <= to; ++i)
            list.push_back(messageJson("m" + std::to_string(i), "a", boris, "№" + std::to_string(i)));
        return list;
    }
    void answerPage(const std::string& after, const json& list, int status = 200) { answerPageAfter("a", after, list, status); }
    std::vector<std::string> expectedIds(int from, int to)
    {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i)
            out.push_back("m" + std::to_string(i));
        return out;
    }
};

TEST_F(CatchUpTest, ReadsOnInPagesFromFiftyBackUntilAPageIsNotFullAndListsThemInOrder)
{
    connect();
    openAndLoad("a", numbered(1, 80));
    int changes = 0;
    std::size_t shortest = 1000;
    Scope scope;
    runInScope(scope, [&] { effect([&] {
        shortest = std::min(shortest, store.messages.get().size());
        ++changes;
    }); });
    changes = 0;

    // The link was away while 230 more were written: read on from m30, so that the fifty after
    // it are read again.
    auto done = store.catchUp();
    answerPage("m30", numbered(31, 130));
    EXPECT_EQ(ids(), expectedIds(1, 130)) << "the first page is listed as it comes";
    answerPage("m130", numbered(131, 230));
    answerPage("m230", numbered(231, 310));
    ASSERT_TRUE(done.isReady());
    EXPECT_TRUE(done.peek());
    EXPECT_EQ(ids(), expectedIds(1, 310));
    EXPECT_EQ(changes, 3) << "one change a page";
    EXPECT_EQ(shortest, 80u) << "nothing listed went away meanwhile";
    EXPECT_FALSE(store.loading.peek()) << "no loading notice";
    EXPECT_TRUE(fake.http.pending.empty());

    // Caught up already: one read of the last fifty, and nothing changes.
    done = store.catchUp();
    answerPage("m260", numbered(261, 310));
    EXPECT_TRUE(done.peek());
    EXPECT_EQ(ids(), expectedIds(1, 310));
}

TEST_F(CatchUpTest, AMessageDeletedMeanwhileGoesAndOwnMessagesStoredMeanwhileAreConfirmedInPlace)
{
    openRealtimeLink("access-1"); // away: what is sent waits
    openAndLoad("a", numbered(1, 5));
    store.send("пока не было связи", anna);
    store.send("и это", anna);
    std::string first = *outbox.entries.peek()[0].clientTempId;
    std::string second = *outbox.entries.peek()[1].clientTempId;
    // Fewer than fifty held: read on from the first. m3 was deleted meanwhile; Борис wrote m6;
    // the first waiting message was stored (its answer lost), then Борис wrote m8.
    auto done = store.catchUp();
    json page = json::array({ numbered(2, 2)[0], numbered(4, 4)[0], numbered(5, 5)[0], numbered(6, 6)[0] });
    page.push_back(messageJson("m7", "a", anna, "пока не было связи", first));
    page.push_back(numbered(8, 8)[0]);
    answerPage("m1", page);
    EXPECT_TRUE(done.peek());
    EXPECT_EQ(ids(), (std::vector<std::string> { "m1", "m2", "m4", "m5", "m6", "m7", "m8", "temp:" + second }));
    EXPECT_EQ(store.messages.peek()[5].clientTempId, first);
    EXPECT_EQ(store.messages.peek()[5].state, std::nullopt);
    EXPECT_EQ(store.messages.peek()[7].state, MessageState::Waiting);
    ASSERT_EQ(outbox.entries.peek().size(), 1u) << "the stored one left the outbox";
    EXPECT_EQ(outbox.entries.peek()[0].clientTempId, second);
}

TEST_F(CatchUpTest, WithNothingToReadOnFromOrItGoneTheLatestAreReadAfresh)
{
    connect();
    // An empty conversation: its latest messages, as a history read without the loading notice.
    openAndLoad("a");
    auto done = store.catchUp();
    EXPECT_FALSE(store.loading.peek());
    answerHistory("a", numbered(1, 3));
    EXPECT_TRUE(done.peek());
    EXPECT_EQ(ids(), expectedIds(1, 3));

    // The message read on from is gone (404): the latest afresh take the place of what is held.
    done = store.catchUp();
    answerPage("m1", json { { "code", "MESSAGE_NOT_FOUND" } }, 404);
    answerHistory("a", numbered(2, 4));
    EXPECT_TRUE(done.peek());
    EXPECT_EQ(ids(), expectedIds(2, 4));

    // More missed than the list holds: after catchUpMaxPages full pages, the latest afresh.
    done = store.catchUp();
    std::string after = "m2";
    for (std::size_t page = 0; page < catchUpMaxPages; ++page) {
        int from = 5 + static_cast<int>(page * catchUpPageSize);
        answerPage(after, numbered(from, from + static_cast<int>(catchUpPageSize) - 1));
        after = "m" + std::to_string(from + catchUpPageSize - 1);
    }
    answerHistory("a", numbered(5000, 5099));
    EXPECT_TRUE(done.peek());
    EXPECT_EQ(ids(), expectedIds(5000, 5099));
}

TEST_F(CatchUpTest, AFailedReadSaysSoAndChangesNothingAndAnAnswerForAnotherChannelIsDropped)
{
    connect();
    openAndLoad("a", numbered(1, 3));
    auto done = store.catchUp();
    answerPage("m1", json { { "code", "UNAVAILABLE" } }, 503);
    ASSERT_TRUE(done.isReady());
    EXPECT_FALSE(done.peek());
    EXPECT_EQ(ids(), expectedIds(1, 3));
    done = store.catchUp();
    answerPage("m1", json { { "not", "a list" } });
    EXPECT_FALSE(done.peek());

    // Another channel opened while the read was on its way: its own history brings everything.
    done = store.catchUp();
    store.openChannel("b");
    answerPage("m1", numbered(2, 9));
    EXPECT_TRUE(done.peek());
    EXPECT_TRUE(store.messages.peek().empty());
    // While a history loads there is nothing to catch up, and a newer catch-up wins over an older.
    EXPECT_TRUE(store.catchUp().peek());
    answerHistory("b", json::array());
    store.clear();
    EXPECT_TRUE(store.catchUp().peek());
    openAndLoad("a", numbered(1, 3));
    auto older = store.catchUp();
    auto newer = store.catchUp();
    answerPage("m1", numbered(2, 5));
    answerPage("m1", numbered(2, 4));
    EXPECT_TRUE(older.peek());
    EXPECT_EQ(ids(), expectedIds(1, 4)) << "the older answer was dropped";
    EXPECT_TRUE(newer.peek());
}

TEST_F(ChannelStoreTest, ATypingFlagExpiresFiveSecondsAfterTheLastTrueUpdate)
{
    openAndLoad("a");
    // Tells three cases apart: no entry for the user, an entry that is true, and one that was
    // lowered or has expired to false.
    auto flag = [&](const std::string& user) -> std::optional<bool> {
        auto found = store.typingUsers.peek().find(user);
        return found == store.typingUsers.peek().end() ? std::nullopt : std::optional<bool>(found->second);
    };
    store.setTyping("u2", true);
    fake.timers.advance(3000);
    store.setTyping("u2", true);
    // The second update at 3000 ms moves the expiry from 5000 to 8000 ms, so the flag still stands
    // at 7999 and falls one millisecond later.
    fake.timers.advance(4999);
    EXPECT_EQ(flag("u2"), true);
    fake.timers.advance(1);
    EXPECT_EQ(flag("u2"), false);

    store.setTyping("u3", true);
    store.setTyping("u3", false);
    EXPECT_EQ(flag("u3"), false);
    fake.timers.advance(10'000);
    // Once both flags are down no timer may be left waiting, whether it ran or was cancelled.
    EXPECT_EQ(fake.timers.pendingCount(), 0u);

    // A flag raised in one channel expires into whichever channel is open then.
    store.setTyping("u2", true);
    openAndLoad("b");
    // Opening "b" empties the map, so the user has no entry at all rather than a false one.
    EXPECT_EQ(flag("u2"), std::nullopt);
    fake.timers.advance(5000);
    // The timer started in "a" is not stopped by the change of channel: 5000 ms later it writes
    // false into the new map, which can never show somebody as typing by mistake.
    EXPECT_EQ(flag("u2"), false);
}

TEST_F(ChannelStoreTest, ClearingForgetsEverythingAndLateAnswersFindNothing)
{
    connect();
    openAndLoad("a", json::array({ messageJson("m1", "a", boris, "привет") }));
    store.send("в пути", anna);
    store.setTyping("u2", true);
    // Reopening leaves a history read unanswered, so that at clear() a read, two sends and a
    // typing timer are all still under way.
    store.openChannel("a");
    store.send("тоже в пути", anna);
    json stored = storedFromLastSend("m2", anna);

    store.clear();
    EXPECT_EQ(store.channelId.peek(), std::nullopt);
    EXPECT_TRUE(store.messages.peek().empty());
    EXPECT_TRUE(store.typingUsers.peek().empty());
    EXPECT_FALSE(store.loading.peek());

    // Each kind of late arrival is now played in turn: the history, an acknowledgement, and the
    // timers of the other send and the typing flag. None may bring back a channel, a message, a
    // flag or the loading state.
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
