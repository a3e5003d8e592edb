/*
 * Tests how unread counts, the window title and system notifications follow messages, calls and
 * reads. Each test signs in with chosen counts, feeds event frames through deliver as the service
 * would send them, and then checks the in-memory document or the calls recorded by the fake host.
 * The stores are shared by the whole test program, so the fixture's destructor has to reset what a
 * test changed.
 */
#include "chat/ChannelStore.h"
#include "dom/WindowFocus.h"
#include "notifications/DesktopNotifier.h"
#include "shell/tests/SignedInShell.h"
#include "social/SocialStore.h"
#include "unread/UnreadStore.h"
#include "voice/CallStore.h"

namespace tovik {
namespace {

using dom::MemoryDocument;
using dom::Node;
using json = nlohmann::json;
using testing::answerTo;

// The tests treat Анна as the signed-in user, so a message written by her counts as one's own;
// Борис is the other side.
const char* const anna = R"({"id":"u1","username":"anna","displayName":"Анна","avatarUrl":null,"statusText":null})";
const char* const boris = R"({"id":"u2","username":"boris","displayName":"Борис","avatarUrl":null,"statusText":null})";

// Анна's direct conversation with Борис and the group space "Клуб", as the service counted them.
std::string spaces(int direct, int group)
{
    // The ids here are the ones the tests use later: dm for the direct conversation, general and
    // voice for the group's channels. Only dm and general take a count; voice stays at 0.
    return std::string(R"([{"id":"s-dm","name":"","isDm":true,"members":[)") + anna + "," + boris
        + R"(],"channels":[{"id":"dm","name":"dm","type":"TEXT","unreadCount":)" + std::to_string(direct)
        + R"(,"lastReadMessageId":null}]},{"id":"s-club","name":"Клуб","isDm":false,"members":[)" + anna + "," + boris
        + R"(],"channels":[{"id":"general","name":"общий","type":"TEXT","unreadCount":)" + std::to_string(group)
        + R"(,"lastReadMessageId":null},{"id":"voice","name":"Голосовой","type":"VOICE","unreadCount":0,"lastReadMessageId":null}]}])";
}

std::string messageFrame(const std::string& id, const std::string& channel, const char* author, const std::string& text)
{
    // The author is given twice, as an id and as a whole record, both taken from the same JSON so
    // that they cannot disagree.
    json m = { { "id", id }, { "channelId", channel }, { "authorId", json::parse(author)["id"] }, { "author", json::parse(author) },
        { "content", text }, { "stickerId", nullptr }, { "createdAt", "2026-01-01T09:00:00.000Z" }, { "editedAt", nullptr } };
    // A frame is the prefix 42 followed by an array of the event's name and its payload, the same
    // form as the frames written out by hand below.
    return "42" + json::array({ "message:new", m }).dump();
}

// Holds the steps and lookups the tests share. The rows are looked up again on each call, so a
// check after a delivered frame sees the current document and not an old node.
class AttentionTest : public testing::SignedInShell {
protected:
    ~AttentionTest() override
    {
        // The shell goes first, so that its views are gone before the stores they read are
        // cleared.
        shell.reset();
        // The stores live for the whole test program: leave them as a fresh process has them.
        socialStore().clear();
        channelStore().clear();
        unreadStore().clear();
        callStore().endPeriod();
        // Undoes what the tests set: the host counts as absent and the window as focused again,
        // which is what the next test starts from.
        fake.hostBridge.isPresent = false;
        desktopNotifier().clear();
        dom::windowFocus().set(true);
    }

