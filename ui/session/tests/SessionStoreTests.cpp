/*
 * Drives a SessionStore over a fake platform and checks what it shows to views, what it sends and
 * what it leaves in storage. Requests wait in fake.http.pending until a test answers or fails
 * them, and the store's reaction is complete when that call returns, so results are checked on the
 * next line. Retries wait on fake timers that a test moves forward by hand. The API client, token
 * keeper and realtime link are shared by the whole process, so the fixture resets or closes them
 * around each test.
 */
#include "session/SessionStore.h"

#include "api/ApiClient.h"
#include "api/TokenKeeper.h"
#include "platform/fake/FakePlatform.h"
#include "realtime/LinkSlot.h"
#include "realtime/ReconnectBackoff.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

// The same record serves as the whole answer of /auth/me and as the nested user of a sign-in, so
// it must stay a complete JSON object. The id "u1" is what the sign-out action is expected to
// receive.
const char* const userJson = R"({"id":"u1","username":"anna","displayName":"Анна","avatarUrl":null,"statusText":null,"email":"anna@example.com"})";

std::string authResultJson(const std::string& access, const std::string& refresh)
{
    // The tokens are pasted between quotes without escaping, so they must hold no quote or
    // backslash; the user goes in unquoted, as an object.
    return R"({"accessToken":")" + access + R"(","refreshToken":")" + refresh + R"(","user":)" + userJson + "}";
}

class SessionStoreTest : public ::testing::Test {
protected:
    SessionStoreTest()
    {
        // The store is made last because its constructor registers the auth-lost callback with the
        // API client, which has to be reset before that. The fake platform is a member and so
        // already exists when this body runs.
        resetApiClient();
        tokenKeeper().reset();
        store = std::make_unique<SessionStore>();
    }
    // The link sits in a process-wide slot and would otherwise outlive this test's platform; a
    // destructor's body runs before the members are destroyed, so the fake is still there.
    ~SessionStoreTest() override { closeRealtimeLink(); }

    std::string url(const std::string& path) const { return apiBaseUrl() + path; }

    // Answers the oldest pending request, which must go to `path`.
    void answer(const std::string& path, int status, std::string body = {})
    {
        // A failed ASSERT leaves only this helper, not the test that called it. A wrong address is
        // merely reported, and the request is still answered.
        ASSERT_FALSE(fake.http.pending.empty()) << "nothing pending for " << path;
        EXPECT_EQ(fake.http.pending.front()->request.url, url(path));
        fake.http.respondNext(status, std::move(body));
    }

    // A finished start-up with nothing stored: the usual state in which the sign-in screen is used.
    void startSignedOut()
    {
        // With no stored token restore ends before it returns, so the status can be checked
        // without waiting for its future.
        store->restore();
        ASSERT_EQ(store->status.peek(), SessionStatus::Unauthenticated);
    }

    void signIn()
    {
        // Restore comes first so that the status has left Checking. Afterwards "access-1" and
        // "refresh-1" are the tokens held, which the sign-out test relies on. It may run again on
        // the same store once that has signed out.
        startSignedOut();
        auto done = store->login("anna", "secret-1");
        answer("/auth/login", 200, authResultJson("access-1", "refresh-1"));
        ASSERT_TRUE(done.isReady() && done.peek());
    }

    // Declared before the store, so it is destroyed after it.
    FakePlatform fake;
    std::unique_ptr<SessionStore> store;
};

