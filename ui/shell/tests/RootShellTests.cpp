/*
 * Runs the whole shell on a fake platform, from the stored sign-in to the sign-out, with HTTP, web
 * sockets, timers and the host all played by the test. The main path is a token, then the user,
 * then a realtime link, whose connection loads the social data and brings the open conversation up
 * to date; sign-out or a lost session undoes this. The order of steps matters: requests left
 * unanswered wait in a queue, a socket counts as connected only after acceptSocket(), and live
 * events reach the page with the next doc.paint(). Several stores are shared by the whole process,
 * so the fixture clears them.
 */
#include "shell/RootShell.h"

#include "api/ApiClient.h"
#include "api/TokenKeeper.h"
#include "chat/ChannelStore.h"
#include "chat/Drafts.h"
#include "chat/Outbox.h"
#include "dom/MemoryDocument.h"
#include "platform/fake/FakePlatform.h"
#include "realtime/LinkSlot.h"
#include "shell/ConnectionBanner.h"
#include "shell/LinkHealth.h"
#include "shell/ConversationSelection.h"
#include "social/SocialStore.h"
#include "update/UpdateStore.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tovik {
namespace {

using dom::MemoryDocument;
using dom::Node;

// The signed-in user as the service sends it to its owner, with the email; annaJson below is the
// same person as others see her, without it.
const char* const userJson = R"({"id":"u1","username":"anna","displayName":"Анна","avatarUrl":null,"statusText":null,"email":"anna@example.com"})";

// Answers the three reads of a social load from these lists.
void serveSocial(FakeHttp& http, const std::string& friends, const std::string& spaces)
{
    // Returning nullopt leaves a request pending for the test to answer, which is how sign-in,
    // refresh and sign-out stay under the test's control. The lists are captured by value because
    // the responder outlives this call.
    http.responder = [friends, spaces](const HttpRequest& request) -> std::optional<Result<HttpAnswer, TransportError>> {
        // The requests are matched by what follows the base address, so each URL has to begin with
        // it.
        const std::string path = request.url.substr(apiBaseUrl().size());
        // A conversation is read as it shows.
        if (request.method == "POST" && path.ends_with("/read"))
            return HttpAnswer { 200, "{}" };
        if (request.method != "GET")
            return std::nullopt;
        if (path == "/friends")
            return HttpAnswer { 200, friends };
        if (path == "/friends/requests")
            return HttpAnswer { 200, R"({"incoming":[],"outgoing":[]})" };
        if (path == "/spaces")
            return HttpAnswer { 200, spaces };
        return std::nullopt;
    };
}

class RootShellTest : public ::testing::Test {
protected:
    RootShellTest()
    {
        // The API client and the token keeper outlive a single test. They are reset before the
        // session store is made, so that it does not start from an earlier test's tokens.
        resetApiClient();
        tokenKeeper().reset();
        session = std::make_unique<SessionStore>();
        preferences = std::make_unique<PreferencesStore>();
    }
    ~RootShellTest() override
    {
        // The shell goes first, while everything it was built on still exists. Then the link is
        // closed and due timers are run, so that what they start is still caught by the loop
        // below.
        shell.reset();
        closeRealtimeLink();
        fake.timers.runDue();
        // Requests still waiting end here, so no operation is left suspended past the test.
        while (!fake.http.pending.empty()) {
            // Taken out of the queue before it is failed, because its end may let an operation go
            // on and send another request; the loop runs until none is left.
            auto exchange = fake.http.pending.front();
            fake.http.pending.pop_front();
            exchange->failTransport();
        }
        // Emptied last, after the operations that could still write to these stores have ended.
        socialStore().clear();
        channelStore().clear();
    }

    void start(RootShellOptions options = {}) { shell = std::make_unique<RootShell>(doc.body(), *session, *preferences, std::move(options)); }

    // Options whose realtime handlers only write down what reached them.
    RootShellOptions recordingOptions()
    {
        RootShellOptions options;
        options.wiring.atStart = { [this] { calls.push_back("start"); } };
        // There are two handlers for "connect", with another event's handler between them, so that
        // the recorded calls show whether registration order is kept.
        options.wiring.handlers = {
            { "connect", [this](const nlohmann::json&) { calls.push_back("connect 1"); } },
            { "message:new", [this](const nlohmann::json& payload) { calls.push_back("message:new " + payload.value("id", "")); } },
            { "connect", [this](const nlohmann::json&) { calls.push_back("connect 2"); } },
        };
        return options;
    }

    void answer(const std::string& path, int status, const std::string& body)
    {
        // Answers go to the oldest pending request, so a test has to give them in the order the
        // requests were sent. A failed ASSERT leaves only this helper, not the test that called
        // it.
        ASSERT_FALSE(fake.http.pending.empty()) << "nothing pending for " << path;
        EXPECT_EQ(fake.http.pending.front()->request.url, apiBaseUrl() + path);
        fake.http.respondNext(status, body);
    }

