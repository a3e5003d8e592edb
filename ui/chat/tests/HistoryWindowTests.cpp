#include "chat/tests/ChatFixture.h"

namespace tovik {
namespace {

// A channel opened at a message of its past: the page around it, read on up and down page by
// page, and live again once it reaches the end.
class HistoryWindowTest : public ChatFixture {
protected:
    // Messages number `from` to `to` of channel "dm", by Борис, oldest first.
    json numbered(int from, int to) const
    {
        json list = json::array();
        for (int n = from; n <= to; ++n)
            list.push_back(messageJson("m" + std::to_string(n), "dm", boris, "сообщение " + std::to_string(n)));
        return list;
    }
    // Answers the oldest pending read, which must ask for `query` of channel "dm".
    void answer(const std::string& query, const json& list)
    {
        ASSERT_FALSE(fake.http.pending.empty()) << "no read pending";
        EXPECT_EQ(fake.http.pending.front()->request.url, apiBaseUrl() + "/channels/dm/messages" + query);
        fake.http.respondNext(200, list.dump());
    }
    // The channel of 1000 messages, opened at message 500: 49 before it, 50 after.
    void openAtMiddle()
    {
        connect();
        store.openChannelAt("dm", "m500");
        answer("?around=m500&limit=100", numbered(451, 550));
    }
};

TEST_F(HistoryWindowTest, OpensAtTheMessageMarkedForAMomentWithMoreOnBothSides)
{
    openAtMiddle();
    EXPECT_EQ(ids().front(), "m451");
    EXPECT_EQ(ids().back(), "m550");
    EXPECT_TRUE(store.olderExists.peek());
    EXPECT_TRUE(store.newerExists.peek());
    EXPECT_EQ(store.found.peek(), "m500");
    EXPECT_EQ(frames(), (std::vector<std::string> { R"(42["channel:join",{"channelId":"dm"}])" }));
    fake.timers.advance(foundHighlightMs - 1);
    EXPECT_EQ(store.found.peek(), "m500");
    fake.timers.advance(1);
    EXPECT_EQ(store.found.peek(), std::nullopt);

    // At the start and at the end of a history: nothing more on that side.
    store.openChannelAt("dm", "m2");
    answer("?around=m2&limit=100", numbered(1, 52));
    EXPECT_FALSE(store.olderExists.peek());
    EXPECT_TRUE(store.newerExists.peek());
    store.openChannelAt("dm", "m990");
    answer("?around=m990&limit=100", numbered(941, 1000));
    EXPECT_TRUE(store.olderExists.peek());
    EXPECT_FALSE(store.newerExists.peek()) << "the page reaches the end: the list is live";

    // A message the service no longer has opens the channel at its end.
    store.openChannelAt("dm", "gone");
    answer("?around=gone&limit=100", json::array());
    answer("", numbered(901, 1000));
    EXPECT_EQ(ids().back(), "m1000");
    EXPECT_FALSE(store.newerExists.peek());
    EXPECT_EQ(store.found.peek(), std::nullopt);
}

TEST_F(HistoryWindowTest, ReadsOnDownToTheEndWhereWhatArrivedMeanwhileJoinsAndTheListIsLiveAgain)
{
    openAtMiddle();
    // Live messages are not listed while the list does not reach the end.
    store.applyIncoming(message("m1001", "dm", boris, "живое"));
    EXPECT_EQ(ids().back(), "m550");

    const std::uint64_t pages = store.pagesJoined.peek();
    store.loadNewer();
    store.loadNewer(); // one page at a time
    EXPECT_TRUE(store.loadingNewer.peek());
    answer("?after=m550&limit=100", numbered(551, 650));
    EXPECT_EQ(store.pagesJoined.peek(), pages + 1);
    EXPECT_TRUE(store.newerExists.peek());
    for (int from = 651; from < 951; from += 100) {
        store.loadNewer();
        answer("?after=m" + std::to_string(from - 1) + "&limit=100", numbered(from, from + 99));
    }
    // The page that reaches the end was read before the live message was stored.
    store.loadNewer();
    answer("?after=m950&limit=100", numbered(951, 1000));
    EXPECT_FALSE(store.newerExists.peek());
    EXPECT_EQ(ids().back(), "m1001");
    EXPECT_EQ(ids().size(), 551u);
    EXPECT_TRUE(fake.http.pending.empty());

    // Live again: an arrival is listed at once.
    store.applyIncoming(message("m1002", "dm", anna, "ещё"));
    EXPECT_EQ(ids().back(), "m1002");
}

TEST_F(HistoryWindowTest, ReadsOnUpToTheStartAndAFullListLetsTheFarEndGo)
{
    openAtMiddle();
    for (int to = 450; to > 0; to -= 100) {
        store.loadOlder();
        const int from = std::max(1, to - 99);
        answer("?before=m" + std::to_string(to + 1) + "&limit=100", numbered(from, to));
    }
    EXPECT_EQ(ids().front(), "m1");
    EXPECT_FALSE(store.olderExists.peek()) << "a page of 50 is the last";
    EXPECT_EQ(ids().size(), 550u);

    // Read down to the end, the list full: a live arrival lets the oldest go, to be read back.
    for (int from = 551; from <= 1000; from += 100) {
        store.loadNewer();
        answer("?after=m" + std::to_string(from - 1) + "&limit=100", numbered(from, std::min(1000, from + 99)));
    }
    EXPECT_EQ(ids().size(), heldMessageLimit);
    EXPECT_FALSE(store.newerExists.peek());
    store.applyIncoming(message("m1001", "dm", boris, "живое"));
    EXPECT_EQ(ids().size(), heldMessageLimit);
    EXPECT_EQ(ids().front(), "m2");
    EXPECT_TRUE(store.olderExists.peek());

    // Read up past the bound from further in the past: the newest go, and are read again later.
    store.openChannelAt("dm", "m1500");
    answer("?around=m1500&limit=100", numbered(1451, 1550));
    for (int to = 1450; to > 450; to -= 100) {
        store.loadOlder();
        answer("?before=m" + std::to_string(to + 1) + "&limit=100", numbered(to - 99, to));
    }
    EXPECT_EQ(ids().size(), heldMessageLimit);
    EXPECT_EQ(ids().front(), "m451");
    EXPECT_EQ(ids().back(), "m1450");
    EXPECT_TRUE(store.newerExists.peek());
    store.loadNewer();
    answer("?after=m1450&limit=100", numbered(1451, 1550));
    EXPECT_EQ(ids().front(), "m551");
}

TEST_F(HistoryWindowTest, SendingFromThePastGoesBackToTheLatestMessagesWithTheNewOneLast)
{
    openAtMiddle();
    store.send("вернулась", anna);
    EXPECT_TRUE(store.loading.peek());
    EXPECT_FALSE(store.newerExists.peek());
    answer("", numbered(901, 1000));
    EXPECT_EQ(store.messages.peek().back().content, "вернулась");
    EXPECT_EQ(ids()[ids().size() - 2], "m1000");
    acknowledge({ { "message", storedFromLastSend("m1001", anna) } });
    EXPECT_EQ(ids().back(), "m1001");

    // A reconnection while in the past reads nothing: reading on down does.
    store.openChannelAt("dm", "m500");
    answer("?around=m500&limit=100", numbered(451, 550));
    const std::size_t sent = fake.http.sent.size();
    EXPECT_TRUE(store.catchUp().isReady());
    EXPECT_EQ(fake.http.sent.size(), sent);

    // The end of the period forgets the window.
    store.clear();
    EXPECT_FALSE(store.olderExists.peek());
    EXPECT_FALSE(store.newerExists.peek());
    EXPECT_EQ(store.found.peek(), std::nullopt);
}

}
}
