#include "shell/RootShell.h"

#include "api/ApiClient.h"
#include "api/TokenKeeper.h"
#include "dom/MemoryDocument.h"
#include "platform/fake/FakePlatform.h"
#include "realtime/LinkSlot.h"
#include "update/UpdateStore.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

using dom::MemoryDocument;
using dom::Node;

const char* const userJson = R"({"id":"u1","username":"anna","displayName":"Анна","avatarUrl":null,"statusText":null,"email":"anna@example.com"})";

class RootShellTest : public ::testing::Test {
protected:
    RootShellTest()
    {
        resetApiClient();
        tokenKeeper().reset();
        session = std::make_unique<SessionStore>();
        preferences = std::make_unique<PreferencesStore>();
    }
    ~RootShellTest() override
    {
        shell.reset();
        closeRealtimeLink();
        fake.timers.runDue();
    }

    void start(RootShellOptions options = {}) { shell = std::make_unique<RootShell>(doc.body(), *session, *preferences, std::move(options)); }

    // Options whose realtime handlers only write down what reached them.
    RootShellOptions recordingOptions()
    {
        RootShellOptions options;
        options.wiring.atStart = { [this] { calls.push_back("start"); } };
        options.wiring.handlers = {
            { "connect", [this](const nlohmann::json&) { calls.push_back("connect 1"); } },
            { "message:new", [this](const nlohmann::json& payload) { calls.push_back("message:new " + payload.value("id", "")); } },
            { "connect", [this](const nlohmann::json&) { calls.push_back("connect 2"); } },
        };
        return options;
    }

    void answer(const std::string& path, int status, const std::string& body)
    {
        ASSERT_FALSE(fake.http.pending.empty()) << "nothing pending for " << path;
        EXPECT_EQ(fake.http.pending.front()->request.url, apiBaseUrl() + path);
        fake.http.respondNext(status, body);
    }

    // Plays the service's side of the newest socket up to an accepted CONNECT; returns the token
    // the client presented.
    nlohmann::json acceptSocket()
    {
        auto peer = fake.webSockets.last();
        peer->accept();
        peer->deliver(R"(0{"sid":"e1","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})");
        EXPECT_FALSE(peer->sent.empty());
        nlohmann::json auth = peer->sent.empty() ? nlohmann::json() : nlohmann::json::parse(peer->sent.front().substr(2));
        peer->deliver(R"(40{"sid":"s1"})");
        return auth;
    }

    void signInThroughTheScreen()
    {
        doc.type(doc.getByPlaceholder("Email или имя пользователя"), "anna");
        doc.type(doc.getByPlaceholder("Пароль"), "secret-1");
        doc.click(doc.getByClass("primary-button"));
        answer("/auth/login", 200, std::string(R"({"accessToken":"access-2","refreshToken":"refresh-2","user":)") + userJson + "}");
    }

    bool showsSignIn() { return static_cast<bool>(doc.findByClass("signin")); }
    bool showsMainLayout() { return static_cast<bool>(doc.findByClass("main-layout")); }

    FakePlatform fake;
    MemoryDocument doc;
    std::unique_ptr<SessionStore> session;
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<RootShell> shell;
    std::vector<std::string> calls;
};

TEST_F(RootShellTest, ShowsCheckingUntilRestoreEndsThenTheSignInScreen)
{
    fake.storage.set("tovik-refresh", "revoked");
    start();
    Node checking = doc.getByText("Входим...");
    EXPECT_TRUE(MemoryDocument::hasClass(checking, "checking"));
    EXPECT_FALSE(showsSignIn());

    answer("/auth/refresh", 401, R"({"code":"INVALID_REFRESH_TOKEN"})");
    EXPECT_TRUE(showsSignIn());
    EXPECT_FALSE(doc.findByText("Входим..."));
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
    answer("/auth/refresh", 200, R"({"accessToken":"access-1","refreshToken":"refresh-1"})");
    EXPECT_TRUE(fake.webSockets.peers.empty()) << "no link before the user is known";
    answer("/auth/me", 200, userJson);
    ASSERT_TRUE(showsMainLayout());
    ASSERT_EQ(fake.webSockets.peers.size(), 1u);
    EXPECT_EQ(acceptSocket(), (nlohmann::json { { "token", "access-1" } }));
    fake.webSockets.last()->deliver(R"(42["message:new",{"id":"m1"}])");
    EXPECT_EQ(calls, (std::vector<std::string> { "start", "connect 1", "connect 2", "message:new m1" }));

    // Sign-out: the link goes, and nothing registered on it runs again.
    auto firstPeer = fake.webSockets.last();
    session->logout();
    answer("/auth/logout", 200, "{}");
    EXPECT_TRUE(showsSignIn());
    EXPECT_EQ(currentRealtimeLink(), nullptr);
    EXPECT_TRUE(firstPeer->closedByClient || firstPeer->released);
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
    fake.timers.advance(updateCheckIntervalMs - 1);
    EXPECT_EQ(checks, 1);
    fake.timers.advance(1);
    EXPECT_EQ(checks, 2);
    fake.timers.advance(updateCheckIntervalMs);
    EXPECT_EQ(checks, 3);
    shell.reset();
    fake.timers.advance(updateCheckIntervalMs);
    EXPECT_EQ(checks, 3);
}

TEST_F(RootShellTest, TheUpdateBannerLiesOverTheSignInScreenAndTheMainLayout)
{
    // Inside the desktop host, with no stored sign-in and 0.2.0 on offer.
    fake.hostBridge.isPresent = true;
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
    doc.click(profile);
    EXPECT_TRUE(preferences->profileOpen.peek());
}

}
}
