/*
 * Checks the notification commands from the page's call to the outcome it gets back. The fixture
 * sends calls through a real dispatcher to the commands, which show toasts on a recording
 * notifier; the tests then play the system by invoking the event callbacks taken from the
 * commands. A show call stays open after the toast is shown and settles only when the toast is
 * clicked, goes away, is replaced or fails. Closing and clearing settle the calls they affect,
 * while a page that goes leaves its calls open.
 */
#include "bridge/CommandDispatcher.h"
#include "notifications/NotificationCommands.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace tovik;
using namespace tovik::notifications;

namespace {

// A notifier that writes down what it is asked and answers as told.
class RecordingNotifier final : public ToastNotifier {
public:
    NotificationSetting setting() const override { return NotificationSetting::Enabled; }
    HResult show(const Toast& toast) override
    {
        // Recorded before the answer is given, so a toast that is refused counts as asked for. An
        // empty list therefore proves that the notifier was never asked to show one.
        shown.push_back(toast);
        return answer;
    }
    HResult remove(std::string_view tag, std::string_view group) override
    {
        removed.emplace_back(tag, group);
        // Removing sends no dismissed event, so a call that settles after a close was settled by
        // the commands themselves.
        return kSOk;
    }
    void clear() override { ++clears; }

    // What show returns; a test sets a failure code here to play a system that refuses.
    HResult answer = kSOk;
    std::vector<Toast> shown;
    std::vector<std::pair<std::string, std::string>> removed;
    int clears = 0;
};

// How a call settled. On success the text is JSON, which is why the expected words carry their own
// quotes; on failure it is a plain message.
struct Outcome {
    bool ok;
    std::string text;
    bool operator==(const Outcome&) const = default;
};

class NotificationCommandsTest : public ::testing::Test {
protected:
    NotificationCommandsTest()
    {
        commands.attach(notifier);
        commands.add(dispatcher);
        events = commands.events();
    }

    // Dispatches from the app's page; the outcome is filled in whenever the call settles.
    std::shared_ptr<std::optional<Outcome>> call(const std::string& command, const std::string& arguments)
    {
        // Shared with the responder, because a call may settle long after this function has
        // returned. An empty optional means that the call is still open.
        auto outcome = std::make_shared<std::optional<Outcome>>();
        // The key is the one the dispatcher was built with, and the window and origin are those
        // from which the notification commands are permitted.
        bridge::Call c{command, arguments, key.hex(), "main", "http://tovik.localhost"};
        dispatcher.dispatch(c, bridge::Responder([outcome](bool ok, std::string text) { *outcome = Outcome{ok, std::move(text)}; }));
        return outcome;
    }

