/*
 * Drives the in-conversation search through the fake document and the fake HTTP queue: a key press
 * opens the field, typing leads to a search request, and choosing a result leads to a read of
 * messages around it. The test answers each request itself, in the order they were made.
 */
#include "chat/ConversationSearch.h"
#include "chat/tests/ViewFixture.h"

#include "search/MessageSearch.h"

namespace tovik {
namespace {

// Ctrl+F in a conversation: its own messages only, and a result opens there, at that message.
class ConversationSearchTest : public ViewFixture {
protected:
    // The search is reached through a free function rather than a fixture member, so what one test
    // left in it is cleared here.
    ~ConversationSearchTest() override { searchInConversation().clear(); }

    // Returns the event after dispatch, so that the caller can check whether a handler prevented
    // its default.
    dom::Event pressCtrlF()
    {
        dom::Event event;
        event.type = "keydown";
        event.key = "f";
        event.ctrlKey = true;
        doc.dispatch(doc.body(), event);
        return event;
    }
};

TEST_F(ConversationSearchTest, CtrlFSearchesTheOpenConversationAndOpensAResultAtItsMessage)
{
    openWithBoris(json::array({ messageJson("m1", "dm", boris, "привет") }));
    EXPECT_TRUE(pressCtrlF().defaultPrevented) << "the program's search, not the page's";
    Node field = doc.getByRole("combobox", "Поиск в беседе");
    EXPECT_TRUE(doc.isFocused(field));
    doc.type(field, "адрес");
    // The request goes out once typing has paused for searchPauseMs.
    fake.timers.advance(searchPauseMs);
    ASSERT_FALSE(fake.http.pending.empty());
    EXPECT_EQ(fake.http.pending.front()->request.url,
        apiBaseUrl() + "/search/messages?q=%D0%B0%D0%B4%D1%80%D0%B5%D1%81&channelId=dm");
    // The match counts characters, not UTF-8 bytes: "адрес" starts at 4 in "мой адрес" and is 5
    // long.
    json result = {
        { "message", messageJson("m7", "dm", boris, "мой адрес") },
        { "channel", { { "id", "dm" }, { "name", "text" }, { "type", "TEXT" } } },
        { "space", { { "id", "s1" }, { "name", "" }, { "isDm", true } } },
        { "snippet", { { "text", "мой адрес" }, { "matches", json::array({ { { "start", 4 }, { "length", 5 } } }) } } },
    };
    fake.http.respondNext(200, json::array({ result }).dump());
    EXPECT_TRUE(doc.findByRole("option"));
    EXPECT_EQ(doc.allByClass("search-heading").size(), 1u) << "no conversations in a conversation's search";

    doc.pressKey(field, "Enter");
    EXPECT_FALSE(doc.findByRole("combobox"));
    ASSERT_FALSE(fake.http.pending.empty());
    // The loaded history holds m1 alone, so the view reads a page around m7.
    EXPECT_EQ(fake.http.pending.front()->request.url, apiBaseUrl() + "/channels/dm/messages?around=m7&limit=100");

    // The header's magnifier opens it too, and another conversation closes it.
    fake.http.respondNext(200, json::array({ messageJson("m7", "dm", boris, "мой адрес") }).dump());
    doc.click(doc.getByTitle("Поиск в беседе (Ctrl+F)"));
    EXPECT_TRUE(doc.findByRole("combobox"));
    openAndLoad("other");
    EXPECT_FALSE(doc.findByRole("combobox"));
}

}
}