    void signInWith(int direct, int group)
    {
        signIn();
        // A failed ASSERT leaves only this helper, not the test that called it, so the later
        // checks of that test still run and may fail as well.
        ASSERT_TRUE(answerTo(fake.http, "/friends", 200, std::string("[") + boris + "]"));
        ASSERT_TRUE(answerTo(fake.http, "/friends/requests", 200, R"({"incoming":[],"outgoing":[]})"));
        ASSERT_TRUE(answerTo(fake.http, "/spaces", 200, spaces(direct, group)));
    }
    // The text sits two levels below the friend's row but only one below the channel's, so a
    // change in the nesting of either row breaks these lookups.
    Node friendRow() const { return MemoryDocument::parentOf(MemoryDocument::parentOf(doc.getByText("Борис"))); }
    Node channelRow() const { return MemoryDocument::parentOf(doc.getByText("общий")); }
    static std::string pill(const Node& row)
    {
        // Looks at direct children only. A row without a pill gives an empty string, which the
        // tests take as nothing unread.
        for (const Node& child : MemoryDocument::children(row)) {
            if (MemoryDocument::hasClass(child, "unread-pill"))
                return MemoryDocument::textOf(child);
        }
        return {};
    }
    void openWithBoris()
    {
        doc.click(friendRow());
        // Opening the conversation asks for its messages; the empty list completes that request
        // before the test goes on.
        ASSERT_TRUE(answerTo(fake.http, "/channels/dm/messages", 200, "[]"));
        doc.paint();
    }
    // The host calls of notifications so far: command and tag.
    std::vector<std::pair<std::string, std::string>> notificationCalls() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& call : fake.hostBridge.calls) {
            // Matches show, close and clear commands alike and skips other host calls. A command
            // without a tag is listed with an empty one.
            if (call->command.find("notification") != std::string::npos)
                out.emplace_back(call->command, call->arguments.value("tag", ""));
        }
        return out;
    }
    // The latest host call of whatever kind; there must be at least one, as back on an empty list
    // is undefined.
    const json& lastArguments() const { return fake.hostBridge.calls.back()->arguments; }
    void settleShow(const std::string& tag, const std::string& how)
    {
        // Plays the host's answer to a notification that is still up, with how as the way it
        // ended.
        for (auto it = fake.hostBridge.pending.begin(); it != fake.hostBridge.pending.end(); ++it) {
            if ((*it)->command == "show_notification" && (*it)->arguments["tag"] == tag) {
                auto call = *it;
                // Taken off the list before the reply is resolved, so code that the reply runs no
                // longer finds this call pending. The iterator is not used after the erase.
                fake.hostBridge.pending.erase(it);
                call->reply.resolve(json(how));
                return;
            }
        }
        ADD_FAILURE() << "no notification up for " << tag;
    }
};

TEST_F(AttentionTest, UnreadConversationsShowInTheSidebarTheRailAndTheTitleAndGoWhenReadElsewhere)
{
    signInWith(3, 150);
    EXPECT_TRUE(MemoryDocument::hasClass(friendRow(), "has-unread"));
    EXPECT_EQ(pill(friendRow()), "3");
    // The pill stops at 99+, so 150 is not shown in full.
    EXPECT_EQ(pill(channelRow()), "99+");
    // The title counts conversations, not messages: 3 and 150 unread make 2.
    EXPECT_EQ(doc.title(), "(2) Tovik");
    EXPECT_TRUE(doc.findByClass("rail-dot"));

    // Two messages arrive but the count goes from 3 to 4, since the second is Анна's own.
    deliver(messageFrame("m4", "dm", boris, "ещё"));
    deliver(messageFrame("m5", "dm", anna, "моё"));
    EXPECT_EQ(pill(friendRow()), "4") << "one's own message is not new";

    // Read on another computer.
    deliver(R"(42["read:updated",{"channelId":"dm","lastReadMessageId":"m4","unreadCount":0}])");
    EXPECT_FALSE(MemoryDocument::hasClass(friendRow(), "has-unread"));
    EXPECT_EQ(pill(friendRow()), "");
    // The group's 150 are still unread, so one conversation remains in the title.
    EXPECT_EQ(doc.title(), "(1) Tovik");
    EXPECT_FALSE(doc.findByClass("rail-dot")) << "only a direct conversation lights the rail";

    session->logout();
    answerTo(fake.http, "/auth/logout", 200, "{}");
    EXPECT_EQ(doc.title(), "Tovik");
}

