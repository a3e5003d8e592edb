/*
 * Checks the traffic between the shell and a fake desktop host in both directions. Events from the
 * host, such as an invite or a quit, go in through tell(), which uses the channel the shell passed
 * along with listen_desktop_events. What the shell asks of the host is read from the recorded
 * calls with callsTo(). A shell must therefore exist, through signIn() or built directly, before
 * tell() can be used.
 */
#include "notifications/DesktopNotifier.h"
#include "shell/tests/SignedInShell.h"
#include "social/SocialStore.h"
#include "unread/UnreadStore.h"
#include "voice/VoiceSession.h"

namespace tovik {

namespace {

using dom::MemoryDocument;
using nlohmann::json;
using testing::answerTo;

// The whole shell inside the desktop program: the host bridge is there and answers every command
// at once, the stored refresh token included.
class DesktopShellTest : public testing::SignedInShell {
protected:
    DesktopShellTest()
    {
        fake.hostBridge.isPresent = true;
        fake.hostBridge.responder = [](const FakeHostBridge::Call& call) -> std::optional<FakeHostBridge::Outcome> {
            // This is the one command that needs a real value in its answer. The others succeed
            // with null, so no test has to answer the host by hand.
            if (call.command == "load_refresh_token")
                return FakeHostBridge::Outcome(json("stored"));
            return FakeHostBridge::Outcome(json(nullptr));
        };
        fake.http.responder = [](const HttpRequest& request) -> std::optional<Result<HttpAnswer, TransportError>> {
            if (request.url.ends_with("/voice/token"))
                return Result<HttpAnswer, TransportError>(HttpAnswer { 200, R"({"url":"wss://media","token":"t"})" });
            return std::nullopt;
        };
    }
    // Resets the voice session but not the social, unread and notifier stores. A test that fills
    // those has to clear them itself, as the tray test does at its end.
    ~DesktopShellTest() override
    {
        shell.reset();
        closeRealtimeLink();
        voiceSession().endPeriod();
        fake.timers.advance(10'000);
    }

    // The host's side of the desktop channel the shell listens on.
    void tell(json event)
    {
        // Finds the channel number in the recorded listen call. Later calls overwrite earlier
        // ones, so the event goes to the most recent listener.
        std::optional<std::uint32_t> channel;
        for (const auto& call : fake.hostBridge.calls) {
            if (call->command == "listen_desktop_events")
                channel = call->arguments["onEvent"]["__channel"].get<std::uint32_t>();
        }
        ASSERT_TRUE(channel) << "nobody listens";
        // Each event gets the next number, starting at 0 in each test.
        fake.hostBridge.sendOnChannel(*channel, sentOnChannel++, std::move(event));
    }
    // The arguments come in the order of the calls, so back() is the latest one and size() tells
    // how often the host was asked.
    std::vector<json> callsTo(const std::string& command)
    {
        std::vector<json> arguments;
        for (const auto& call : fake.hostBridge.calls) {
            if (call->command == command)
                arguments.push_back(call->arguments);
        }
        return arguments;
    }
    dom::Node joinDialog() { return doc.findByRole("dialog", "Присоединиться"); }
    std::string field() { return doc.getByPlaceholder("Код приглашения").value(); }

    // Runs on across all tell() calls of a test, so two events on the channel do not share a
    // number.
    std::uint32_t sentOnChannel = 0;
};

}

TEST_F(DesktopShellTest, AnInviteLinkOpensTheJoinDialogWithItsCodeWhichTheUserStillSubmits)
{
    signIn();
    EXPECT_EQ(callsTo("listen_desktop_events").size(), 1u);
    tell({ { "event", "invite" }, { "code", "ABCD2345" } });
    ASSERT_TRUE(joinDialog());
    EXPECT_EQ(field(), "ABCD2345");
    EXPECT_FALSE(MemoryDocument::isDisabled(MemoryDocument::parentOf(doc.getByText("Войти"))));
    // The responder answers voice tokens only, so an invite request sent too early would still be
    // pending and be found here.
    for (const auto& exchange : fake.http.pending)
        EXPECT_EQ(exchange->request.url.find("/invites/"), std::string::npos) << "nothing is sent before the user submits";

    // A second link while it is open: the dialog starts afresh with the new code.
    doc.type(doc.getByPlaceholder("Код приглашения"), "typed");
    // The new link wins over what the user had typed, so the field must not keep "typed".
    tell({ { "event", "invite" }, { "code", "ZZZZ9999" } });
    EXPECT_EQ(field(), "ZZZZ9999");
    // A code the dialog itself would refuse opens nothing; the open one stays as it is.
    doc.click(doc.getByTitle("Закрыть"));
    // A code of blanks and an event of an unknown name are both passed over, the second although
    // it carries a code.
    tell({ { "event", "invite" }, { "code", "  " } });
    tell({ { "event", "nonsense" }, { "code", "X" } });
    EXPECT_FALSE(joinDialog());

    // The rail's own button opens it empty.
    doc.click(doc.getByTitle("Войти по приглашению"));
    // The codes of earlier links must not linger: ZZZZ9999 was the last one shown before the
    // dialog closed.
    EXPECT_EQ(field(), "");
}

TEST_F(DesktopShellTest, TheZoomKeysAskTheHostOnEveryScreen)
{
    // Built without signIn(), so the keys are tried on a shell nobody has signed in to.
    shell = std::make_unique<RootShell>(doc.body(), *session, *preferences);
    // Before anyone signed in too.
    for (const auto& [chord, change] : { std::pair { "Ctrl+=", "in" }, std::pair { "Ctrl+-", "out" }, std::pair { "Ctrl+0", "reset" } }) {
        // Counted before each chord, so the check proves exactly one request per press and not
        // merely that some request was made.
        const auto before = callsTo("zoom_window").size();
        doc.pressKeys(doc.body(), chord);
        ASSERT_EQ(callsTo("zoom_window").size(), before + 1) << chord;
        EXPECT_EQ(callsTo("zoom_window").back(), (json { { "change", change } }));
    }
    // Built by hand because defaultPrevented has to be read from the same event after the
    // dispatch. With Shift held the key reports "+" instead of "=", and it must still zoom in.
    dom::Event zoom;
    zoom.type = "keydown";
    zoom.key = "+";
    zoom.code = "Equal";
    zoom.ctrlKey = zoom.shiftKey = true;
    doc.dispatch(doc.body(), zoom);
    EXPECT_TRUE(zoom.defaultPrevented) << "the host zooms; the engine does nothing of its own";
    EXPECT_EQ(callsTo("zoom_window").back(), (json { { "change", "in" } }));
}

TEST_F(DesktopShellTest, AnInviteThatCameBeforeTheSignInWaitsForIt)
{
    shell = std::make_unique<RootShell>(doc.body(), *session, *preferences);
    // The shell listens from its construction, so the event is received now, but with nobody
    // signed in there is no dialog to open and the code has to be kept.
    tell({ { "event", "invite" }, { "code", "ABCD2345" } });
    EXPECT_FALSE(joinDialog());
    // The two answers follow the order of the requests: first the new tokens for the stored
    // refresh token, then the user. The kept invite opens once the layout is there.
    fake.http.respondNext(200, R"({"accessToken":"access-1","refreshToken":"refresh-1"})");
    fake.http.respondNext(200, userJson);
    ASSERT_TRUE(doc.findByClass("main-layout"));
    ASSERT_TRUE(joinDialog());
    EXPECT_EQ(field(), "ABCD2345");

    // Signing out closes it and clears the tray; the next person finds neither.
    const auto clearsBefore = callsTo("clear_tray").size();
    session->logout();
    ASSERT_TRUE(answerTo(fake.http, "/auth/logout", 200, "{}"));
    // Compared with the count before, since clear_tray may have been sent earlier; signing out
    // must add exactly one.
    EXPECT_EQ(callsTo("clear_tray").size(), clearsBefore + 1);
    fake.storage.set("tovik-refresh", "stored");
}

TEST_F(DesktopShellTest, BeforeTheProgramEndsTheVoiceRoomIsLeftThenTheHostIsTold)
{
    signIn();
    voiceSession().join("dm-1", "boris");
    ASSERT_EQ(voiceSession().status.peek(), VoiceStatus::Connected);
    // The fakes answer at once, so the room is already left and the host already told when tell()
    // returns.
    tell({ { "event", "quit" } });
    EXPECT_EQ(voiceSession().status.peek(), VoiceStatus::Idle);
    EXPECT_EQ(fake.mediaRooms.last()->disconnectCalls, 1);
    const auto& sent = fake.webSockets.last()->sent;
    // Searched for among all frames of the socket, because the leave need not be the last one
    // sent.
    EXPECT_NE(std::find(sent.begin(), sent.end(), R"(42["voice:leave",{"channelId":"dm-1"}])"), sent.end());
    EXPECT_EQ(callsTo("ready_to_quit").size(), 1u);
}

TEST_F(DesktopShellTest, TheTrayCountsTheUnreadConversationsAndItsDoNotDisturbHoldsNotificationsAndTheirTone)
{
    signIn();
    const std::string anna = R"({"id":"u1","username":"anna","displayName":"Анна","avatarUrl":null,"statusText":null})";
    const std::string boris = R"({"id":"u2","username":"boris","displayName":"Борис","avatarUrl":null,"statusText":null})";
    ASSERT_TRUE(answerTo(fake.http, "/friends", 200, "[" + boris + "]"));
    ASSERT_TRUE(answerTo(fake.http, "/friends/requests", 200, R"({"incoming":[],"outgoing":[]})"));
    ASSERT_TRUE(answerTo(fake.http, "/spaces", 200, R"([{"id":"s","name":"","isDm":true,"members":[)" + anna + "," + boris
            + R"(],"channels":[{"id":"dm","name":"dm","type":"TEXT","unreadCount":2,"lastReadMessageId":null}]}])"));
    // The channel has two unread messages but the count is 1: the tray counts conversations, not
    // messages.
    EXPECT_EQ(callsTo("set_unread_count").back(), (json { { "count", 1 } }));

    // The id differs per call so that m2 is not taken for a repeat of m1. The author is boris, not
    // the signed-in user.
    auto message = [&](const std::string& id) {
        return R"(42["message:new",{"id":")" + id + R"(","channelId":"dm","authorId":"u2","author":)" + boris
            + R"(,"content":"привет","stickerId":null,"createdAt":"2026-01-01T09:00:00.000Z","editedAt":null}])";
    };
    // Held back means dropped: after the switch is off again, m2 gives one notification in total,
    // so m1 is not shown late. The tone follows the same rule, with nothing scheduled until m2.
    tell({ { "event", "doNotDisturb" }, { "on", true } });
    deliver(message("m1"));
    EXPECT_TRUE(callsTo("show_notification").empty());
    EXPECT_TRUE(fake.audioOutput.scheduled.empty());
    tell({ { "event", "doNotDisturb" }, { "on", false } });
    deliver(message("m2"));
    EXPECT_EQ(callsTo("show_notification").size(), 1u);
    EXPECT_FALSE(fake.audioOutput.scheduled.empty());

    // These stores are shared by the process and the fixture does not reset them, so the friends,
    // unread counts and notifier state of this test would reach the next one.
    socialStore().clear();
    unreadStore().clear();
    desktopNotifier().clear();
}

TEST_F(DesktopShellTest, TheHostDrawsInTheThemeOfTheWindow)
{
    // Set before the shell exists, so the first check shows that the host gets the current theme
    // at the start. The change to dark below shows that it is also told while the shell runs.
    preferences->setTheme("light");
    signIn();
    ASSERT_FALSE(callsTo("set_theme").empty());
    EXPECT_EQ(callsTo("set_theme").back(), (json { { "theme", "light" } }));
    preferences->setTheme("dark");
    EXPECT_EQ(callsTo("set_theme").back(), (json { { "theme", "dark" } }));
}

TEST_F(DesktopShellTest, WithoutTheHostNothingListensOrIsSent)
{
    // Takes back what the fixture's constructor set, and has to come before signIn(), because the
    // shell begins to listen when it is built. Theme change and sign-out follow, as both would
    // otherwise call the host.
    fake.hostBridge.isPresent = false;
    signIn();
    preferences->setTheme("light");
    session->logout();
    ASSERT_TRUE(answerTo(fake.http, "/auth/logout", 200, "{}"));
    EXPECT_TRUE(fake.hostBridge.calls.empty());
}

}
