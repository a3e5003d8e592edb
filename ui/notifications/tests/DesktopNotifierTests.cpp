/*
 * Runs the notifier against a fake platform, where the test moves the clock and answers for the
 * host. Messages and calls go in; the host commands, the scheduled notes and the conversations
 * opened are what is checked. A reply has to be settled by hand, so until then a notification
 * counts as up. The last test checks the notification's text alone.
 */
#include "notifications/DesktopNotifier.h"
#include "notifications/NotificationText.h"

#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

using json = nlohmann::json;

// Leaves stickerId unset, so that the body comes from the text.
Message textMessage(const std::string& channel, const std::string& text)
{
    Message m;
    m.id = "m-" + text;
    m.channelId = channel;
    m.authorId = "u2";
    m.author = PublicUser { "u2", "boris", "Борис", std::nullopt, std::nullopt };
    m.content = text;
    return m;
}

// `fake` is declared before `notifier` and so outlives it and its timers. The callbacks read
// `chosen` at each event and record in `opened` each conversation the notifier asks to open.
class DesktopNotifierTest : public ::testing::Test {
protected:
    DesktopNotifierTest()
    {
        fake.hostBridge.isPresent = true;
        notifier.settings = [this] { return chosen; };
        notifier.open = [this](const std::string& channelId) { opened.push_back(channelId); };
    }

    // The host calls made so far: command and arguments.
    std::vector<std::pair<std::string, json>> calls() const
    {
        std::vector<std::pair<std::string, json>> out;
        for (const auto& call : fake.hostBridge.calls)
            out.emplace_back(call->command, call->arguments);
        return out;
    }
    // The host call expected for a notification, in the form that calls() returns.
    static std::pair<std::string, json> shown(const std::string& tag, const std::string& title, const std::string& body)
    {
        return { "show_notification", json { { "tag", tag }, { "title", title }, { "body", body } } };
    }
    // The host settles the oldest show still open: how its notification went.
    void settleNext(const std::string& how)
    {
        // Replies go out in the order in which the calls were made, which lets a test answer an
        // outdated notification first.
        ASSERT_FALSE(fake.hostBridge.pending.empty());
        auto call = fake.hostBridge.pending.front();
        fake.hostBridge.pending.pop_front();
        call->reply.resolve(json(how));
    }

    FakePlatform fake;
    DesktopNotifier notifier;
    NotificationSettings chosen;
    std::vector<std::string> opened;
};

TEST_F(DesktopNotifierTest, AConversationHasOneNotificationReplacedAtMostOnceASecondWithItsLatestMessage)
{
    notifier.message(textMessage("dm", "раз"), "Борис");
    notifier.message(textMessage("dm", "два"), "Борис");
    notifier.message(textMessage("dm", "три"), "Борис");
    // The one-second limit belongs to each tag, so this one is shown at once while "dm" still
    // waits.
    notifier.message(textMessage("general", "всем"), "Вера");
    EXPECT_EQ(calls(), (std::vector<std::pair<std::string, json>> {
                           shown("message:dm", "Борис", "раз"), shown("message:general", "Вера", "всем") }));
    // The timer set by "два" fires now, but "три" has taken its place, so "два" is never shown.
    fake.timers.advance(DesktopNotifier::replaceAfterMs);
    EXPECT_EQ(calls().back(), shown("message:dm", "Борис", "три"));
    EXPECT_EQ(calls().size(), 3u);
    // The tone sounds once for the burst: two notes.
    EXPECT_EQ(fake.audioOutput.scheduled.size(), 2u);
    // The clock stands at 2000 ms and the tone played at 0, so it may sound again and adds two
    // notes.
    fake.timers.advance(MessageTone::quietMs);
    notifier.message(textMessage("dm", "четыре"), "Борис");
    EXPECT_EQ(fake.audioOutput.scheduled.size(), 4u);
}

TEST_F(DesktopNotifierTest, AClickOpensTheConversationOfTheNotificationStillUp)
{
    notifier.message(textMessage("dm", "раз"), "Борис");
    notifier.message(textMessage("general", "всем"), "Вера");
    fake.timers.advance(DesktopNotifier::replaceAfterMs);
    // A full second has passed since "раз", so this is shown at once under a new serial, while the
    // reply to "раз" is still open.
    notifier.message(textMessage("dm", "два"), "Борис");
    // The first notice of "dm" was replaced: the host's word on it opens nothing.
    settleNext("replaced");
    // This answers "general", second in the queue; the next reply belongs to the newer
    // notification of "dm".
    settleNext("dismissed");
    EXPECT_TRUE(opened.empty());
    settleNext("activated");
    EXPECT_EQ(opened, std::vector<std::string> { "dm" });
    // A settled notification with nothing waiting leaves no entry, whether it was dismissed or
    // clicked.
    EXPECT_TRUE(notifier.conversationsShown().empty());

    notifier.call("voice-1", PublicUser { "u2", "boris", "Борис", std::nullopt, std::nullopt });
    EXPECT_EQ(calls().back(), shown("call:voice-1", "Борис", "Входящий звонок"));
    settleNext("activated");
    EXPECT_EQ(opened, std::vector<std::string> { "dm" }) << "a call's notification opens no conversation";
}