    // The order of these members matters: the dispatcher is built from the key, and commands,
    // declared after the notifier, the dispatcher and the counter, is destroyed before them.
    bridge::CallKey key{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    bridge::CommandDispatcher dispatcher{key};
    RecordingNotifier notifier;
    int broughtToFront = 0;
    NotificationCommands commands{[this] { ++broughtToFront; }};
    ToastEvents events;
};

}

TEST_F(NotificationCommandsTest, AShownNotificationSettlesWhenItGoesAndAClickBringsTheWindowForward)
{
    auto first = call("show_notification", R"({"tag":"message:dm","title":"Борис","body":"привет"})");
    ASSERT_EQ(notifier.shown.size(), 1u);
    // Good only until the next toast is shown, since adding to the vector may move its elements.
    const Toast& toast = notifier.shown[0];
    EXPECT_EQ(std::tie(toast.tag, toast.group, toast.title, toast.body, toast.arguments),
        std::tie("message:dm", kToastGroup, "Борис", "привет", "message:dm"));
    EXPECT_FALSE(*first) << "open until the notification goes";

    // The same tag again takes the place of the first toast: the first call settles as replaced,
    // and the click that follows belongs to the second.
    auto second = call("show_notification", R"({"tag":"message:dm","title":"Борис","body":"ещё"})");
    EXPECT_EQ(*first, (Outcome{true, "\"replaced\""}));
    events.activated("message:dm", std::string(kToastGroup), "message:dm");
    EXPECT_EQ(*second, (Outcome{true, "\"activated\""}));
    EXPECT_EQ(broughtToFront, 1);

    // Another group's toast, or one no call waits for, changes nothing.
    auto third = call("show_notification", R"({"tag":"call:voice","title":"Борис","body":"Входящий звонок"})");
    events.activated("call:voice", "someone-else", "");
    events.dismissed("message:dm", std::string(kToastGroup), ToastDismissalReason::UserCanceled);
    EXPECT_FALSE(*third);
    EXPECT_EQ(broughtToFront, 1);
    // A timeout settles the call as dismissed too; the page is not told which reason it was.
    events.dismissed("call:voice", std::string(kToastGroup), ToastDismissalReason::TimedOut);
    EXPECT_EQ(*third, (Outcome{true, "\"dismissed\""}));
}

TEST_F(NotificationCommandsTest, ClosingAndClearingTakeNotificationsAwayAndSettleTheirCalls)
{
    auto dm = call("show_notification", R"({"tag":"message:dm","title":"Борис","body":"привет"})");
    auto club = call("show_notification", R"({"tag":"message:club","title":"Вера","body":"всем"})");
    EXPECT_EQ(*call("close_notification", R"({"tag":"message:dm"})"), (Outcome{true, "null"}));
    EXPECT_EQ(notifier.removed, (std::vector<std::pair<std::string, std::string>>{{"message:dm", std::string(kToastGroup)}}));
    EXPECT_EQ(*dm, (Outcome{true, "\"dismissed\""}));
    // Closing a tag that no call waits for succeeds as well, so the page need not know whether its
    // toast is still there.
    EXPECT_EQ(*call("close_notification", R"({"tag":"message:none"})"), (Outcome{true, "null"}));

    EXPECT_EQ(*call("clear_notifications", "{}"), (Outcome{true, "null"}));
    EXPECT_EQ(notifier.clears, 1);
    EXPECT_EQ(*club, (Outcome{true, "\"dismissed\""}));

    // The page goes: what it showed goes, and its calls never settle.
    auto left = call("show_notification", R"({"tag":"message:dm","title":"Борис","body":"привет"})");
    commands.pageGone();
    EXPECT_EQ(notifier.clears, 2);
    // A late click on a toast of the page that has gone must neither settle the call nor bring the
    // window forward.
    events.activated("message:dm", std::string(kToastGroup), "message:dm");
    EXPECT_FALSE(*left);
    EXPECT_EQ(broughtToFront, 0);
}

TEST_F(NotificationCommandsTest, ArgumentsThatCannotBeShownAreRefusedWithoutAskingTheSystem)
{
    // Each is one character over its limit, 64 for a tag and 256 for a title.
    const std::string longTag(65, 'x');
    const std::string longTitle(257, 'x');
    struct Case {
        std::string command;
        std::string arguments;
        // Part of the message, searched for in the whole text.
        std::string refusal;
    };
    const Case cases[] = {
        {"show_notification", R"({"title":"Борис","body":"привет"})", "command show_notification missing required key tag"},
        {"show_notification", R"({"tag":"","title":"Борис","body":"привет"})", "tag is not 1 to 64 characters"},
        {"show_notification", R"({"tag":")" + longTag + R"(","title":"Борис","body":"привет"})", "tag is longer than 64 characters"},
        {"show_notification", R"({"tag":"m","title":")" + longTitle + R"(","body":"привет"})", "title is longer than 256 characters"},
        {"show_notification", R"({"tag":"m","title":"Борис","body":7})", "body"},
        {"close_notification", "{}", "command close_notification missing required key tag"},
    };
    for (const Case& c : cases) {
        auto outcome = call(c.command, c.arguments);
        // A refusal settles the call before dispatch returns. Stopping here also keeps the lines
        // below from reading an empty optional.
        ASSERT_TRUE(*outcome) << c.arguments;
        EXPECT_FALSE((*outcome)->ok) << c.arguments;
        EXPECT_NE((*outcome)->text.find(c.refusal), std::string::npos) << "[" << (*outcome)->text << "]";
    }
    EXPECT_TRUE(notifier.shown.empty());
    // 64 characters of Cyrillic are 128 bytes and still a tag.
    std::string cyrillic;
    for (int i = 0; i < 64; ++i)
        cyrillic += "ж";
    // The empty body is accepted, unlike an empty tag.
    call("show_notification", R"({"tag":")" + cyrillic + R"(","title":"Борис","body":""})");
    EXPECT_EQ(notifier.shown.size(), 1u);
}

TEST_F(NotificationCommandsTest, TheSystemsRefusalReachesThePageWithItsCode)
{
    notifier.answer = kWpnENotificationDisabled;
    // A failure returned by show settles the call at once. The failed event further down ends a
    // call whose toast had first been accepted, and both reach the page with the same wording and
    // the code in hexadecimal.
    auto refused = call("show_notification", R"({"tag":"m","title":"Борис","body":"привет"})");
    EXPECT_EQ(*refused, (Outcome{false, "show_notification: the notification could not be shown (0x803E0111)"}));

    notifier.answer = kSOk;
    auto dropped = call("show_notification", R"({"tag":"m","title":"Борис","body":"привет"})");
    events.failed("m", std::string(kToastGroup), kWpnEToastNotificationDropped);
    EXPECT_EQ(*dropped, (Outcome{false, "show_notification: the notification could not be shown (0x803E0207)"}));
}
