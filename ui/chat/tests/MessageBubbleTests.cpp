/*
 * Draws one message row at a time on a test page and inspects the nodes it is made of. The row
 * reads its message from the field `shown`: draw() sets the field and shows the page anew, while
 * setting the field alone changes the row already there, which is how the test of confirmation and
 * retry follows one bubble through its states. The fixture fixes the time zone for the length of
 * each test, so the expected clock times do not depend on the machine.
 */
#include "chat/MessageBubble.h"
#include "chat/MessageTime.h"
#include "chat/tests/ChatFixture.h"
#include "dom/TestPage.h"

#include <cstdlib>
#include <ctime>

namespace tovik {
namespace {

using dom::MemoryDocument;
using dom::Node;

// Times are read in Moscow time (UTC+3, no daylight saving) whatever the machine's zone.
class MessageBubbleTest : public ::testing::Test {
protected:
    MessageBubbleTest()
    {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may not survive a change of the environment.
        const char* zone = std::getenv("TZ");
        if (zone)
            m_savedZone = zone;
        // POSIX writes the offset as what is added to local time to get UTC, so "MSK-3" is three
        // hours ahead of UTC, not behind.
        setenv("TZ", "MSK-3", 1);
        // Makes the C library take up the new TZ now; localtime_r, for one, is not required to
        // reread it by itself.
        tzset();
    }
    ~MessageBubbleTest() override
    {
        // An empty m_savedZone means TZ was not set at all, and it is then removed again, since a
        // TZ set to an empty value is not the same as none.
        if (m_savedZone)
            setenv("TZ", m_savedZone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // The author "u1" is Анна and any other id is Борис. The creation time of 06:05 UTC is why
    // tests expect "09:05".
    static ChatMessage message(const std::string& authorId, const std::string& content)
    {
        ChatMessage m;
        m.id = "m1";
        m.channelId = "c1";
        m.authorId = authorId;
        m.author = PublicUser { authorId, "user", authorId == "u1" ? "Анна" : "Борис", std::nullopt, std::nullopt };
        m.content = content;
        m.createdAt = "2026-01-01T06:05:00.000Z";
        return m;
    }
    // The field is filled before the page is shown, so the first drawing already has the message.
    // Unless told otherwise the reader is u1, which makes Анна's messages the own ones.
    void draw(const ChatMessage& m, BubbleActions actions = {}, const std::string& ownUserId = "u1")
    {
        shown.set(m);
        page.show([&] { return messageRow(shown, ownUserId, actions); });
    }
    // The element children of a node, as their classes name them.
    static std::vector<std::string> childClasses(const Node& node)
    {
        std::vector<std::string> out;
        for (const Node& child : MemoryDocument::children(node)) {
            const auto& classes = dom::memoryNode(child).classes();
            // Takes the first class alone, so a state class such as "is-text" on the body does not
            // get into the comparison; a child without classes is named by its tag.
            out.push_back(classes.empty() ? MemoryDocument::tagName(child) : classes.front());
        }
        return out;
    }

    // Kept in the fixture so that a test can change the message after drawing and watch the same
    // row follow.
    Field<ChatMessage> shown;
    dom::TestPage page;

private:
    std::optional<std::string> m_savedZone;
};

TEST_F(MessageBubbleTest, TimesAreLocalTwentyFourHourClockWithTwoDigits)
{
    struct Case {
        const char* iso;
        const char* shown;
    };
    // 21:30:59.999 UTC is 00:30 the next day in Moscow, with the seconds dropped and not rounded
    // up. 12:00 at +03:00 is 09:00 UTC and so 12:00 again. The last two rows close in on the upper
    // limit: noon of 31 December 2037 still gives a time, 1 February 2038 gives none.
    const Case cases[] = {
        { "2026-01-01T06:05:00.000Z", "09:05" },
        { "2026-01-01T21:30:59.999Z", "00:30" },
        { "2026-01-01T12:00:00+03:00", "12:00" },
        { "2026-01-01T10:07:00Z", "13:07" },
        { "not a time", "" },
        // Absurd years from a service: nothing rather than a clock time wrapped round.
        { "9999-12-31T23:59:59.000Z", "" },
        { "0000-01-01T00:00:00.000Z", "" },
        { "2038-02-01T00:00:00.000Z", "" },
        { "2037-12-31T12:00:00.000Z", "15:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(clockTime(c.iso), c.shown) << c.iso;
}

TEST_F(MessageBubbleTest, OwnTextGoesRightAndOthersLeftAfterTheirBadge)
{
    draw(message("u2", "привет"));
    Node row = page.document.getByClass("message");
    EXPECT_FALSE(MemoryDocument::hasClass(row, "is-own"));
    // The order of the children puts the badge before the body; an own row, below, has the body
    // alone.
    EXPECT_EQ(childClasses(row), (std::vector<std::string> { "avatar", "message-body" }));
    EXPECT_EQ(MemoryDocument::textOf(page.document.getByClass("message-time")), "09:05");

    ChatMessage own = message("u1", "хай");
    // The edit was at 07:00 UTC, 10:00 in Moscow, yet the label must keep the 09:05 of creation
    // and just add the mark.
    own.editedAt = "2026-01-01T07:00:00.000Z";
    draw(own);
    row = page.document.getByClass("message");
    EXPECT_TRUE(MemoryDocument::hasClass(row, "is-own"));
    EXPECT_EQ(childClasses(row), std::vector<std::string> { "message-body" });
    EXPECT_TRUE(MemoryDocument::hasClass(page.document.getByClass("message-body"), "is-text"));
    EXPECT_EQ(MemoryDocument::textOf(page.document.getByClass("message-time")), "(изменено) 09:05");

    // Nobody signed in: nothing is own.
    draw(own, {}, "");
    EXPECT_FALSE(MemoryDocument::hasClass(page.document.getByClass("message"), "is-own"));
}

TEST_F(MessageBubbleTest, MessageTextIsTextWithItsLineBreaksAndSpaces)
{
    // Each text would come out different if it were parsed as markup: the first would read "x",
    // the last "& <", and runs of spaces must not collapse either.
    const std::string texts[] = {
        "<b>x</b>",
        "<img src=x onerror=alert(1)>",
        "две  строки\n  и   пробелы",
        "&amp; &lt;",
    };
    for (const std::string& text : texts) {
        draw(message("u2", text));
        Node node = page.document.getByClass("message-text");
        EXPECT_EQ(MemoryDocument::textOf(node), text);
        // A single child of kind Text shows that neither a tag in the message nor a line break
        // became an element of its own.
        ASSERT_EQ(MemoryDocument::children(node).size(), 1u);
        EXPECT_EQ(dom::memoryNode(MemoryDocument::children(node)[0]).kind(), dom::MemoryNode::Kind::Text);
    }
}

TEST_F(MessageBubbleTest, StickersHaveNoBubbleAndTheTimeOnTheOuterSide)
{
    ChatMessage theirs = message("u2", "");
    theirs.stickerId = "privet";
    draw(theirs);
    Node body = page.document.getByClass("message-body");
    EXPECT_TRUE(MemoryDocument::hasClass(body, "is-sticker"));
    EXPECT_FALSE(MemoryDocument::hasClass(body, "is-text"));
    Node picture = page.document.getByClass("sticker-image");
    EXPECT_EQ(MemoryDocument::attribute(picture, "src"), "/stickers/privet.png");
    // An empty alt marks the picture as decoration for screen readers.
    EXPECT_EQ(MemoryDocument::attribute(picture, "alt"), "");
    EXPECT_EQ(MemoryDocument::attribute(picture, "draggable"), "false");
    // The time's side comes from the order of the children: before the picture for another's
    // sticker, after it for an own one.
    EXPECT_EQ(childClasses(page.document.getByClass("message-sticker")), (std::vector<std::string> { "message-time", "sticker-image" }));

    ChatMessage own = message("u1", "");
    own.stickerId = "poka";
    // A sticker has no bubble, but a failed one must still show the failure and its notice.
    own.state = MessageState::Failed;
    own.clientTempId = "t1";
    draw(own);
    EXPECT_EQ(childClasses(page.document.getByClass("message-sticker")), (std::vector<std::string> { "sticker-image", "message-time" }));
    body = page.document.getByClass("message-body");
    EXPECT_TRUE(MemoryDocument::hasClass(body, "is-failed"));
    EXPECT_TRUE(page.document.findByText("Не отправлено"));

    // An id this program has no picture for draws an empty frame, never an image to load.
    ChatMessage unknown = message("u2", "");
    // Put between "/stickers/" and ".png" this id would name a path outside that folder, so an id
    // has to be a known one before an image is made from it.
    unknown.stickerId = "../../api/secret";
    draw(unknown);
    EXPECT_EQ(page.document.allByRole("img").size(), 1u);
    EXPECT_FALSE(page.document.findByClass("sticker-image"));
    EXPECT_TRUE(page.document.findByClass("sticker-missing"));
}

TEST_F(MessageBubbleTest, SendingFadesAndFailureOffersItsActionsOnlyThroughTheClientTempId)
{
    ChatMessage m = message("u1", "текст");
    m.state = MessageState::Sending;
    draw(m);
    EXPECT_TRUE(MemoryDocument::hasClass(page.document.getByClass("message-body"), "is-sending"));
    EXPECT_FALSE(page.document.findByText("Не отправлено"));

    std::vector<std::string> calls;
    // The first callback is for retry and the second for discard; both are handed the clientTempId
    // "t1", not the message id "m1".
    BubbleActions actions { [&](const std::string& id) { calls.push_back("retry " + id); },
        [&](const std::string& id) { calls.push_back("discard " + id); }, {} };
    m.state = MessageState::Failed;
    m.clientTempId = "t1";
    draw(m, actions);
    page.document.click(page.document.getByText("Повторить"));
    page.document.click(page.document.getByText("Удалить"));
    EXPECT_EQ(calls, (std::vector<std::string> { "retry t1", "discard t1" }));

    // Without a clientTempId the buttons are still drawn and can be clicked, but have nothing to
    // name the message by, so the count stays at the two earlier calls.
    m.clientTempId.reset();
    draw(m, actions);
    page.document.click(page.document.getByText("Повторить"));
    page.document.click(page.document.getByText("Удалить"));
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(MessageBubbleTest, ConfirmationFailureAndRetryChangeTheSameBubble)
{
    ChatMessage m = message("u1", "текст");
    m.id = "temp:t1";
    m.clientTempId = "t1";
    m.state = MessageState::Sending;
    draw(m);
    // The body and the text node are remembered here to be compared after every step: replacing
    // either would break the check even if the new one looked the same.
    Node body = page.document.getByClass("message-body");
    Node text = MemoryDocument::children(page.document.getByClass("message-text"))[0];

    // The service's copy: its own id and time, no state.
    ChatMessage stored = m;
    stored.id = "s1";
    stored.createdAt = "2026-01-01T06:06:00.000Z";
    stored.state.reset();
    struct Step {
        ChatMessage value;
        bool sending;
        bool failed;
        const char* time;
    };
    ChatMessage failed = m;
    failed.state = MessageState::Failed;
    // The steps also go back from confirmed to sending, and fail twice. The id switches between
    // "temp:t1" and "s1" on the way while the clientTempId stays "t1", so a changed id alone must
    // not rebuild the bubble.
    const Step steps[] = {
        { stored, false, false, "09:06" },
        { m, true, false, "09:05" },
        { failed, false, true, "09:05" },
        { m, true, false, "09:05" },
        { failed, false, true, "09:05" },
        { stored, false, false, "09:06" },
    };
    for (const Step& step : steps) {
        shown.set(step.value);
        EXPECT_EQ(page.document.getByClass("message-body"), body);
        EXPECT_EQ(MemoryDocument::children(page.document.getByClass("message-text"))[0], text);
        EXPECT_EQ(MemoryDocument::hasClass(body, "is-sending"), step.sending);
        EXPECT_EQ(MemoryDocument::hasClass(body, "is-failed"), step.failed);
        // allByText is used because it can return nothing: the notice must be there exactly once
        // when failed and be gone again after a retry.
        EXPECT_EQ(page.document.allByText("Не отправлено").size(), step.failed ? 1u : 0u);
        EXPECT_EQ(page.document.allByText("Повторить").size(), step.failed ? 1u : 0u);
        EXPECT_EQ(MemoryDocument::textOf(page.document.getByClass("message-time")), step.time);
    }

    // Another text is another bubble.
    stored.content = "другой";
    shown.set(stored);
    // Exactly one body: the old bubble has to leave when the new one comes.
    ASSERT_EQ(page.document.allByClass("message-body").size(), 1u);
    EXPECT_NE(page.document.getByClass("message-body"), body);
    EXPECT_EQ(MemoryDocument::textOf(page.document.getByClass("message-text")), "другой");
}

}
}