TEST_F(DesktopNotifierTest, TheUsersChoicesDecideWhatIsShownAndHeard)
{
    struct Case {
        NotificationSettings settings;
        std::size_t shows;
        std::string body;
        std::size_t notes;
    };
    // Each tone is two notes and a call adds none, so `notes` comes from the message alone.
    // `shows` counts one for each event, hence the doubling below.
    const Case cases[] = {
        { { true, true, true }, 1, "привет", 2 },
        { { true, false, true }, 1, "привет", 0 },
        { { true, true, false }, 1, "Новое сообщение", 2 },
        { { false, true, true }, 0, "", 0 },
    };
    for (const Case& c : cases) {
        fake.hostBridge.calls.clear();
        fake.audioOutput.scheduled.clear();
        // A new notifier for each case, so that neither the last tone nor an earlier notification
        // of "dm" holds this one back. The replies stay unsettled, since their callbacks point to
        // a notifier that ends with the case.
        DesktopNotifier fresh;
        fresh.settings = [&c] { return c.settings; };
        fresh.message(textMessage("dm", "привет"), "Борис");
        fresh.call("voice-1", PublicUser { "u2", "boris", "Борис", std::nullopt, std::nullopt });
        ASSERT_EQ(fake.hostBridge.calls.size(), c.shows * 2);
        // The message is raised before the call, so the first host call has its body.
        if (c.shows)
            EXPECT_EQ(fake.hostBridge.calls[0]->arguments["body"], c.body);
        EXPECT_EQ(fake.audioOutput.scheduled.size(), c.notes);
    }
    fake.hostBridge.calls.clear();
    fake.audioOutput.scheduled.clear();
    // As a plain web page there is no host: only the tone.
    fake.hostBridge.isPresent = false;
    // The fixture's own notifier has played nothing yet, so its tone sounds although the clock has
    // not moved.
    notifier.message(textMessage("dm", "привет"), "Борис");
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(fake.audioOutput.scheduled.size(), 2u);
}

TEST_F(DesktopNotifierTest, AReadConversationsNotificationGoesAndAClearedPeriodLeavesNothingBehind)
{
    notifier.message(textMessage("dm", "раз"), "Борис");
    notifier.message(textMessage("dm", "два"), "Борис");
    notifier.withdrawConversation("dm");
    // Nothing was raised for "general" so far, so this must make no host call.
    notifier.withdrawConversation("general");
    fake.timers.advance(DesktopNotifier::replaceAfterMs);
    EXPECT_EQ(calls(), (std::vector<std::pair<std::string, json>> {
                           shown("message:dm", "Борис", "раз"), { "close_notification", json { { "tag", "message:dm" } } } }))
        << "the waiting message is not raised, and a conversation without one asks nothing";

    notifier.message(textMessage("general", "всем"), "Вера");
    // The next message comes 10 ms after the first and would wait another 990; clear() drops it
    // before the clock gets there.
    fake.timers.advance(10);
    notifier.message(textMessage("general", "ещё"), "Вера");
    notifier.clear();
    fake.timers.advance(DesktopNotifier::replaceAfterMs);
    // The clear command is still the last call after a full second, so the waiting message was not
    // raised.
    EXPECT_EQ(calls().back(), (std::pair<std::string, json> { "clear_notifications", json::object() }));
    settleNext("dismissed");
    settleNext("activated");
    EXPECT_TRUE(opened.empty()) << "a click on the last user's notification opens nothing";
}

TEST(NotificationBody, IsTheTextCutAt200CharactersOrWhatStandsForIt)
{
    // The 200th character gives way to the ellipsis when more text follows, so 199 are kept.
    Message message = textMessage("dm", std::string(250, 'x'));
    EXPECT_EQ(notificationBody(message, true), std::string(199, 'x') + "…");
    std::string cyrillic;
    for (int i = 0; i < 200; ++i)
        cyrillic += "ж";
    message.content = cyrillic;
    EXPECT_EQ(notificationBody(message, true), cyrillic) << "exactly 200 characters are not cut";
    message.content = cyrillic + "ж";
    // substr counts bytes, and each "ж" takes two: 199 characters are 398 bytes.
    EXPECT_EQ(notificationBody(message, true), cyrillic.substr(0, 199 * 2) + "…");
    // Markup characters come through as they are; the body is plain text and nothing is escaped.
    message.content = "<b>жирный</b> & «кавычки»";
    EXPECT_EQ(notificationBody(message, true), "<b>жирный</b> & «кавычки»");
    EXPECT_EQ(notificationBody(message, false), "Новое сообщение");
    message.stickerId = "privet";
    message.content.clear();
    EXPECT_EQ(notificationBody(message, true), "Стикер");
    // The choice to hide texts is checked before the sticker, so not even the kind of message
    // shows.
    EXPECT_EQ(notificationBody(message, false), "Новое сообщение");
}

}
}