TEST_F(SessionStoreTest, LoginStoresTokensBeforeBecomingAuthenticatedInOneChange)
{
    startSignedOut();
    // Declared before the scope, so the effect that writes to these variables ends before they do.
    std::vector<std::pair<SessionStatus, bool>> seen; // (status, has user) as observers see them
    std::optional<std::string> accessWhenAuthenticated;
    Scope scope;
    runInScope(scope, [&] {
        // The effect runs once at once and again after a change of status or user. Setting the two
        // one after the other, outside a single change, would leave an extra entry such as
        // Authenticated without a user.
        effect([&] {
            seen.emplace_back(store->status.get(), store->user.get().has_value());
            if (store->status.get() == SessionStatus::Authenticated)
                accessWhenAuthenticated = getAccessToken();
        });
    });

    // The spaces around and inside the password must reach the request body unchanged.
    auto done = store->login("anna@example.com", " pass word ");
    EXPECT_TRUE(store->busy.peek());
    ASSERT_EQ(fake.http.pending.size(), 1u);
    EXPECT_EQ(fake.http.pending.front()->request.method, "POST");
    EXPECT_EQ(nlohmann::json::parse(*fake.http.pending.front()->request.body),
        (nlohmann::json { { "identifier", "anna@example.com" }, { "password", " pass word " } }));

    answer("/auth/login", 200, authResultJson("access-1", "refresh-1"));
    ASSERT_TRUE(done.isReady());
    EXPECT_TRUE(done.peek());
    EXPECT_FALSE(store->busy.peek());
    EXPECT_FALSE(store->error.peek().has_value());
    ASSERT_TRUE(store->user.peek().has_value());
    EXPECT_EQ(store->user.peek()->displayName, "Анна");
    // The token was read inside the effect, at the moment the status changed. Had the store
    // announced the sign-in before keeping its tokens, this would be empty, and a view loading
    // data at once would have no token to send.
    EXPECT_EQ(accessWhenAuthenticated, "access-1");
    EXPECT_EQ(fake.storage.get("tovik-refresh"), "refresh-1");
    // Exactly two entries: the effect's first run and one run for the finished sign-in.
    const std::vector<std::pair<SessionStatus, bool>> expected {
        { SessionStatus::Unauthenticated, false }, { SessionStatus::Authenticated, true } };
    EXPECT_EQ(seen, expected);
}

TEST_F(SessionStoreTest, SecondSubmitWhilePendingSendsNothing)
{
    startSignedOut();
    auto first = store->registerAccount({ "a@example.com", "anna", "long-password", std::nullopt });
    // One attempt of each kind is made while the registration is pending, which shows that login
    // and registration share a single guard.
    auto second = store->login("anna", "x");
    auto third = store->registerAccount({ "a@example.com", "anna", "long-password", std::nullopt });
    ASSERT_TRUE(second.isReady() && third.isReady());
    EXPECT_FALSE(second.peek());
    EXPECT_FALSE(third.peek());
    EXPECT_EQ(fake.http.sent.size(), 1u);
    // The refused attempts must not disturb the first one, which still completes with true.
    answer("/auth/register", 201, authResultJson("a", "r"));
    EXPECT_TRUE(first.peek());
}

TEST_F(SessionStoreTest, FailedSignInKeepsStatusAndHoldsTheWholeError)
{
    startSignedOut();
    auto done = store->login("anna", "wrong");
    answer("/auth/login", 401, R"({"code":"INVALID_CREDENTIALS","error":"x"})");
    ASSERT_TRUE(done.isReady());
    EXPECT_FALSE(done.peek());
    EXPECT_EQ(store->status.peek(), SessionStatus::Unauthenticated);
    EXPECT_FALSE(store->busy.peek());
    ASSERT_TRUE(store->error.peek().has_value());
    // The failure can hold several kinds of error; the pointer is checked before use because a
    // null one would mean that the service's answer was not kept as an ApiError.
    const ApiError* error = apiErrorOf(store->error.peek()->failure);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->status, 401);
    EXPECT_EQ(error->code, "INVALID_CREDENTIALS");
    // No refresh token is held, so the 401 is not taken for an expired session.
    EXPECT_EQ(fake.http.countSentTo("/auth/refresh"), 0u);

    // A transport failure is an error too, and the next attempt clears the previous one at once.
    auto again = store->login("anna", "wrong");
    // Checked while the second request is still pending: the old error goes when an attempt
    // starts, not when it ends.
    EXPECT_FALSE(store->error.peek().has_value());
    // failTransport is called on the request itself, so the test takes it off the queue; left
    // there, it would be the one the next answer goes to.
    fake.http.pending.front()->failTransport();
    fake.http.pending.pop_front();
    ASSERT_TRUE(store->error.peek().has_value());
    EXPECT_TRUE(std::holds_alternative<TransportError>(store->error.peek()->failure));

    store->clearError();
    EXPECT_FALSE(store->error.peek().has_value());
}