    // Plays the service's side of the newest socket up to an accepted CONNECT; returns the token
    // the client presented.
    nlohmann::json acceptSocket()
    {
        auto peer = fake.webSockets.last();
        // The frames of the Socket.IO handshake: 0 opens the transport, the client answers with 40
        // and its auth data, and 40 from the service accepts it. This works on a fresh socket
        // only, since the client's first frame is taken as the CONNECT.
        peer->accept();
        peer->deliver(R"(0{"sid":"e1","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})");
        EXPECT_FALSE(peer->sent.empty());
        // substr(2) cuts off the "40" in front of the JSON. If the client sent nothing, null is
        // returned, so the caller's comparison fails instead of front() reading an empty list.
        nlohmann::json auth = peer->sent.empty() ? nlohmann::json() : nlohmann::json::parse(peer->sent.front().substr(2));
        peer->deliver(R"(40{"sid":"s1"})");
        return auth;
    }

    void signInThroughTheScreen()
    {
        doc.type(doc.getByPlaceholder("Email или имя пользователя"), "anna");
        doc.type(doc.getByPlaceholder("Пароль"), "secret-1");
        doc.click(doc.getByClass("primary-button"));
        // The login answer carries the user along with both tokens, so no request for /auth/me
        // follows, unlike after a restore.
        answer("/auth/login", 200, std::string(R"({"accessToken":"access-2","refreshToken":"refresh-2","user":)") + userJson + "}");
    }

    static constexpr const char* annaJson = R"({"id":"u1","username":"anna","displayName":"Анна","avatarUrl":null,"statusText":null})";
    static constexpr const char* borisJson = R"({"id":"u2","username":"boris","displayName":"Борис","avatarUrl":null,"statusText":null})";

    // Анна's friend Борис and their direct conversation "dm".
    void serveDirectConversationWithBoris()
    {
        // A direct conversation is a space with isDm set and a single text channel; its members
        // tell whose it is.
        serveSocial(fake.http, "[" + std::string(borisJson) + "]",
            std::string(R"([{"id":"s1","name":"","isDm":true,"members":[)") + annaJson + "," + borisJson
                + R"(],"channels":[{"id":"dm","name":"dm","type":"TEXT"}]}])");
    }
    // A message of Борис in "dm", as the service sends it.
    static std::string borisWrote(const std::string& id, const std::string& text)
    {
        // The text is put into the JSON as it is, so it must not contain quotes or backslashes.
        // All these messages carry the same time and differ by id and text.
        return R"({"id":")" + id + R"(","channelId":"dm","authorId":"u2","author":)" + std::string(borisJson) + R"(,"content":")" + text
            + R"(","stickerId":null,"createdAt":"2026-01-01T09:00:00.000Z","editedAt":null})";
    }

    bool showsSignIn() { return static_cast<bool>(doc.findByClass("signin")); }
    bool showsMainLayout() { return static_cast<bool>(doc.findByClass("main-layout")); }

    // Members are destroyed from the last to the first, so the platform outlives the page, the
    // stores and the shell. calls would go before the shell, whose handlers write to it; the
    // destructor therefore resets the shell by hand.
    FakePlatform fake;
    MemoryDocument doc;
    std::unique_ptr<SessionStore> session;
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<RootShell> shell;
    std::vector<std::string> calls;
};

TEST_F(RootShellTest, ShowsCheckingUntilRestoreEndsThenTheSignInScreen)
{
    // A stored refresh token is what makes the start try a restore; without one the sign-in screen
    // comes at once, as other tests here show.
    fake.storage.set("tovik-refresh", "revoked");
    start();
    EXPECT_TRUE(doc.findByText("Входим..."));
    EXPECT_TRUE(doc.findByClass("checking"));
    EXPECT_FALSE(doc.findByText("Нет соединения. Переподключаемся..."));
    EXPECT_FALSE(showsSignIn());

    answer("/auth/refresh", 401, R"({"code":"INVALID_REFRESH_TOKEN"})");
    EXPECT_TRUE(showsSignIn());
    EXPECT_FALSE(doc.findByText("Входим..."));
    // The refused refresh is the only request: it is not repeated, and no user is asked for.
    EXPECT_EQ(fake.http.sent.size(), 1u);
    EXPECT_EQ(currentRealtimeLink(), nullptr);
}

TEST_F(RootShellTest, AppliesTheThemeNowAndAfterEveryChange)
{
    start();
    const Node html = doc.documentElement();
    EXPECT_TRUE(MemoryDocument::hasClass(html, "dark")) << "dark is the first theme";
    preferences->setTheme("light");
    EXPECT_FALSE(MemoryDocument::hasClass(html, "dark"));
    preferences->setTheme("dark");
    EXPECT_TRUE(MemoryDocument::hasClass(html, "dark"));
}

