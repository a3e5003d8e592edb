#include "chat/MessageList.h"
#include "chat/tests/ViewFixture.h"

namespace tovik {
namespace {

// The list 400 px tall unless a test says otherwise, each row 40 px.
class MessageListTest : public ViewFixture {
protected:
    MessageListTest() { setListHeight(400); }

    void setListHeight(double height)
    {
        doc.setLayout([height](const dom::MemoryNode& node) -> std::optional<double> {
            if (node.hasClass("message-list"))
                return height;
            if (node.hasClass("message-row"))
                return 40;
            return std::nullopt;
        });
    }

    Node list() const { return doc.getByClass("message-list"); }
    std::vector<Node> rows() const { return doc.allByClass("message-row"); }
    std::string rowText(std::size_t index) const { return MemoryDocument::textOf(doc.allByClass("message-text")[index]); }
    // Where a row stands on the screen: its distance from the list's visible top.
    double onScreen(const std::string& text) const
    {
        Node row = doc.getByText(text);
        while (row && !MemoryDocument::hasClass(row, "message-row"))
            row = MemoryDocument::parentOf(row);
        EXPECT_TRUE(row);
        return dom::memoryNode(row).offsetWithin(dom::memoryNode(list())) - list().scrollTop();
    }
    bool atEnd() const { return list().scrollTop() == list().scrollHeight() - list().clientHeight(); }
};

TEST_F(MessageListTest, ALongHistoryOpensOnItsTailAndGrowsUpwardWithTheScreenKeptInPlace)
{
    openWithBoris(history(10'000));
    ASSERT_EQ(rows().size(), messageTailRows);
    EXPECT_EQ(rowText(0), "сообщение 9951");
    EXPECT_EQ(rowText(messageTailRows - 1), "сообщение 10000");
    EXPECT_TRUE(atEnd());
    EXPECT_FALSE(MemoryDocument::scrolledIntoView(doc.getByClass("message-list-end")).back());

    // Scrolling that stays more than a screen from the top draws nothing more.
    doc.scroll(list(), 500);
    EXPECT_EQ(rows().size(), messageTailRows);

    // Within a screen of the top: the fourth drawn row stood 20 px below the visible top and
    // stays there with a chunk drawn above it.
    doc.scroll(list(), 100);
    ASSERT_EQ(rows().size(), messageTailRows + olderMessageRows);
    EXPECT_EQ(rowText(0), "сообщение 9901");
    EXPECT_EQ(onScreen("сообщение 9954"), 20);
    EXPECT_EQ(list().scrollTop(), 100 + 40.0 * olderMessageRows);

    // A new message with the view at the end still glides there; the drawn older rows stay.
    doc.scroll(list(), list().scrollHeight());
    fake.timers.advance(endGlideMs);
    store.applyIncoming(message("m10001", "dm", boris, "новое"));
    doc.paint();
    EXPECT_EQ(rows().size(), messageTailRows + olderMessageRows + 1);
    EXPECT_EQ(rowText(0), "сообщение 9901");
    EXPECT_TRUE(MemoryDocument::scrolledIntoView(doc.getByClass("message-list-end")).back());
    EXPECT_TRUE(atEnd());

    // Another channel opens on its own tail again.
    openAndLoad("other", history(60));
    doc.paint();
    EXPECT_EQ(rows().size(), messageTailRows);
    EXPECT_EQ(rowText(0), "сообщение 11");
}

// The jump to a loaded history's end is made in the task that built its rows, so that the layout
// it needs is not left to the frame; what changes later in that frame still waits for it.
TEST_F(MessageListTest, AHistoryJustLoadedIsAtItsEndWhenItsTaskEndsBeforeAnyFrame)
{
    show();
    connect();
    openAndLoad("dm", history(100));
    doc.endTask();
    ASSERT_EQ(rows().size(), messageTailRows);
    EXPECT_TRUE(atEnd());
    Node end = doc.getByClass("message-list-end");
    ASSERT_EQ(MemoryDocument::scrolledIntoView(end).size(), 1u);
    EXPECT_FALSE(MemoryDocument::scrolledIntoView(end).back()) << "a history jumps to its end";

    store.applyIncoming(message("m101", "dm", boris, "сообщение 101"));
    doc.endTask();
    EXPECT_EQ(MemoryDocument::scrolledIntoView(end).size(), 1u) << "an arrival waits for the frame";
    doc.paint();
    EXPECT_TRUE(atEnd());
    EXPECT_FALSE(MemoryDocument::scrolledIntoView(end).back()) << "within a glide of the jump";
}

TEST_F(MessageListTest, ScrollingToTheTopDrawsChunksUntilTheFirstMessageAndAShortTailFillsTheView)
{
    openWithBoris(history(120));
    for (std::size_t drawn : { std::size_t(100), std::size_t(120), std::size_t(120) }) {
        doc.scroll(list(), 0);
        EXPECT_EQ(rows().size(), drawn);
    }
    EXPECT_EQ(rowText(0), "сообщение 1");
    EXPECT_EQ(rowText(119), "сообщение 120");
    // A full history may have more before it: at its top the service is asked; it has none.
    ASSERT_FALSE(fake.http.pending.empty());
    EXPECT_EQ(fake.http.pending.front()->request.url, apiBaseUrl() + "/channels/dm/messages?before=m1&limit=100");
    fake.http.respondNext(200, "[]");
    EXPECT_FALSE(store.olderExists.peek());

    // A tail no taller than the view: older rows join it until the top is a screen away.
    setListHeight(2000);
    openAndLoad("other", history(500));
    doc.paint();
    EXPECT_EQ(rows().size(), messageTailRows + olderMessageRows);
    EXPECT_GE(list().scrollTop(), list().clientHeight());
    EXPECT_TRUE(atEnd());
}

TEST_F(MessageListTest, EntriesConfirmedOrFailedAboveTheDrawnRowsShowTheirStateOnceDrawn)
{
    // 55 sends while a history of 100 loads: the tail that opens holds only the last 50 sends.
    show();
    connect();
    store.openChannel("dm");
    for (int i = 1; i <= 55; ++i)
        store.send("отправка " + std::to_string(i), anna);
    std::vector<std::string> ackIds;
    for (const std::string& frame : frames()) {
        auto at = frame.find("[\"message:send\"");
        if (frame.rfind("42", 0) == 0 && at != std::string::npos)
            ackIds.push_back(frame.substr(2, at - 2));
    }
    ASSERT_EQ(ackIds.size(), 55u);
    json firstPayload = sentEvents("message:send")[0];
    answerHistory("dm", history(100));
    doc.paint();
    ASSERT_EQ(rows().size(), messageTailRows);
    EXPECT_EQ(rowText(0), "отправка 6");

    // The first is confirmed and the service refuses the others while the first five are not drawn.
    json stored = messageJson("s1", "dm", anna, "отправка 1", firstPayload["clientTempId"]);
    peer()->deliver("43" + ackIds[0] + json::array({ { { "message", stored } } }).dump());
    for (std::size_t i = 1; i < ackIds.size(); ++i)
        peer()->deliver("43" + ackIds[i] + json::array({ { { "error", "RATE_LIMITED" } } }).dump());
    EXPECT_EQ(rows().size(), messageTailRows);
    EXPECT_EQ(rowText(0), "отправка 6");
    EXPECT_EQ(doc.allByClass("is-failed").size(), messageTailRows);
    store.discard(*store.messages.peek()[101].clientTempId);
    EXPECT_EQ(rows().size(), messageTailRows);
    doc.paint();

    doc.scroll(list(), 0);
    ASSERT_EQ(rows().size(), messageTailRows + olderMessageRows);
    EXPECT_EQ(rowText(0), "сообщение 55");
    EXPECT_EQ(rowText(46), "отправка 1");
    EXPECT_EQ(rowText(47), "отправка 3");
    EXPECT_EQ(doc.allByClass("is-failed").size(), 53u);
    EXPECT_TRUE(doc.allByClass("is-sending").empty());
    EXPECT_EQ(doc.allByText("Повторить").size(), 53u);
}

TEST_F(MessageListTest, ArrivalsFollowedAtTheEndKeepTheDrawnRowsBoundedAndReadingBackKeepsThem)
{
    openWithBoris(history(10));
    doc.paint();
    int next = 11;
    auto arrive = [&] {
        std::string id = std::to_string(next++);
        store.applyIncoming(message("m" + id, "dm", boris, "сообщение " + id));
    };
    for (int i = 0; i < 400; ++i) {
        arrive();
        doc.paint();
        ASSERT_LE(rows().size(), followedMessageRows) << "after " << next - 1;
    }
    EXPECT_EQ(rowText(rows().size() - 1), "сообщение 410");
    EXPECT_TRUE(atEnd());

    // Read back to the top of what is drawn: older rows join, and an arrival then takes none away
    // from under the reader before the list glides to it.
    while (rows().size() < followedMessageRows)
        doc.scroll(list(), 0);
    std::size_t drawn = rows().size();
    std::string first = rowText(0);
    arrive();
    EXPECT_EQ(rows().size(), drawn + 1);
    EXPECT_EQ(rowText(0), first);
    doc.paint();
    EXPECT_FALSE(MemoryDocument::scrolledIntoView(doc.getByClass("message-list-end")).back()) << "jumped from far above";
    EXPECT_TRUE(atEnd());

    // Back at the end, the next arrival returns the list to its tail.
    fake.timers.advance(endGlideMs);
    arrive();
    doc.paint();
    EXPECT_EQ(rows().size(), messageTailRows);
    EXPECT_EQ(rowText(messageTailRows - 1), "сообщение 412");
    EXPECT_TRUE(MemoryDocument::scrolledIntoView(doc.getByClass("message-list-end")).back()) << "glided from near the end";
    EXPECT_TRUE(atEnd());
}

// A glide restarted by every arrival would keep the page drawing and fall behind: arrivals
// quicker than a glide jump to the end, and the next one after a pause glides again.
TEST_F(MessageListTest, ArrivalsQuickerThanAGlideJumpToTheEnd)
{
    openWithBoris(history(10));
    Node end = doc.getByClass("message-list-end");
    int next = 11;
    auto arriveAfter = [&](std::int64_t ms) {
        fake.timers.advance(ms);
        std::string id = std::to_string(next++);
        store.applyIncoming(message("m" + id, "dm", boris, "сообщение " + id));
        doc.paint();
        EXPECT_TRUE(atEnd()) << "after " << id;
        return MemoryDocument::scrolledIntoView(end).back();
    };
    EXPECT_TRUE(arriveAfter(endGlideMs)) << "a moment after the history's jump";
    EXPECT_FALSE(arriveAfter(100));
    EXPECT_FALSE(arriveAfter(100));
    EXPECT_FALSE(arriveAfter(endGlideMs - 1));
    EXPECT_TRUE(arriveAfter(endGlideMs));
}

// A last row that grows while the list is at its end (a send that failed gains its line of
// actions) keeps the list at its end, so that line is not left under the composer; a reader
// scrolled back is left where they are.
TEST_F(MessageListTest, ALastRowThatGrowsKeepsAListAtItsEndThere)
{
    doc.setLayout([](const dom::MemoryNode& node) -> std::optional<double> {
        if (node.hasClass("message-list"))
            return 400;
        if (node.hasClass("message-text"))
            return 40;
        if (node.hasClass("message-failed"))
            return 24;
        return std::nullopt;
    });
    openWithBoris(history(30));
    store.send("первая", anna);
    doc.paint();
    ASSERT_TRUE(atEnd());
    acknowledge({ { "error", "RATE_LIMITED" } });
    ASSERT_EQ(doc.allByText("Повторить").size(), 1u);
    doc.paint();
    EXPECT_TRUE(atEnd()) << "the failed line is in view";
    EXPECT_FALSE(MemoryDocument::scrolledIntoView(doc.getByClass("message-list-end")).back()) << "jumped, not glided";

    store.send("вторая", anna);
    doc.paint();
    ASSERT_TRUE(atEnd());
    doc.scroll(list(), 600);
    double top = list().scrollTop();
    acknowledge({ { "error", "RATE_LIMITED" } });
    doc.paint();
    EXPECT_EQ(doc.allByText("Повторить").size(), 2u);
    EXPECT_EQ(list().scrollTop(), top) << "a reader scrolled back stays where they are";
}

}
}

namespace tovik {
namespace {

TEST_F(MessageListTest, AChannelOpenedAtAMessageShowsItMarkedAndReadsOnDownWithoutJumpingToTheEnd)
{
    openWithBoris(history(100));
    // The page around message 500 of 1000: 451 to 550.
    json page = json::array();
    for (int i = 451; i <= 550; ++i)
        page.push_back(messageJson("m" + std::to_string(i), "dm", boris, "сообщение " + std::to_string(i)));
    store.openChannelAt("dm", "m500");
    ASSERT_EQ(fake.http.pending.front()->request.url, apiBaseUrl() + "/channels/dm/messages?around=m500&limit=100");
    fake.http.respondNext(200, page.dump());
    doc.endTask();

    // Drawn and a third of the way down the list, marked; the end is not scrolled to.
    const double top = onScreen("сообщение 500");
    EXPECT_GE(top, 0);
    EXPECT_LE(top, 400 - 40);
    EXPECT_FALSE(atEnd());
    std::vector<Node> found = doc.allByClass("is-found");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(MemoryDocument::textOf(found[0]).find("сообщение 500"), std::string::npos);
    fake.timers.advance(foundHighlightMs);
    EXPECT_TRUE(doc.allByClass("is-found").empty());
    Node latest = doc.getByRole("button", "К последним сообщениям");

    // Near the end, the next page is read; it joins below without the list moving.
    doc.scroll(list(), list().scrollHeight());
    ASSERT_FALSE(fake.http.pending.empty());
    EXPECT_EQ(fake.http.pending.front()->request.url, apiBaseUrl() + "/channels/dm/messages?after=m550&limit=100");
    const double scrolled = list().scrollTop();
    json next = json::array();
    for (int i = 551; i <= 650; ++i)
        next.push_back(messageJson("m" + std::to_string(i), "dm", boris, "сообщение " + std::to_string(i)));
    fake.http.respondNext(200, next.dump());
    doc.paint();
    EXPECT_EQ(list().scrollTop(), scrolled);
    EXPECT_FALSE(atEnd());

    // The way back to the latest messages.
    doc.click(latest);
    EXPECT_EQ(fake.http.pending.front()->request.url, apiBaseUrl() + "/channels/dm/messages");
    fake.http.respondNext(200, history(100).dump());
    doc.endTask();
    EXPECT_TRUE(atEnd());
    EXPECT_FALSE(doc.findByRole("button", "К последним сообщениям"));
}

}
}