TEST_F(SessionStoreTest, RegistrationBodyLeavesOutAMissingSignupCode)
{
    // The whole object is compared, so a signupCode key holding null would fail here as well as
    // one holding text.
    EXPECT_EQ(registrationBody({ "a@b.c", "anna", "pw", std::nullopt }),
        (nlohmann::json { { "email", "a@b.c" }, { "username", "anna" }, { "password", "pw" } }));
    EXPECT_EQ(registrationBody({ "a@b.c", "anna", "pw", "KOD" })["signupCode"], "KOD");

    startSignedOut();
    store->registerAccount({ "a@b.c", "anna", "pw", std::nullopt });
    ASSERT_EQ(fake.http.pending.size(), 1u);
    EXPECT_EQ(fake.http.pending.front()->request.url, url("/auth/register"));
    // The same rule once more, on the body that is really sent.
    EXPECT_FALSE(nlohmann::json::parse(*fake.http.pending.front()->request.body).contains("signupCode"));
}

TEST_F(SessionStoreTest, LogoutRevokesTheStoredTokenThenSignsOutEvenWhenTheServiceFails)
{
    for (bool serviceFails : { false, true }) {
        SCOPED_TRACE(serviceFails ? "service unreachable" : "service answers");
        // The fixture is built once for both passes, so its set-up is repeated here, and the list
        // of sent requests starts empty again.
        resetApiClient();
        tokenKeeper().reset();
        fake.http.sent.clear();
        store = std::make_unique<SessionStore>();
        signIn();
        openRealtimeLink(*getAccessToken());
        // Kept in a variable because the link will be gone by the time the socket's end is
        // checked.
        auto peer = fake.webSockets.last();

        auto done = store->logout();
        ASSERT_EQ(fake.http.pending.size(), 1u);
        EXPECT_EQ(fake.http.pending.front()->request.url, url("/auth/logout"));
        EXPECT_EQ(nlohmann::json::parse(*fake.http.pending.front()->request.body),
            (nlohmann::json { { "refreshToken", "refresh-1" } }));
        // Nothing changes until the service has had its say.
        EXPECT_EQ(store->status.peek(), SessionStatus::Authenticated);
        // Both branches must lead to the same end: a user who is offline can still sign out on
        // this computer.
        if (serviceFails) {
            fake.http.pending.front()->failTransport();
            fake.http.pending.pop_front();
        } else {
            answer("/auth/logout", 200, R"({"ok":true})");
        }
        ASSERT_TRUE(done.isReady());
        EXPECT_EQ(store->status.peek(), SessionStatus::Unauthenticated);
        EXPECT_FALSE(store->user.peek().has_value());
        EXPECT_FALSE(getAccessToken().has_value());
        EXPECT_FALSE(fake.storage.get("tovik-refresh").has_value());
        EXPECT_EQ(currentRealtimeLink(), nullptr);
        // Closing the socket and letting go of it both count as the end of the connection.
        EXPECT_TRUE(peer->closedByClient || peer->released);
    }
}

TEST_F(SessionStoreTest, LogoutWithoutStoredTokenSendsNothingAndKeepsTheError)
{
    startSignedOut();
    auto failed = store->login("anna", "wrong");
    answer("/auth/login", 401, R"({"code":"INVALID_CREDENTIALS"})");
    // The failed sign-in has already sent a request, so the count is compared with this value
    // instead of zero.
    const auto sentBefore = fake.http.sent.size();
    auto done = store->logout();
    ASSERT_TRUE(done.isReady());
    EXPECT_EQ(fake.http.sent.size(), sentBefore);
    EXPECT_EQ(store->status.peek(), SessionStatus::Unauthenticated);
    // Signing out does not clear the error: a failed sign-in stays explained on the screen.
    EXPECT_TRUE(store->error.peek().has_value());
}