TEST_F(RootShellTest, EachSignedInPeriodGetsItsOwnLinkWithTheHandlersInOrder)
{
    fake.storage.set("tovik-refresh", "stored");
    start(recordingOptions());
    // The refresh gives tokens but no user. The user is read next from /auth/me, and the link has
    // to wait for that answer.
    answer("/auth/refresh", 200, R"({"accessToken":"access-1","refreshToken":"refresh-1"})");
    EXPECT_TRUE(fake.webSockets.peers.empty()) << "no link before the user is known";
    answer("/auth/me", 200, userJson);
    ASSERT_TRUE(showsMainLayout());
    ASSERT_EQ(fake.webSockets.peers.size(), 1u);
    EXPECT_EQ(acceptSocket(), (nlohmann::json { { "token", "access-1" } }));
    // 42 marks an event frame; the array holds the event's name and its payload.
    fake.webSockets.last()->deliver(R"(42["message:new",{"id":"m1"}])");
    EXPECT_EQ(calls, (std::vector<std::string> { "start", "connect 1", "connect 2", "message:new m1" }));

    // Sign-out: the link goes, and nothing registered on it runs again.
    auto firstPeer = fake.webSockets.last();
    session->logout();
    answer("/auth/logout", 200, "{}");
    EXPECT_TRUE(showsSignIn());
    EXPECT_EQ(currentRealtimeLink(), nullptr);
    EXPECT_TRUE(firstPeer->closedByClient || firstPeer->released);
    // The new period is checked from an empty record: a handler left over from the first link, or
    // registered twice, would show as an extra entry.
    calls.clear();

    // Signing in again in the same run opens a new link with the new token and registers every
    // handler once, on it only.
    signInThroughTheScreen();
    ASSERT_TRUE(showsMainLayout());
    ASSERT_EQ(fake.webSockets.peers.size(), 2u);
    EXPECT_EQ(acceptSocket(), (nlohmann::json { { "token", "access-2" } }));
    fake.webSockets.last()->deliver(R"(42["message:new",{"id":"m2"}])");
    EXPECT_EQ(calls, (std::vector<std::string> { "start", "connect 1", "connect 2", "message:new m2" }));
}

TEST_F(RootShellTest, ALostSessionOrTheShellGoingAwayTakesTheLinkDown)
{
    start(recordingOptions());
    signInThroughTheScreen();
    ASSERT_NE(currentRealtimeLink(), nullptr);

    // An expired token leads to one refresh. When that is refused too, the session is over, and
    // the link has to go without any sign-out by the user.
    auto request = apiGet("/friends");
    answer("/friends", 401, R"({"code":"TOKEN_EXPIRED"})");
    answer("/auth/refresh", 401, R"({"code":"INVALID_REFRESH_TOKEN"})");
    EXPECT_TRUE(showsSignIn());
    EXPECT_EQ(currentRealtimeLink(), nullptr);

    signInThroughTheScreen();
    RealtimeLink* link = currentRealtimeLink();
    ASSERT_NE(link, nullptr);
    auto peer = fake.webSockets.last();
    acceptSocket();
    // The record is emptied before the shell goes, so the last check proves that taking the link
    // down runs no handler.
    calls.clear();
    shell.reset();
    EXPECT_EQ(currentRealtimeLink(), nullptr);
    EXPECT_TRUE(peer->closedByClient || peer->released);
    EXPECT_TRUE(calls.empty());
}

TEST_F(RootShellTest, RunsTheUpdateCheckAtStartAndEverySixHours)
{
    int checks = 0;
    RootShellOptions options;
    options.checkForUpdate = [&] { ++checks; };
    start(std::move(options));
    EXPECT_EQ(checks, 1) << "already made when the sign-in screen appears";
    EXPECT_TRUE(showsSignIn());
    // One millisecond short of the interval nothing may run; the next millisecond brings the
    // check. This pins the interval exactly, and the later step shows that it repeats.
    fake.timers.advance(updateCheckIntervalMs - 1);
    EXPECT_EQ(checks, 1);
    fake.timers.advance(1);
    EXPECT_EQ(checks, 2);
    fake.timers.advance(updateCheckIntervalMs);
    EXPECT_EQ(checks, 3);
    // The repeating check belongs to the shell: another whole interval without one makes no call.
    shell.reset();
    fake.timers.advance(updateCheckIntervalMs);
    EXPECT_EQ(checks, 3);
}

TEST_F(RootShellTest, TheUpdateBannerLiesOverTheSignInScreenAndTheMainLayout)
{
    // Inside the desktop host, with no stored sign-in and 0.2.0 on offer.
    fake.hostBridge.isPresent = true;
    // Only the update check gets a real answer; other host commands get null, so none of them is
    // left waiting.
    fake.hostBridge.responder = [](const FakeHostBridge::Call& call) -> std::optional<FakeHostBridge::Outcome> {
        if (call.command == "check_for_update")
            return nlohmann::json { { "rid", 1 }, { "currentVersion", "0.1.0" }, { "version", "0.2.0" }, { "date", nullptr },
                { "body", nullptr }, { "rawJson", nullptr } };
        return nlohmann::json(nullptr);
    };
    RootShellOptions options;
    options.checkForUpdate = [] { updateStore().check(); };
    start(std::move(options));
    ASSERT_TRUE(showsSignIn());
    EXPECT_TRUE(doc.findByText("Доступно обновление 0.2.0"));

    // The screen below changes from sign-in to the main layout, and the banner must not go with
    // it.
    signInThroughTheScreen();
    ASSERT_TRUE(showsMainLayout());
    EXPECT_TRUE(doc.findByText("Доступно обновление 0.2.0"));
}

