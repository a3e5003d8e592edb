/*
 * Exercises the keeper of the refresh token over fake storage, a fake host bridge and fake HTTP.
 * Without a host the token lives in local storage; with one, it is loaded and written by host
 * commands while a cached copy answers reads. Each test first chooses the backend, then calls
 * init(), and answers pending host or HTTP calls by hand to fix the order of events. The restore
 * tests trade the stored token for a new pair and check what survives success, refusal and a
 * failed transport.
 */
#include "api/tests/ApiFixture.h"

namespace tovik {
namespace {

using nlohmann::json;

class TokenKeeperTest : public ApiFixture {
protected:
    // Must run before init(), which picks between local storage and the host.
    void withHost() { fake.hostBridge.isPresent = true; }
    // Takes the names from the full record of calls, answered or not, so a test can compare the
    // order of sending.
    std::vector<std::string> hostCommands() const
    {
        std::vector<std::string> commands;
        for (const auto& call : fake.hostBridge.calls)
            commands.push_back(call->command);
        return commands;
    }
};

TEST_F(TokenKeeperTest, LocalStorageWithoutHost)
{
    fake.storage.set("tovik-refresh", "r0");
    auto init = tokenKeeper().init();
    // Local storage answers within the call, so the future is ready at once; with a host it stays
    // open until the reply.
    EXPECT_TRUE(init.isReady());
    EXPECT_EQ(tokenKeeper().get(), "r0");

    tokenKeeper().save("r1");
    EXPECT_EQ(fake.storage.get("tovik-refresh"), "r1"); // plain text, not JSON
    tokenKeeper().clear();
    EXPECT_EQ(tokenKeeper().get(), std::nullopt);
    EXPECT_EQ(fake.storage.get("tovik-refresh"), std::nullopt);
    EXPECT_TRUE(fake.hostBridge.calls.empty());
}

TEST_F(TokenKeeperTest, HostLoadsAndWritesWithoutWaiting)
{
    withHost();
    // A token in local storage must be neither read nor overwritten while a host is present; the
    // last check of this test relies on it.
    fake.storage.set("tovik-refresh", "ignored");
    auto init = tokenKeeper().init();
    EXPECT_FALSE(init.isReady());
    fake.hostBridge.pending.front()->reply.resolve(json("r0"));
    EXPECT_TRUE(init.isReady());
    EXPECT_EQ(tokenKeeper().get(), "r0");

    // The cache answers before the host has confirmed anything.
    tokenKeeper().save("r1");
    EXPECT_EQ(tokenKeeper().get(), "r1");
    tokenKeeper().clear();
    EXPECT_EQ(tokenKeeper().get(), std::nullopt);
    tokenKeeper().save("r2");
    EXPECT_EQ(tokenKeeper().get(), "r2");

    // Only the load has been answered by now, so the list also shows that a write does not wait
    // for the reply to the one before it.
    EXPECT_EQ(hostCommands(), (std::vector<std::string> { "load_refresh_token", "save_refresh_token", "clear_refresh_token", "save_refresh_token" }));
    EXPECT_EQ(fake.hostBridge.calls[0]->arguments, json::object());
    EXPECT_EQ(fake.hostBridge.calls[1]->arguments, (json { { "token", "r1" } }));
    EXPECT_EQ(fake.hostBridge.calls[2]->arguments, json::object());

    // Refusals of the writes change nothing.
    for (auto& call : fake.hostBridge.pending)
        call->reply.resolve(std::string("credential store locked"));
    EXPECT_EQ(tokenKeeper().get(), "r2");
    EXPECT_EQ(fake.storage.get("tovik-refresh"), "ignored");
}

TEST_F(TokenKeeperTest, FailedOrEmptyLoadMeansNoToken)
{
    withHost();
    // A plain string is the host's refusal, while json values are answers. Of those, only a JSON
    // string counts as a token, so null and 42 both mean none.
    const FakeHostBridge::Outcome answers[] = { std::string("no keyring"), json(nullptr), json(42) };
    for (const auto& outcome : answers) {
        // Leaves a cached token behind, so the final nullopt shows that it did not survive into
        // the new load.
        tokenKeeper().save("stale");
        // Drops the unanswered save, so that the reply below goes to the load sent by init().
        fake.hostBridge.pending.clear();
        tokenKeeper().reset();
        auto init = tokenKeeper().init();
        fake.hostBridge.pending.back()->reply.resolve(outcome);
        EXPECT_TRUE(init.isReady());
        EXPECT_EQ(tokenKeeper().get(), std::nullopt);
    }
}

TEST_F(TokenKeeperTest, LoadAnsweringAfterASaveDoesNotUndoIt)
{
    withHost();
    auto init = tokenKeeper().init();
    tokenKeeper().save("fresh");
    // The first recorded call is the load, since init() ran before save(). Its late answer
    // completes init() but must not replace the newer token.
    fake.hostBridge.calls.front()->reply.resolve(json("older"));
    EXPECT_TRUE(init.isReady());
    EXPECT_EQ(tokenKeeper().get(), "fresh");
}

TEST_F(TokenKeeperTest, RestoreWithNothingStoredSendsNothing)
{
    tokenKeeper().init();
    auto restored = tokenKeeper().restoreByRefresh();
    EXPECT_FALSE(settled(restored));
    EXPECT_TRUE(fake.http.sent.empty());
}

TEST_F(TokenKeeperTest, RestoreRenewsTheStoredToken)
{
    fake.storage.set("tovik-refresh", "r0");
    tokenKeeper().init();
    auto restored = tokenKeeper().restoreByRefresh();
    // Stops the test here when nothing was sent, because front() on an empty queue is undefined.
    ASSERT_EQ(fake.http.pending.size(), 1u);
    EXPECT_EQ(fake.http.pending.front()->request.body, "{\"refreshToken\":\"r0\"}");
    fake.http.respondNext(200, R"({"accessToken":"a1","refreshToken":"r1"})");
    EXPECT_TRUE(settled(restored));
    EXPECT_EQ(getAccessToken(), "a1");
    // The refresh token is replaced along with the access token: r0 was spent on the request, and
    // r1 must reach both the cache and storage.
    EXPECT_EQ(tokenKeeper().get(), "r1");
    EXPECT_EQ(fake.storage.get("tovik-refresh"), "r1");
}

TEST_F(TokenKeeperTest, RestoreRefusedClearsTheCredential)
{
    withHost();
    int authLost = 0;
    // Registered before the restore, so the loss is counted when the 401 arrives.
    onAuthLost([&] { ++authLost; });
    auto init = tokenKeeper().init();
    fake.hostBridge.pending.front()->reply.resolve(json("r0"));
    auto restored = tokenKeeper().restoreByRefresh();
    fake.http.respondNext(401, R"({"code":"INVALID_REFRESH_TOKEN"})");
    EXPECT_FALSE(settled(restored));
    EXPECT_EQ(tokenKeeper().get(), std::nullopt);
    // Clearing the cache is not enough: the host must also be told, or the refused token would
    // load again at the next start.
    EXPECT_EQ(fake.hostBridge.calls.back()->command, "clear_refresh_token");
    EXPECT_EQ(authLost, 1);
}

TEST_F(TokenKeeperTest, RestoreUnreachableKeepsTheToken)
{
    fake.storage.set("tovik-refresh", "r0");
    tokenKeeper().init();
    auto restored = tokenKeeper().restoreByRefresh();
    // No answer says nothing about whether the token is valid, so unlike a 401 it must leave both
    // copies in place.
    failTransportNext();
    EXPECT_FALSE(settled(restored));
    EXPECT_EQ(tokenKeeper().get(), "r0");
    EXPECT_EQ(fake.storage.get("tovik-refresh"), "r0");
}

}
}