TEST_F(SessionStoreTest, RestoreWithoutStoredTokenAsksNobody)
{
    auto done = store->restore();
    ASSERT_TRUE(done.isReady());
    EXPECT_EQ(store->status.peek(), SessionStatus::Unauthenticated);
    EXPECT_TRUE(fake.http.sent.empty());
}

TEST_F(SessionStoreTest, RestoreRefreshesThenFetchesTheUser)
{
    // Put into storage before restore is called, as an earlier run of the program would have left
    // it.
    fake.storage.set("tovik-refresh", "stored");
    auto done = store->restore();
    EXPECT_EQ(store->status.peek(), SessionStatus::Checking);
    answer("/auth/refresh", 200, R"({"accessToken":"a2","refreshToken":"r2"})");
    // Fresh tokens alone are not enough: the status waits for the user, so no view sees a
    // signed-in session without one.
    EXPECT_EQ(store->status.peek(), SessionStatus::Checking);
    answer("/auth/me", 200, userJson);
    ASSERT_TRUE(done.isReady());
    EXPECT_EQ(store->status.peek(), SessionStatus::Authenticated);
    EXPECT_EQ(store->user.peek()->id, "u1");
    // The refresh answer carries a new refresh token, and it must replace "stored" for the next
    // start to work.
    EXPECT_EQ(fake.storage.get("tovik-refresh"), "r2");
    EXPECT_FALSE(store->busy.peek());
}

TEST_F(SessionStoreTest, RestoreWithARefusedTokenMakesOneRefreshAndNoUserRequest)
{
    fake.storage.set("tovik-refresh", "revoked");
    auto done = store->restore();
    answer("/auth/refresh", 401, R"({"code":"INVALID_REFRESH_TOKEN"})");
    ASSERT_TRUE(done.isReady());
    EXPECT_EQ(store->status.peek(), SessionStatus::Unauthenticated);
    // The single request is the refresh itself; a refused token ends restore before it asks for
    // the user.
    EXPECT_EQ(fake.http.sent.size(), 1u);
    EXPECT_FALSE(fake.storage.get("tovik-refresh").has_value());
}

TEST_F(SessionStoreTest, RestoreWithTheServiceUnreachableKeepsCheckingAndSignsInOnceItAnswers)
{
    fake.storage.set("tovik-refresh", "stored");
    auto done = store->restore();
    // Fails the oldest request as if the network were down. An empty queue is reported, which also
    // shows that a retry did not start in time.
    auto failNext = [&] {
        ASSERT_FALSE(fake.http.pending.empty());
        fake.http.pending.front()->failTransport();
        fake.http.pending.pop_front();
    };
    failNext();
    EXPECT_FALSE(done.isReady());
    EXPECT_EQ(store->status.peek(), SessionStatus::Checking);
    EXPECT_TRUE(store->unreachable.peek());
    // A transport failure says nothing about the token, so it must stay in storage for the next
    // try.
    EXPECT_EQ(fake.storage.get("tovik-refresh"), "stored");
    EXPECT_TRUE(fake.http.pending.empty()) << "the next try waits";
    // Tried again after the link's reconnection delays: a second failure, then the refresh.
    fake.timers.advance(ReconnectBackoff::firstDelayMs * 3 / 2);
    failNext();
    // Moving forward by the longest delay is enough for whichever wait comes next.
    fake.timers.advance(ReconnectBackoff::ceilingMs);
    answer("/auth/refresh", 200, R"({"accessToken":"a2","refreshToken":"r2"})");
    // The user's record, unreachable once too, then there.
    failNext();
    EXPECT_EQ(store->status.peek(), SessionStatus::Checking);
    EXPECT_EQ(fake.storage.get("tovik-refresh"), "r2") << "a good refresh is kept";
    fake.timers.advance(ReconnectBackoff::ceilingMs);
    answer("/auth/me", 200, userJson);
    ASSERT_TRUE(done.isReady());
    EXPECT_EQ(store->status.peek(), SessionStatus::Authenticated);
    EXPECT_FALSE(store->unreachable.peek());
    // Two failed refreshes and one good one make three. The retry after the failed user request
    // asks only for the user again, or this would be four.
    EXPECT_EQ(fake.http.countSentTo("/auth/refresh"), 3u);
}

