// What a screen reader finds in the conversation: the list of messages, each named by author, time
// and text, and the live region that reads out arrivals.
#include "chat/MessageTime.h"
#include "chat/SpokenMessage.h"
#include "chat/tests/ViewFixture.h"

#include <gtest/gtest.h>

using namespace tovik;

namespace {

// Adds to the drawn conversation a way to read its live region and the time text expected in
// labels.
class SpokenConversationTest : public ViewFixture {
protected:
    // What the live region holds, oldest first.
    std::vector<std::string> announced() const
    {
        // The region is found by its role and accessible name, as assistive technology would find
        // it, so renaming it in the view breaks these tests.
        std::vector<std::string> lines;
        for (const Node& line : MemoryDocument::children(doc.getByRole("log", "Новые сообщения")))
            lines.push_back(MemoryDocument::textOf(line));
        return lines;
    }
    // Goes through clockTime as the expected labels do elsewhere, so no test spells out a
    // formatted hour.
    static std::string at() { return clockTime("2026-01-01T09:05:00.000Z"); }
};

}

TEST(SpokenMessage, SaysAuthorTimeAndWhatTheMessageSays)
{
    const std::string time = clockTime("2026-01-01T09:05:00.000Z");
    // Builds a stored message from Борис; with no state, no edit time and, unless given, no
    // sticker, each variant below differs from it in one respect.
    auto make = [](const std::string& content, std::optional<std::string> sticker = std::nullopt) {
        ChatMessage m;
        m.id = "m1";
        m.authorId = "u2";
        m.author = PublicUser { "u2", "boris", "Борис", std::nullopt, std::nullopt };
        m.content = content;
        m.stickerId = std::move(sticker);
        m.createdAt = "2026-01-01T09:05:00.000Z";
        return m;
    };
    ChatMessage edited = make("привет");
    edited.editedAt = "2026-01-01T09:06:00.000Z";
    ChatMessage waiting = make("привет");
    waiting.state = MessageState::Waiting;
    ChatMessage failed = make("привет");
    failed.state = MessageState::Failed;
    struct Case {
        ChatMessage message;
        std::string listed;
        std::string arrival;
    };
    // The list entry carries the time, the edit mark before the text and the delivery state after
    // it, while the arrival keeps just author and content. A sticker id the catalogue does not
    // know is still spoken, as the bare word for a sticker.
    const Case cases[] = {
        { make("привет"), "Борис, " + time + ": привет", "Борис: привет" },
        { make("", "privet"), "Борис, " + time + ": стикер «Привет!»", "Борис: стикер «Привет!»" },
        { make("", "from-a-later-build"), "Борис, " + time + ": стикер", "Борис: стикер" },
        { edited, "Борис, " + time + ", изменено: привет", "Борис: привет" },
        { waiting, "Борис, " + time + ": привет. Ожидает отправки", "Борис: привет" },
        { failed, "Борис, " + time + ": привет. Не отправлено", "Борис: привет" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spokenListEntry(c.message), c.listed);
        EXPECT_EQ(spokenArrival(c.message), c.arrival);
    }
}

TEST_F(SpokenConversationTest, TheMessagesAreAListWhoseItemsFollowTheirMessage)
{
    openWithBoris(json::array({ messageJson("m1", "dm", boris, "привет") }));
    EXPECT_TRUE(doc.getByRole("group", "Сообщения"));
    ASSERT_TRUE(doc.getByRole("list"));
    ASSERT_EQ(doc.allByRole("listitem").size(), 1u);
    EXPECT_TRUE(doc.getByRole("listitem", "Борис, " + at() + ": привет"));

    // The item of a send follows it: refused, it says so.
    doc.type(field(), "ответ");
    pressKey(field(), "Enter");
    acknowledge({ { "error", "RATE_LIMITED" } });
    // Fetched after the refusal, so the last item is the failed send, following m1.
    const std::vector<Node> items = doc.allByRole("listitem");
    ASSERT_EQ(items.size(), 2u);
    const std::string label = MemoryDocument::attribute(items.back(), "aria-label").value_or("");
    // The time of one's own send is not fixed by the test, so the label is checked around it:
    // rfind from position 0 matches only at the start, and the find below covers the text and the
    // state.
    EXPECT_EQ(label.rfind("Анна, ", 0), 0u) << label;
    EXPECT_NE(label.find(": ответ. Не отправлено"), std::string::npos) << label;
}

TEST_F(SpokenConversationTest, ReadsOutEachArrivalOfOthersOnceAndNeitherHistoryNorOwnSends)
{
    openWithBoris(json::array({ messageJson("m1", "dm", boris, "из истории") }));
    EXPECT_TRUE(announced().empty()) << "the history as it loads is not news";

    store.applyIncoming(message("m2", "dm", boris, "привет"));
    // The same id a second time must not add a second line.
    store.applyIncoming(message("m2", "dm", boris, "привет"));
    EXPECT_EQ(announced(), std::vector<std::string> { "Борис: привет" });

    store.send("ответ", anna);
    acknowledge({ { "message", storedFromLastSend("m3", anna) } });
    // Runs the timers that are due, so that a line put off by a timer would be counted as well.
    fake.timers.runDue();
    EXPECT_EQ(announced().size(), 1u) << "one's own send, sending or stored, is not read out";

    // Another channel's history is not news either; what arrives after it is.
    openAndLoad("c2", json::array({ messageJson("m4", "c2", boris, "старое") }));
    // The one line is still the earlier arrival in dm: switching channels adds nothing for m4.
    EXPECT_EQ(announced().size(), 1u);
    for (int n = 5; n <= 10; ++n)
        store.applyIncoming(message("m" + std::to_string(n), "c2", boris, "новое " + std::to_string(n)));
    const std::vector<std::string> lines = announced();
    // Six arrivals, 5 to 10, join the line already there, making seven; the oldest two, that line
    // and the fifth, give way.
    ASSERT_EQ(lines.size(), 5u) << "only the last few stay in the region";
    EXPECT_EQ(lines.front(), "Борис: новое 6");
    EXPECT_EQ(lines.back(), "Борис: новое 10");
}
