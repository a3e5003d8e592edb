#include "chat/NewMessages.h"
#include "chat/tests/ViewFixture.h"

namespace tovik {
namespace {

TEST(FirstUnreadMessage, IsTheFirstOfOthersAfterTheLastReadOrCountedBackFromTheEnd)
{
    auto listed = [](std::vector<std::pair<std::string, std::string>> idsAndAuthors) {
        std::vector<ChatMessage> out;
        for (auto& [id, author] : idsAndAuthors) {
            ChatMessage m;
            m.id = id;
            m.authorId = author;
            out.push_back(m);
        }
        return out;
    };
    const auto messages = listed({ { "a", "u2" }, { "b", "u1" }, { "c", "u1" }, { "d", "u2" }, { "e", "u1" }, { "f", "u2" } });
    struct Case {
        std::optional<std::string> lastRead;
        int unread;
        std::optional<std::string> first;
    };
    const Case cases[] = {
        { std::string("a"), 2, std::string("d") },  // one's own messages after the position are skipped
        { std::string("f"), 1, std::nullopt },      // nothing of others after the position
        { std::string("gone"), 2, std::string("d") }, // the position is not listed: counted back
        { std::nullopt, 1, std::string("f") },
        { std::nullopt, 9, std::string("a") },       // more unread than listed: the first of others
        { std::string("a"), 0, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstUnreadMessage(messages, "u1", c.lastRead, c.unread), c.first) << c.lastRead.value_or("-") << " " << c.unread;

    // A message still being sent is nobody's new message.
    auto sending = listed({ { "a", "u2" }, { "temp:x", "u2" } });
    sending[1].state = MessageState::Sending;
    EXPECT_EQ(firstUnreadMessage(sending, "u1", std::nullopt, 1), "a");
}

// The list 400 px tall, each bubble 40 px: ten rows a screen. Борис wrote the odd messages.
class NewMessagesTest : public ViewFixture {
protected:
    NewMessagesTest()
    {
        doc.setLayout([](const dom::MemoryNode& node) -> std::optional<double> {
            if (node.hasClass("message-list"))
                return 400;
            if (node.hasClass("message-body"))
                return 40;
            return std::nullopt;
        });
    }

    // Opens the conversation with Борис as the service last counted it for Анна.
    void openUnread(int count, const std::string& lastRead, int unread)
    {
        this->unread.seed({ { "dm", lastRead, unread } });
        openWithBoris(history(count));
    }

    Node list() const { return doc.getByClass("message-list"); }
    // The text of the message whose row carries the divider.
    std::string markedMessage() const
    {
        Node row = MemoryDocument::parentOf(doc.getByClass("new-messages-divider"));
        EXPECT_TRUE(MemoryDocument::hasClass(row, "message-row"));
        return MemoryDocument::textOf(dom::memoryNode(row).handle());
    }
    double dividerOnScreen() const { return doc.getByClass("new-messages-divider").offsetTop() - list().scrollTop(); }
    bool atEnd() const { return list().scrollTop() == list().scrollHeight() - list().clientHeight(); }
    std::vector<std::string> positionsSent() const
    {
        std::vector<std::string> out;
        for (const HttpRequest& request : fake.http.sent) {
            if (request.url == apiBaseUrl() + "/channels/dm/read")
                out.push_back(json::parse(request.body.value_or("{}")).value("messageId", ""));
        }
        return out;
    }
};

TEST_F(NewMessagesTest, AFewNewMessagesOpenAtTheEndBelowTheDividerAndAreReadAtOnce)
{
    openUnread(10, "m6", 2);
    EXPECT_NE(markedMessage().find("сообщение 7"), std::string::npos);
    EXPECT_EQ(doc.allByText("Новые сообщения").size(), 1u);
    EXPECT_TRUE(atEnd());
    EXPECT_EQ(positionsSent(), std::vector<std::string> { "m10" });
    EXPECT_TRUE(unread.counts.peek().empty());
    EXPECT_EQ(unread.reading.peek(), "dm");
    EXPECT_FALSE(doc.findByText("Перейти к новым"));

    // The line stays for this opening while more arrives and is read; a new opening has none.
    store.applyIncoming(message("m11", "dm", boris, "ещё"));
    doc.paint();
    EXPECT_EQ(positionsSent(), (std::vector<std::string> { "m10", "m11" }));
    EXPECT_TRUE(doc.findByClass("new-messages-divider"));
    store.applyIncoming(message("m12", "dm", anna, "моё"));
    doc.paint();
    EXPECT_EQ(positionsSent().size(), 2u) << "one's own message tells the service nothing";
    openAndLoad("dm", history(11));
    doc.paint();
    EXPECT_FALSE(doc.findByClass("new-messages-divider"));
}

TEST_F(NewMessagesTest, NewMessagesThatDoNotFitOpenAtTheDividerAndCountAsReadOnlyOnceTheEndIsReached)
{
    openUnread(100, "m70", 15);
    EXPECT_NE(markedMessage().find("сообщение 71"), std::string::npos);
    EXPECT_EQ(dividerOnScreen(), 16);
    EXPECT_FALSE(atEnd());
    EXPECT_TRUE(positionsSent().empty());
    EXPECT_EQ(unread.counts.peek().at("dm"), 15);
    EXPECT_FALSE(unread.reading.peek());

    // Read down to the end: the conversation is read, and the line is above the screen.
    doc.scroll(list(), list().scrollHeight());
    EXPECT_EQ(positionsSent(), std::vector<std::string> { "m100" });
    EXPECT_TRUE(unread.counts.peek().empty());
    Node jump = doc.getByText("Перейти к новым");
    doc.click(jump);
    EXPECT_EQ(dividerOnScreen(), 16);
    EXPECT_FALSE(doc.findByText("Перейти к новым"));
    doc.scroll(list(), list().scrollTop() + 200);
    EXPECT_TRUE(doc.findByText("Перейти к новым"));
}

TEST_F(NewMessagesTest, ADividerFarBackIsDrawnThoughItIsBeforeTheUsualTail)
{
    openUnread(200, "m100", 50);
    EXPECT_NE(markedMessage().find("сообщение 101"), std::string::npos);
    EXPECT_EQ(dividerOnScreen(), 16);
}

TEST_F(NewMessagesTest, WhatWasReadAboveTheDividerComesWithTheFrameAndTheDividerStaysPut)
{
    // The task that brings the history builds the rows from one read message above the divider
    // down; the screen of older rows above them is built with the frame, not in that task too.
    this->unread.seed({ { "dm", "m50", 25 } });
    openWithBoris();
    openAndLoad("dm", history(100));
    doc.endTask();
    EXPECT_EQ(doc.allByClass("message-row").size(), 51u);
    EXPECT_EQ(dividerOnScreen(), 16);
    doc.paint();
    EXPECT_EQ(doc.allByClass("message-row").size(), 100u);
    EXPECT_NE(markedMessage().find("сообщение 51"), std::string::npos);
    EXPECT_EQ(dividerOnScreen(), 16);
}

TEST_F(NewMessagesTest, AConversationOpenedInTheBackgroundStaysUnreadUntilTheWindowIsFocused)
{
    dom::windowFocus().set(false);
    openUnread(10, "m8", 1);
    EXPECT_TRUE(positionsSent().empty());
    EXPECT_EQ(unread.counts.peek().at("dm"), 1);
    dom::windowFocus().set(true);
    EXPECT_EQ(positionsSent(), std::vector<std::string> { "m10" });
    EXPECT_TRUE(unread.counts.peek().empty());
}

TEST_F(NewMessagesTest, MessagesThatArriveWhileTheWindowIsAwayGetTheDividerAndWaitForTheFocus)
{
    openUnread(10, "m10", 0);
    EXPECT_FALSE(doc.findByClass("new-messages-divider"));
    dom::windowFocus().set(false);
    for (const char* id : { "m11", "m12" }) {
        Message m = message(id, "dm", boris, id);
        unread.applyNew(m, "u1");
        store.applyIncoming(m);
        doc.paint();
    }
    EXPECT_NE(markedMessage().find("m11"), std::string::npos);
    EXPECT_EQ(unread.counts.peek().at("dm"), 2);
    EXPECT_TRUE(positionsSent().empty());
    dom::windowFocus().set(true);
    EXPECT_EQ(positionsSent(), std::vector<std::string> { "m12" });
    EXPECT_TRUE(unread.counts.peek().empty());
}

}
}
