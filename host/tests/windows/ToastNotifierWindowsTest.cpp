// The notifier's Windows layer against the shell's notification area as Wine's desktop keeps it.
// The test plays the shell's part of the protocol: the messages a click, a time-out or a hidden
// balloon send to the icon's window.
#include "notifications/ToastNotifier.h"
#include "notifications/ToastNotifierWindows.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <string>
#include <vector>

using namespace tovik::notifications;

namespace {

// Sends the notifier the window messages a shell would send and compares the callbacks that
// result. The fixture opens the system notifier with three callbacks, each of which appends one
// entry to a shared list. A test shows toasts, plays the shell's reply through the icon's window
// and then compares the whole list, so a missing, repeated or reordered callback fails it.
// Messages are sent synchronously, so the list is checked without waiting.
struct Event {
    std::string what;
    std::string tag;
    std::string detail;
    // Lets whole vectors of events be compared in one expectation.
    bool operator==(const Event&) const = default;
};

class ShellNotifications : public ::testing::Test {
protected:
    ShellNotifications()
        : notifier(openSystemToastNotifier(ToastEvents{
              [this](const std::string& tag, const std::string& group, const std::string& arguments) {
                  events.push_back({"activated", tag + "/" + group, arguments});
              },
              [this](const std::string& tag, const std::string& group, ToastDismissalReason reason) {
                  // The reason is stored as its number in text, so all three kinds of callback fit
                  // the same record.
                  events.push_back({"dismissed", tag + "/" + group, std::to_string(static_cast<int>(reason))});
              },
              [this](const std::string& tag, const std::string& group, HResult error) {
                  events.push_back({"failed", tag + "/" + group, std::to_string(error)});
              }}))
    {
    }

    static Toast toast(const std::string& tag, const std::string& body = "привет")
    {
        // The launch argument is derived from the tag, so a click shows which toast it reached:
        // "message:dm" gives "open:message:dm".
        return Toast{tag, "tovik", "Борис", body, "open:" + tag};
    }
    // The shell tells the icon's window what became of its balloon.
    static void shell(UINT event)
    {
        // The window is looked up by class at each call. A failed assertion here returns from this
        // helper only, not from the test.
        HWND window = FindWindowW(kToastWindowClass, nullptr);
        ASSERT_NE(window, nullptr);
        // The low word carries the event and the high word the icon's id. SendMessageW returns
        // only after the window has handled the message.
        SendMessageW(window, kToastCallbackMessage, 0, MAKELPARAM(event, kToastIconId));
    }

    // Declared before the notifier and so destroyed after it, because the callbacks write into
    // this list.
    std::vector<Event> events;
    std::unique_ptr<ToastNotifier> notifier;
};

}

TEST_F(ShellNotifications, AClickedToastReportsItsArgumentsOnce)
{
    ASSERT_EQ(notifier->setting(), NotificationSetting::Enabled) << "Wine's desktop has a notification area";
    ASSERT_EQ(notifier->show(toast("message:dm")), kSOk);
    shell(NIN_BALLOONUSERCLICK);
    // The first click used the toast up, so the second must add no event.
    shell(NIN_BALLOONUSERCLICK);
    EXPECT_EQ(events, (std::vector<Event>{{"activated", "message:dm/tovik", "open:message:dm"}}));
}

TEST_F(ShellNotifications, ATagShownAgainIsReplacedAndAnotherTagTakesThePlaceOfTheOneUp)
{
    ASSERT_EQ(notifier->show(toast("message:dm", "раз")), kSOk);
    ASSERT_EQ(notifier->show(toast("message:dm", "два")), kSOk);
    EXPECT_TRUE(events.empty()) << "a replaced toast reports nothing";
    // A different tag pushes out the toast that is up, which is reported as hidden by the
    // application; the time-out that follows then belongs to the new one.
    ASSERT_EQ(notifier->show(toast("message:club")), kSOk);
    shell(NIN_BALLOONTIMEOUT);
    EXPECT_EQ(events, (std::vector<Event>{
                          {"dismissed", "message:dm/tovik", std::to_string(static_cast<int>(ToastDismissalReason::ApplicationHidden))},
                          {"dismissed", "message:club/tovik", std::to_string(static_cast<int>(ToastDismissalReason::TimedOut))}}));
}

TEST_F(ShellNotifications, RemovingAndClearingHideTheToastAndALateClickFindsNothing)
{
    const std::string hidden = std::to_string(static_cast<int>(ToastDismissalReason::ApplicationHidden));
    ASSERT_EQ(notifier->show(toast("message:dm")), kSOk);
    // Removing a tag that is not up succeeds and reports nothing, and the toast that is up stays.
    EXPECT_EQ(notifier->remove("message:other", "tovik"), kSOk);
    EXPECT_EQ(notifier->remove("message:dm", "tovik"), kSOk);
    ASSERT_EQ(notifier->show(toast("call:voice")), kSOk);
    notifier->clear();
    // Nothing is up after clearing, so this click must not produce an activation.
    shell(NIN_BALLOONUSERCLICK);
    EXPECT_EQ(events, (std::vector<Event>{{"dismissed", "message:dm/tovik", hidden}, {"dismissed", "call:voice/tovik", hidden}}));
}

TEST_F(ShellNotifications, TagsAndGroupsFollowTheToastRules)
{
    std::string cyrillic;
    for (int i = 0; i < 64; ++i)
        cyrillic += "ж";
    // Refused are an empty tag, one of 65 characters, one that is not valid UTF-8, and an empty
    // group.
    EXPECT_EQ(notifier->show(toast("")), kEInvalidArg);
    EXPECT_EQ(notifier->show(toast(std::string(65, 'x'))), kEInvalidArg);
    EXPECT_EQ(notifier->show(toast("bad\xff")), kEInvalidArg);
    EXPECT_EQ(notifier->show(Toast{"m", "", "t", "b", ""}), kEInvalidArg);
    // The 64 Cyrillic letters take 128 bytes in UTF-8, so acceptance shows that the limit counts
    // characters, not bytes.
    EXPECT_EQ(notifier->show(toast(cyrillic, std::string(600, 'x'))), kSOk) << "64 characters; a long body is cut to fit";
}