TEST_F(AttentionTest, ANotificationTellsOfWhatTheUserIsNotLookingAtAndItsClickOpensTheConversation)
{
    signInWith(0, 0);
    // With the host present, notifications reach it as recorded calls that the checks below can
    // read.
    fake.hostBridge.isPresent = true;
    openWithBoris();

    deliver(messageFrame("g1", "general", boris, "всем привет"));
    // Compares the whole list, so it also proves that signing in and opening the conversation
    // raised nothing.
    EXPECT_EQ(notificationCalls(), (std::vector<std::pair<std::string, std::string>> { { "show_notification", "message:general" } }));
    EXPECT_EQ(lastArguments(), (json { { "tag", "message:general" }, { "title", "Борис" }, { "body", "всем привет" } }));
    deliver(messageFrame("d1", "dm", boris, "ты тут?"));
    EXPECT_EQ(notificationCalls().size(), 1u) << "the open conversation in a focused window";

    // The same open conversation is notified once the window loses focus: d1 was silent, d2 is
    // not.
    doc.setWindowFocus(false);
    deliver(messageFrame("d2", "dm", boris, "ау"));
    EXPECT_EQ(notificationCalls().back(), (std::pair<std::string, std::string> { "show_notification", "message:dm" }));

    // Stands for a click on the group's notification, which must move the user from the direct
    // conversation to that channel.
    settleShow("message:general", "activated");
    EXPECT_EQ(channelStore().channelId.peek(), "general");
    EXPECT_EQ(MemoryDocument::textOf(doc.getByClass("header-name")), "#канал");

    // Read in another program: its notification goes.
    deliver(R"(42["read:updated",{"channelId":"dm","lastReadMessageId":"d2","unreadCount":0}])");
    EXPECT_EQ(notificationCalls().back(), (std::pair<std::string, std::string> { "close_notification", "message:dm" }));

    preferences->setNotificationText(false);
    // d3 uses the tag message:dm again, as d2 did, so the clock is moved on by the notifier's
    // replacement interval first.
    fake.timers.advance(DesktopNotifier::replaceAfterMs);
    deliver(messageFrame("d3", "dm", boris, "секрет"));
    EXPECT_EQ(lastArguments()["body"], "Новое сообщение");

    session->logout();
    answerTo(fake.http, "/auth/logout", 200, "{}");
    // Signing out clears everything at once, so the call carries no tag.
    EXPECT_EQ(notificationCalls().back(), (std::pair<std::string, std::string> { "clear_notifications", "" }));
}

TEST_F(AttentionTest, ACallRingingWhileTheWindowIsAwayIsNotifiedUntilItEnds)
{
    signInWith(0, 0);
    fake.hostBridge.isPresent = true;
    const std::string call = R"(42["call:incoming",{"channelId":"voice","from":)" + std::string(boris) + "}]";
    // The first call comes while the window has focus and must reach the host with nothing; it is
    // cancelled so that the second one rings anew.
    deliver(call);
    EXPECT_TRUE(notificationCalls().empty()) << "the card shows in a focused window";
    deliver(R"(42["call:cancelled",{"channelId":"voice"}])");

    // The frame is the same as before, so the lost focus alone accounts for the notification.
    doc.setWindowFocus(false);
    deliver(call);
    EXPECT_EQ(notificationCalls(), (std::vector<std::pair<std::string, std::string>> { { "show_notification", "call:voice" } }));
    EXPECT_EQ(lastArguments()["body"], "Входящий звонок");
    deliver(R"(42["call:cancelled",{"channelId":"voice"}])");
    // The close carries the tag of the show, call: and the channel's id, so it takes down this
    // call's notification.
    EXPECT_EQ(notificationCalls().back(), (std::pair<std::string, std::string> { "close_notification", "call:voice" }));
}

}
}