TEST_F(RootShellTest, TheRailButtonsOpenTheirDialogsAndTheProfile)
{
    start();
    signInThroughTheScreen();
    ASSERT_TRUE(showsMainLayout());
    EXPECT_TRUE(MemoryDocument::hasClass(doc.getByTitle("Друзья"), "is-selected"));
    EXPECT_FALSE(MemoryDocument::hasClass(doc.getByTitle("Каналы"), "is-selected"));

    // These two buttons switch the sidebar and open no dialog, so the mode stays None; the next
    // two each set a mode of their own.
    doc.click(doc.getByTitle("Друзья"));
    doc.click(doc.getByTitle("Каналы"));
    EXPECT_EQ(shell->state().dialogMode.peek(), SpaceDialogMode::None);
    doc.click(doc.getByTitle("Создать пространство"));
    EXPECT_EQ(shell->state().dialogMode.peek(), SpaceDialogMode::CreateSpace);
    doc.click(doc.getByTitle("Войти по приглашению"));
    EXPECT_EQ(shell->state().dialogMode.peek(), SpaceDialogMode::JoinSpace);

    Node profile = doc.getByTitle("Профиль");
    EXPECT_NE(MemoryDocument::textOf(profile).find("А"), std::string::npos) << "the user's initial";
    EXPECT_FALSE(preferences->profileOpen.peek());
    // The profile button does not use the dialog mode: whether the profile is open is kept in the
    // preferences.
    doc.click(profile);
    EXPECT_TRUE(preferences->profileOpen.peek());
}