TEST_F(SessionStoreTest, SigningOutRunsTheSignOutActionWithTheUsersIdFirst)
{
    signIn();
    std::vector<std::string> signedOut;
    // The expectation inside runs when the store calls the action, which is how the order is
    // checked.
    store->onSignOut([&](const std::string& userId) {
        signedOut.push_back(userId);
        EXPECT_EQ(store->status.peek(), SessionStatus::Authenticated) << "before the session ends";
    });
    store->logout();
    // The request is still unanswered here, so the action does not wait for the service.
    EXPECT_EQ(signedOut, std::vector<std::string> { "u1" });
    answer("/auth/logout", 200, "{}");
    EXPECT_EQ(store->status.peek(), SessionStatus::Unauthenticated);
    // A lost session is no sign-out: what the user kept stays for their next sign-in.
    signIn();
    auto request = apiGet("/friends");
    answer("/friends", 401, R"({"code":"TOKEN_EXPIRED"})");
    // The 401 on /friends makes the client try a refresh, and its refusal ends the session through
    // the auth-lost callback.
    answer("/auth/refresh", 401, R"({"code":"INVALID_REFRESH_TOKEN"})");
    EXPECT_EQ(store->status.peek(), SessionStatus::Unauthenticated);
    // The action is still registered during the second sign-in, so a count of 1 shows that this
    // path does not call it.
    EXPECT_EQ(signedOut.size(), 1u);
}

TEST_F(SessionStoreTest, FailedUserFetchAfterGoodRefreshDropsTheTokenSoTheNextStartAsksNobody)
{
    fake.storage.set("tovik-refresh", "stored");
    auto done = store->restore();
    answer("/auth/refresh", 200, R"({"accessToken":"a2","refreshToken":"r2"})");
    // A 500 is an answer, unlike the transport failure that restore retries, so restore gives up
    // and drops even the "r2" it has just received.
    answer("/auth/me", 500, R"({"code":"INTERNAL"})");
    ASSERT_TRUE(done.isReady());
    EXPECT_EQ(store->status.peek(), SessionStatus::Unauthenticated);
    EXPECT_FALSE(getAccessToken().has_value());
    EXPECT_FALSE(fake.storage.get("tovik-refresh").has_value());

    // The next start of the program.
    resetApiClient();
    // Stands for a new process: what was held in memory is gone while fake.storage remains, so
    // only a token left in storage could make the next start send a request.
    tokenKeeper().reset();
    SessionStore next;
    const auto sentBefore = fake.http.sent.size();
    next.restore();
    EXPECT_EQ(next.status.peek(), SessionStatus::Unauthenticated);
    EXPECT_EQ(fake.http.sent.size(), sentBefore);
}

TEST_F(SessionStoreTest, RefusedRefreshDuringUseSignsOutAndClosesTheLink)
{
    signIn();
    openRealtimeLink(*getAccessToken());
    ASSERT_NE(currentRealtimeLink(), nullptr);

    // An ordinary request is enough to end the session; the session store takes no part in sending
    // it.
    auto request = apiGet("/friends");
    answer("/friends", 401, R"({"code":"TOKEN_EXPIRED"})");
    answer("/auth/refresh", 401, R"({"code":"INVALID_REFRESH_TOKEN"})");
    // The caller's request completes too, instead of staying pending when the refresh is refused.
    ASSERT_TRUE(request.isReady());
    EXPECT_EQ(store->status.peek(), SessionStatus::Unauthenticated);
    EXPECT_FALSE(store->user.peek().has_value());
    EXPECT_EQ(currentRealtimeLink(), nullptr);
    EXPECT_FALSE(store->busy.peek());
}

TEST_F(SessionStoreTest, SetUserReplacesTheSignedInUser)
{
    signIn();
    // A copy is edited, so the store's own record stays the same until setUser replaces it.
    User edited = *store->user.peek();
    edited.displayName = "Аня";
    store->setUser(edited);
    EXPECT_EQ(store->user.peek()->displayName, "Аня");
    EXPECT_EQ(store->status.peek(), SessionStatus::Authenticated);
}

}
}