TEST_F(RootShellTest, TheSocialDataFollowsTheSignedInPeriodAndItsLiveEvents)
{
    serveSocial(fake.http, "[" + std::string(borisJson) + "]", "[]");
    start();
    signInThroughTheScreen();
    ASSERT_EQ(socialStore().friends.peek().size(), 1u) << "loaded as the period starts";
    EXPECT_TRUE(doc.findByText("Борис")) << "the sidebar shows it";
    acceptSocket();
    // A load reads /spaces once, so counting that path counts whole loads: one at sign-in and one
    // when the link connects make 2.
    auto loads = [&] { return fake.http.countSentTo("/spaces"); };
    EXPECT_EQ(loads(), 2u) << "and again once the link is connected";

    auto peer = fake.webSockets.last();
    peer->deliver(R"(42["presence:update",{"userId":"u2","status":"IDLE"}])");
    // A payload without a status and one that is not an object are ignored, so the map below holds
    // u2 alone.
    peer->deliver(R"(42["presence:update",{"userId":"u3"}])");
    peer->deliver(R"(42["presence:update","garbage"])");
    doc.paint(); // live updates reach the stores with the next frame
    EXPECT_EQ(socialStore().presence.peek(), (std::map<std::string, std::string> { { "u2", "IDLE" } }));
    EXPECT_TRUE(doc.findByText("Не на месте"));
    // Four events, each with an empty payload: the reload depends on the event's name, not on its
    // content. 2 + 4 = 6 loads.
    for (const char* event : { "friend:request:new", "friend:accepted", "friend:removed", "space:updated" })
        peer->deliver(std::string(R"(42[")") + event + R"(",{}])");
    EXPECT_EQ(loads(), 6u) << "each friend or space event reloads";

    // A failed reload changes nothing and shows nothing.
    fake.http.responder = nullptr;
    peer->deliver(R"(42["friend:accepted",{}])");
    for (int read = 0; read < 3; ++read)
        fake.http.respondNext(500, R"({"code":"X"})");
    EXPECT_EQ(socialStore().friends.peek().size(), 1u);

    // The next person at the computer sees nothing of this user.
    session->logout();
    answer("/auth/logout", 200, "{}");
    EXPECT_TRUE(socialStore().friends.peek().empty());
    EXPECT_TRUE(socialStore().presence.peek().empty());
}

TEST_F(RootShellTest, SelectingAConversationSetsThePeerAndTheHeaderName)
{
    start();
    ShellState& state = shell->state();
    const PublicUser boris { "u2", "boris", "Борис", std::nullopt, std::nullopt };
    // With a peer the header takes the peer's display name. Without one, and with no spaces loaded
    // that could name c1, it shows the plain word for a channel.
    selectConversation(state, "dm-text", boris);
    EXPECT_EQ(state.peer.peek(), boris);
    EXPECT_EQ(state.channelName.peek(), "Борис");
    EXPECT_EQ(channelStore().channelId.peek(), "dm-text");
    selectConversation(state, "c1", std::nullopt);
    EXPECT_EQ(state.peer.peek(), std::nullopt);
    EXPECT_EQ(state.channelName.peek(), "канал");
    EXPECT_EQ(channelStore().channelId.peek(), "c1");
}

TEST_F(RootShellTest, TheConversationChosenInTheSidebarFollowsTheLinkAndIsForgottenAtSignOut)
{
    serveDirectConversationWithBoris();
    // The present responder is copied before it is replaced, and the new one passes on what it
    // does not handle. Calling fake.http.responder from inside would call the new one again
    // without end.
    auto social = fake.http.responder;
    auto message = borisWrote;
    std::vector<std::string> catchUps;
    fake.http.responder = [&, social](const HttpRequest& request) -> std::optional<Result<HttpAnswer, TransportError>> {
        // The exact URL is the first read of the history; the same path with "after" is the
        // catch-up read following an outage. Each returns a different message, so the page shows
        // which one ran.
        if (request.url == apiBaseUrl() + "/channels/dm/messages")
            return HttpAnswer { 200, "[" + message("m1", "из истории") + "]" };
        if (request.url.rfind(apiBaseUrl() + "/channels/dm/messages?after=", 0) == 0) {
            catchUps.push_back(request.url.substr(apiBaseUrl().size()));
            return HttpAnswer { 200, "[" + message("m3", "пока не было связи") + "]" };
        }
        return social(request);
    };
    start();
    signInThroughTheScreen();
    acceptSocket();
    auto peer = fake.webSockets.last();

    // The click does all that the checks below look for: it opens the channel, reads its history,
    // marks the row, focuses the composer and joins the live feed.
    doc.click(doc.getByClass("friend-row"));
    EXPECT_EQ(channelStore().channelId.peek(), "dm");
    EXPECT_EQ(MemoryDocument::textOf(doc.getByClass("header-name")), "Борис");
    EXPECT_TRUE(doc.findByText("из истории"));
    EXPECT_TRUE(MemoryDocument::hasClass(doc.getByClass("friend-row"), "is-active")) << "the sidebar marks the open channel";
    EXPECT_TRUE(doc.isFocused(doc.getByPlaceholder("Написать сообщение..."))) << "the composer takes the focus, to write";
    EXPECT_EQ(peer->sent.back(), R"(42["channel:join",{"channelId":"dm"}])");

    peer->deliver(R"(42["message:new",)" + message("m2", "живьём") + "]");
    // The same message comes twice and a broken payload follows; one line in the list shows that
    // ids are not repeated and that garbage does no harm.
    peer->deliver(R"(42["message:new",)" + message("m2", "живьём") + "]");
    peer->deliver(R"(42["message:new","garbage"])");
    doc.paint(); // live updates reach the stores with the next frame
    EXPECT_EQ(doc.allByText("живьём").size(), 1u);
    peer->deliver(R"(42["typing:update",{"userId":"u2","channelId":"dm","typing":true}])");
    doc.paint();
    EXPECT_TRUE(doc.findByText("печатает..."));
    peer->deliver(R"(42["message:deleted",{"id":"m1"}])");
    doc.paint();
    EXPECT_FALSE(doc.findByText("из истории"));

    // Back from an outage, the conversation's live feed is joined again.
    peer->drop();
    // Long enough for the client to try again by itself and open a new socket, which the test then
    // accepts.
    fake.timers.advance(5000);
    acceptSocket();
    // The new socket starts with an empty record, so a join found here was sent after the
    // reconnection.
    auto sent = fake.webSockets.last()->sent;
    EXPECT_NE(std::find(sent.begin(), sent.end(), R"(42["channel:join",{"channelId":"dm"}])"), sent.end());
    // And what it missed meanwhile is read on from the last message it holds, and listed.
    EXPECT_EQ(catchUps, std::vector<std::string> { "/channels/dm/messages?after=m2&limit=100" });
    EXPECT_TRUE(doc.findByText("пока не было связи"));

    // The next person at the computer sees nothing of this conversation.
    session->logout();
    answer("/auth/logout", 200, "{}");
    EXPECT_EQ(channelStore().channelId.peek(), std::nullopt);
    EXPECT_TRUE(channelStore().messages.peek().empty());
    EXPECT_TRUE(channelStore().typingUsers.peek().empty());
    EXPECT_EQ(shell->state().peer.peek(), std::nullopt);
    EXPECT_EQ(shell->state().channelName.peek(), "");
    signInThroughTheScreen();
    acceptSocket();
    EXPECT_TRUE(doc.findByText("Выберите друга или канал слева"));
    // The new user's socket must not join the old user's channel, which would happen if the chosen
    // conversation outlived the sign-out.
    for (const std::string& frame : fake.webSockets.last()->sent)
        EXPECT_EQ(frame.find("channel:join"), std::string::npos) << frame;
}

TEST_F(RootShellTest, ASpaceJoinedByInviteOpensItsFirstTextChannel)
{
    serveSocial(fake.http, "[]", "[]");
    start();
    signInThroughTheScreen();
    acceptSocket();
    // The voice channel stands first on purpose: taking simply the first channel would open b0,
    // but b1 is the first of type TEXT.
    const std::string band = R"({"id":"s2","name":"Группа","isDm":false,"members":[],"channels":[)"
                             R"({"id":"b0","name":"сцена","type":"VOICE"},{"id":"b1","name":"репетиции","type":"TEXT"}]})";
    doc.click(doc.getByTitle("Войти по приглашению"));
    doc.type(doc.getByPlaceholder("Код приглашения"), "K3Y");
    doc.pressKey(doc.getByPlaceholder("Код приглашения"), "Enter");
    // Set before the invitation is answered, so that a reload following the answer already finds
    // the new space in the list.
    serveSocial(fake.http, "[]", "[" + band + "]");
    answer("/invites/K3Y/accept", 200, band);

    EXPECT_FALSE(doc.findByText("Присоединиться")) << "the dialog closed";
    EXPECT_EQ(channelStore().channelId.peek(), "b1");
    EXPECT_TRUE(MemoryDocument::hasClass(MemoryDocument::parentOf(doc.getByText("репетиции")), "is-active"));
    EXPECT_TRUE(doc.findByText("Вы присоединились к пространству"));
}

TEST_F(RootShellTest, TheConnectionStripShowsOnlyWhileTheLinkHasBeenDownForTwoSecondsAndSaysWhenItIsBack)
{
    const std::string reconnecting = "Нет соединения. Переподключаемся...";
    const std::string restored = "Соединение восстановлено";
    auto notice = [&] { return doc.findByText(reconnecting); };
    serveSocial(fake.http, "[]", "[]");
    start();
    signInThroughTheScreen();
    ASSERT_TRUE(showsMainLayout());
    EXPECT_EQ(realtimeLinkState().peek(), RealtimeLink::State::Connecting);
    acceptSocket();
    EXPECT_EQ(realtimeLinkState().peek(), RealtimeLink::State::Connected);
    EXPECT_EQ(linkHealth(), LinkHealth::Healthy);

    // A brief outage, back within the wait: nothing is ever shown, not even that it is back.
    fake.webSockets.last()->drop();
    // Enough for the first retry to open a new socket, but short of the wait after which the strip
    // would show.
    fake.timers.advance(ReconnectBackoff::firstDelayMs * 3 / 2);
    acceptSocket();
    // The wait goes by twice with the link up, so a strip timer left running from the outage would
    // show itself here.
    fake.timers.advance(connectionNoticeDelayMs * 2);
    EXPECT_FALSE(doc.findByClass("connection-strip"));

    // The service ends the session: the strip comes once the link has been away for the wait,
    // while the service keeps the token's renewal waiting, at the top of the conversation's place.
    fake.webSockets.last()->deliver("41");
    // One millisecond before the wait ends the strip must not be there; the next one brings it.
    // The wait counts from the loss of the link, and the pending refresh does not hold it up.
    fake.timers.advance(connectionNoticeDelayMs - 1);
    EXPECT_FALSE(notice());
    fake.timers.advance(1);
    ASSERT_TRUE(notice());
    Node strip = doc.getByClass("connection-strip");
    EXPECT_EQ(MemoryDocument::attribute(strip, "role"), "status");
    Node anchor = MemoryDocument::parentOf(strip);
    // Climbs from the strip to the element that places it. The loop ends with an empty node if
    // there is none, and the check after it fails.
    while (anchor && !MemoryDocument::hasClass(anchor, "conversation-strip"))
        anchor = MemoryDocument::parentOf(anchor);
    EXPECT_TRUE(anchor) << "laid over the top of the conversation's place";
    // New tokens alone do not end the notice: the socket has still to be accepted, and only then
    // does the text change.
    answer("/auth/refresh", 200, R"({"accessToken":"access-3","refreshToken":"refresh-3"})");
    EXPECT_TRUE(notice()) << "still connecting";
    EXPECT_EQ(acceptSocket(), (nlohmann::json { { "token", "access-3" } }));
    // Back, and caught up (the lists came at once): it says so for a moment, then goes.
    EXPECT_EQ(linkHealth(), LinkHealth::Healthy);
    EXPECT_FALSE(notice());
    ASSERT_TRUE(doc.findByText(restored));
    // The message of success is timed like the wait, checked one millisecond before its end and at
    // its end.
    fake.timers.advance(connectionRestoredMs - 1);
    EXPECT_TRUE(doc.findByText(restored));
    fake.timers.advance(1);
    EXPECT_FALSE(doc.findByClass("connection-strip"));

    // Down again past the wait, then signed out: the strip goes with the period, saying nothing more.
    fake.webSockets.last()->drop();
    fake.timers.advance(connectionNoticeDelayMs);
    ASSERT_TRUE(notice());
    session->logout();
    answer("/auth/logout", 200, "{}");
    ASSERT_TRUE(showsSignIn());
    // Outside a signed-in period there is no state at all, which differs from a link that is down;
    // the strip therefore has nothing to show, however much time passes.
    EXPECT_EQ(realtimeLinkState().peek(), std::nullopt);
    EXPECT_EQ(linkHealth(), std::nullopt);
    fake.timers.advance(connectionNoticeDelayMs * 2);
    EXPECT_FALSE(doc.findByClass("connection-strip"));
}

TEST_F(RootShellTest, TheLinkCountsAsHealthyOnlyOnceWhatItMissedIsInAndPresenceIsUnknownUntilThen)
{
    serveDirectConversationWithBoris();
    auto social = fake.http.responder;
    auto message = borisWrote;
    // Captured by reference, so the test can switch it between connections: while it is true a
    // catch-up read is left pending, and the link stays in the state being checked.
    bool holdCatchUp = false;
    fake.http.responder = [&, social](const HttpRequest& request) -> std::optional<Result<HttpAnswer, TransportError>> {
        if (request.url == apiBaseUrl() + "/channels/dm/messages")
            return HttpAnswer { 200, "[" + message("m1", "из истории") + "]" };
        if (request.url.rfind(apiBaseUrl() + "/channels/dm/messages?after=", 0) == 0 && holdCatchUp)
            return std::nullopt; // left pending for the test
        return social(request);
    };
    auto presenceCaption = [&] { return MemoryDocument::textOf(doc.getByClass("friend-row-presence")); };
    // The colour of the user's own dot on the rail (empty: an empty ring).
    auto ownDot = [&] {
        // Friends' avatars have dots as well, so a dot counts only if one of its ancestors is the
        // rail's profile button. "no dot" differs from the empty colour, so a missing dot is not
        // mistaken for an empty ring.
        for (const Node& dot : doc.allByClass("avatar-dot")) {
            for (Node up = MemoryDocument::parentOf(dot); up; up = MemoryDocument::parentOf(up)) {
                if (MemoryDocument::hasClass(up, "rail-profile"))
                    return MemoryDocument::style(dot, "background-color");
            }
        }
        return std::string("no dot");
    };
    start();
    signInThroughTheScreen();
    // Before the first connection nobody's presence is known, the user's own included.
    EXPECT_EQ(presenceCaption(), "Статус неизвестен");
    // Remembered as the look of an unknown presence; later checks compare against it and need not
    // name a colour for the known states.
    const std::string unknownDot = ownDot();
    EXPECT_EQ(unknownDot, "");
    acceptSocket();
    auto peer = fake.webSockets.last();
    peer->deliver(R"(42["presence:update",{"userId":"u2","status":"ONLINE"}])");
    doc.paint();
    EXPECT_EQ(presenceCaption(), "Online");
    EXPECT_NE(ownDot(), unknownDot);
    doc.click(doc.getByClass("friend-row"));
    EXPECT_TRUE(doc.findByText("из истории"));
    EXPECT_EQ(MemoryDocument::textOf(doc.getByClass("header-subtitle")), "Online");

    // The link goes: the friend's last state no longer counts, nor does the user's own dot.
    holdCatchUp = true;
    peer->drop();
    EXPECT_EQ(linkHealth(), LinkHealth::Reconnecting);
    doc.paint();
    EXPECT_EQ(presenceCaption(), "Статус неизвестен");
    EXPECT_EQ(MemoryDocument::textOf(doc.getByClass("header-subtitle")), "Статус неизвестен");
    EXPECT_EQ(ownDot(), unknownDot);

    // Back: catching up until the open channel's missed messages are in, and only then healthy.
    fake.timers.advance(5000);
    acceptSocket();
    peer = fake.webSockets.last();
    // The friend's state comes in while the link is still catching up. It is kept but not shown,
    // and turns up as "Не беспокоить" once the link is healthy.
    peer->deliver(R"(42["presence:update",{"userId":"u2","status":"DND"}])");
    doc.paint();
    EXPECT_EQ(linkHealth(), LinkHealth::CatchingUp);
    EXPECT_EQ(presenceCaption(), "Статус неизвестен");
    // A connected socket does not hide the strip; what counts is being caught up, so the wait runs
    // out during the catch-up as well.
    fake.timers.advance(connectionNoticeDelayMs * 2);
    EXPECT_TRUE(doc.findByText("Нет соединения. Переподключаемся...")) << "still catching up";
    ASSERT_FALSE(fake.http.pending.empty());
    EXPECT_EQ(fake.http.pending.front()->request.url, apiBaseUrl() + "/channels/dm/messages?after=m1&limit=100");
    // The last missing answer makes the link healthy at once, before any frame is drawn; the page
    // shows the message after the next paint.
    fake.http.respondNext(200, "[" + message("m2", "пока не было связи") + "]");
    EXPECT_EQ(linkHealth(), LinkHealth::Healthy);
    doc.paint();
    EXPECT_TRUE(doc.findByText("пока не было связи"));
    EXPECT_TRUE(doc.findByText("Соединение восстановлено"));
    EXPECT_EQ(presenceCaption(), "Не беспокоить");
    EXPECT_NE(ownDot(), unknownDot);

    // A catch-up read that fails is tried again while the link holds; the link is healthy after.
    peer->drop();
    fake.timers.advance(5000);
    acceptSocket();
    ASSERT_FALSE(fake.http.pending.empty());
    // A refused read neither ends the catch-up nor drops the link: the state stays CatchingUp, and
    // the read is sent again after catchUpRetryMs on the same connection.
    fake.http.respondNext(503, R"({"code":"UNAVAILABLE"})");
    EXPECT_EQ(linkHealth(), LinkHealth::CatchingUp);
    fake.timers.advance(catchUpRetryMs);
    ASSERT_FALSE(fake.http.pending.empty());
    EXPECT_EQ(fake.http.pending.front()->request.url, apiBaseUrl() + "/channels/dm/messages?after=m1&limit=100");
    fake.http.respondNext(200, "[]");
    EXPECT_EQ(linkHealth(), LinkHealth::Healthy);
    holdCatchUp = false;
}

TEST_F(RootShellTest, WhatWaitedInTheOutboxGoesOnceTheLinkIsUpAndASignOutErasesTheUsersOwn)
{
    // A start of the program after one that ended with two messages waiting and a draft.
    auto waiting = [](const std::string& tempId, const std::string& text) {
        return nlohmann::json { { "id", "temp:" + tempId }, { "channelId", "dm" }, { "authorId", "u1" },
            { "author", { { "id", "u1" }, { "username", "anna" }, { "displayName", "Анна" } } }, { "content", text },
            { "stickerId", nullptr }, { "createdAt", "2026-01-01T09:00:00.000Z" }, { "editedAt", nullptr },
            { "clientTempId", tempId }, { "state", "WAITING" } };
    };
    // The stored outbox maps a user's id to that user's messages in order. The entry of u9 belongs
    // to someone else at the same computer and must be neither sent nor erased.
    fake.storage.set(outboxStorageKey, nlohmann::json { { "u1", { waiting("t1", "первое"), waiting("t2", "второе") } },
                                           { "u9", { waiting("x1", "чужое") } } }.dump());
    // Drafts are stored by user and then by channel, so of("dm") finds the text only once u1 is
    // signed in.
    fake.storage.set(draftsStorageKey, R"({"u1":{"dm":"недописанное"}})");
    fake.storage.set("tovik-refresh", "refresh-1");
    serveSocial(fake.http, "[]", "[]");
    start();
    answer("/auth/refresh", 200, R"({"accessToken":"access-2","refreshToken":"refresh-2"})");
    answer("/auth/me", 200, userJson);
    ASSERT_TRUE(showsMainLayout());
    // Two entries, not three: u9's message is not taken in. They are here before the socket is
    // accepted, so they wait for the link.
    EXPECT_EQ(outbox().entries.peek().size(), 2u);
    EXPECT_EQ(drafts().of("dm"), "недописанное");

    acceptSocket();
    std::vector<std::string> sent;
    for (const std::string& frame : fake.webSockets.last()->sent) {
        // The digits in front of the array are skipped by starting at the first bracket; element 1
        // of the array is the payload after the event's name.
        if (frame.find("\"message:send\"") != std::string::npos)
            sent.push_back(nlohmann::json::parse(frame.substr(frame.find('[')))[1]["content"]);
    }
    EXPECT_EQ(sent, (std::vector<std::string> { "первое", "второе" })) << "this user's, in order";

    // Signed out: nothing of this user stays, another user's outbox is left alone.
    session->logout();
    answer("/auth/logout", 200, "{}");
    EXPECT_TRUE(outbox().entries.peek().empty());
    // u1's draft was the only one, so the whole stored entry is gone, while the outbox text
    // remains because u9 is still in it.
    EXPECT_EQ(fake.storage.get(draftsStorageKey), std::nullopt);
    auto left = nlohmann::json::parse(*fake.storage.get(outboxStorageKey));
    EXPECT_FALSE(left.contains("u1"));
    EXPECT_TRUE(left.contains("u9"));
}

TEST_F(RootShellTest, TheRailsSpaceDialogLiesAboveTheMainLayoutAndClosesBackToNone)
{
    serveSocial(fake.http, "[]", "[]");
    start();
    signInThroughTheScreen();
    doc.click(doc.getByTitle("Создать пространство"));
    ASSERT_TRUE(doc.findByText("Новое пространство"));
    Node layer = doc.getByClass("layer-space-dialog");
    Node layout = doc.getByClass("main-layout");
    auto children = MemoryDocument::children(layout);
    // Later siblings are drawn over earlier ones, so being the last child puts the dialog on top.
    EXPECT_EQ(children.back(), layer) << "drawn after everything else of the main layout";
    // Closing has to reset the mode as well as remove the dialog, since the rail's buttons open a
    // dialog by setting that mode.
    doc.click(doc.getByTitle("Закрыть"));
    EXPECT_EQ(shell->state().dialogMode.peek(), SpaceDialogMode::None);
    EXPECT_FALSE(doc.findByText("Новое пространство"));

    doc.click(doc.getByTitle("Войти по приглашению"));
    EXPECT_TRUE(doc.findByText("Присоединиться"));
    EXPECT_TRUE(doc.findByPlaceholder("Код приглашения"));

    // A session lost with the dialog open: the next person does not find it.
    auto request = apiGet("/users/me");
    answer("/users/me", 401, R"({"code":"TOKEN_EXPIRED"})");
    answer("/auth/refresh", 401, R"({"code":"INVALID_REFRESH_TOKEN"})");
    ASSERT_TRUE(showsSignIn());
    signInThroughTheScreen();
    ASSERT_TRUE(showsMainLayout());
    EXPECT_FALSE(doc.findByText("Присоединиться"));
    EXPECT_EQ(shell->state().dialogMode.peek(), SpaceDialogMode::None);
}

}
}
