/*
 * Drives the API client against a fake HTTP transport and fake storage: a test makes calls,
 * answers them by hand in queue order, then inspects the settled futures, the requests sent and
 * the tokens kept. The first tests cover building requests and turning answers into values or
 * errors. The later ones cover renewing tokens after a 401: calls that fail together wait for one
 * refresh, then are repeated with the new token or fail together when the refresh is refused.
 * Order matters, because an answer goes to the oldest pending request.
 */
#include "api/tests/ApiFixture.h"

namespace tovik {
namespace {

using nlohmann::json;
using Headers = std::vector<std::pair<std::string, std::string>>;

class ApiClientTest : public ApiFixture {
protected:
    std::string url(const std::string& path) const { return apiBaseUrl() + path; }

    // Answers the oldest pending request, which must go to `path`.
    void answer(const std::string& path, int status, std::string body = {})
    {
        // A fatal assertion leaves only this helper, not the test, but it keeps front() from
        // running on an empty queue.
        ASSERT_FALSE(fake.http.pending.empty()) << "nothing pending for " << path;
        EXPECT_EQ(fake.http.pending.front()->request.url, url(path));
        fake.http.respondNext(status, std::move(body));
    }

    // Counts the calls of the handler; it stays at zero unless the test calls watchAuthLost()
    // first.
    int authLostCalls = 0;
    void watchAuthLost()
    {
        onAuthLost([this] { ++authLostCalls; });
    }
};

TEST_F(ApiClientTest, BuildsHeadersAndBodiesInOrder)
{
    // These two go out before setTokens, so they must carry no authorization header; the three
    // after it must.
    apiGet("/auth/me");
    apiPost("/friends/requests/r1/accept");
    setTokens("a1", "r1");
    apiPost("/spaces/s1/invites", json::object());
    apiPatch("/users/me", json { { "displayName", "Иван \xFF" } });
    apiDelete("/friends/u1");

    const Headers plain { { "content-type", "application/json" } };
    const Headers authed { { "content-type", "application/json" }, { "authorization", "Bearer a1" } };
    struct Expected {
        const char* method;
        const char* path;
        const Headers& headers;
        std::optional<std::string> body;
    };
    // The entries hold references to the two header lists above, which therefore have to outlive
    // this table. No body at all (nullopt) is told apart from an empty object.
    const Expected expected[] = {
        { "GET", "/auth/me", plain, std::nullopt },
        { "POST", "/friends/requests/r1/accept", plain, std::nullopt },
        { "POST", "/spaces/s1/invites", authed, "{}" },
        // Non-ASCII as itself; a broken byte becomes U+FFFD instead of failing the request.
        { "PATCH", "/users/me", authed, "{\"displayName\":\"Иван \xEF\xBF\xBD\"}" },
        { "DELETE", "/friends/u1", authed, std::nullopt },
    };
    // Fatal, because the loop indexes `sent` by the length of the table.
    ASSERT_EQ(fake.http.sent.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& request = fake.http.sent[i];
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(request.method, expected[i].method);
        EXPECT_EQ(request.url, url(expected[i].path));
        EXPECT_EQ(request.headers, expected[i].headers);
        EXPECT_EQ(request.body, expected[i].body);
    }
}

TEST_F(ApiClientTest, TurnsAnswersIntoValuesAndErrors)
{
    // `value` has two uses: the whole parsed answer when `ok`, otherwise the members the ApiError
    // should carry.
    struct Case {
        int status;
        std::string body;
        bool ok;
        json value;             // the value, or the ApiError's members
        int errorStatus = 0;    // 0: not an ApiError (a ParseError)
        std::optional<std::string> code {};
    };
    // A body that is not JSON is a ParseError even under a 502, while an empty 500 or a JSON list
    // under a 404 still gives an ApiError that holds just the HTTP status. A numeric `status` in
    // the body wins over the real one, so 403 with 418 inside reads as 418.
    const Case cases[] = {
        { 204, "", true, nullptr },
        { 200, "{\"id\":\"u1\",\"extra\":[1]}", true, { { "id", "u1" }, { "extra", { 1 } } } },
        { 200, "\xEF\xBB\xBF[\"\xC3\"]", true, { "\xEF\xBF\xBD" } }, // byte-order mark dropped, broken byte replaced
        { 200, "<html>", false, nullptr },
        // Nesting deep enough to exhaust the stack is refused as not JSON.
        { 200, std::string(200'000, '[') + std::string(200'000, ']'), false, nullptr },
        { 502, "<html>bad gateway</html>", false, nullptr },
        { 500, "", false, { { "status", 500 } }, 500 },
        { 404, "[1,2]", false, { { "status", 404 } }, 404 },
        { 403, "{\"code\":\"NOT_A_MEMBER\",\"status\":418}", false, { { "status", 418 }, { "code", "NOT_A_MEMBER" } }, 418, "NOT_A_MEMBER" },
        // A status that is not a number is carried but cannot replace the HTTP status.
        { 400, "{\"status\":\"bad\"}", false, { { "status", "bad" } }, 400 },
    };
    for (const auto& c : cases) {
        // Cut to 80 characters because one body is 400,000 brackets long.
        SCOPED_TRACE(c.body.substr(0, 80));
        auto future = apiGet("/x");
        answer("/x", c.status, c.body);
        const auto& result = settled(future);
        ASSERT_EQ(result.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(result.value(), c.value);
        } else if (c.errorStatus == 0) {
            EXPECT_TRUE(std::holds_alternative<ParseError>(result.error()));
        } else {
            const auto& error = apiError(future);
            EXPECT_EQ(error.status, c.errorStatus);
            EXPECT_EQ(error.code, c.code);
            EXPECT_EQ(error.members, c.value);
        }
    }
}

TEST_F(ApiClientTest, ReadsTheKnownErrorMembers)
{
    auto future = apiPost("/users/me/username", json { { "username", "ivan" } });
    answer("/users/me/username", 409,
        R"({"code":"USERNAME_CHANGE_COOLDOWN","nextAllowedAt":"2026-01-02T00:00:00.000Z","reasons":["TOO_SHORT","RESERVED"],"other":true})");
    const auto& error = apiError(future);
    EXPECT_EQ(error.status, 409);
    EXPECT_EQ(error.code, "USERNAME_CHANGE_COOLDOWN");
    EXPECT_EQ(error.nextAllowedAt, "2026-01-02T00:00:00.000Z");
    EXPECT_EQ(error.reasons, (std::vector<std::string> { "TOO_SHORT", "RESERVED" }));
    // Members without a field of their own stay reachable through `members`.
    EXPECT_EQ(error.members["other"], true);
}

TEST_F(ApiClientTest, TransportFailureReachesTheCallerUnchanged)
{
    setTokens("a1", "r1");
    auto future = apiGet("/friends");
    failTransportNext();
    const auto& result = settled(future);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(std::holds_alternative<TransportError>(result.error()));
    // The failure of an ordinary request leaves the access token in place.
    EXPECT_EQ(getAccessToken(), "a1");
}

TEST_F(ApiClientTest, EncodesPathSegments)
{
    // Escapes are made per UTF-8 byte, so К, which is D0 9A, gives %D0%9A. In the dot cases the
    // percent sign is itself escaped: %252E decodes once to %2E, which is still not a dot.
    const std::pair<std::string, std::string> cases[] = {
        { "AZaz09-._~", "AZaz09-._~" },
        { "a/b", "a%2Fb" },
        { "?#% &+", "%3F%23%25%20%26%2B" },
        { "Код", "%D0%9A%D0%BE%D0%B4" },
        // A bare dot segment would be resolved away by the URL parser and reach another endpoint.
        { "..", "%252E%252E" },
        { ".", "%252E" },
        { "...", "..." },
    };
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(pathSegment(text), encoded) << text;
}

TEST_F(ApiClientTest, ConcurrentUnauthorizedRequestsShareOneRefresh)
{
    setTokens("old", "r1");
    watchAuthLost();
    auto first = apiGet("/friends");
    auto second = apiGet("/friends/requests");
    auto third = apiGet("/spaces");
    answer("/friends", 401);
    answer("/friends/requests", 401);
    answer("/spaces", 401);
    // Three 401s but one refresh: the later two must join the one already pending.
    EXPECT_EQ(fake.http.countSentTo("/auth/refresh"), 1u);

    // This reference is read only while the refresh is still pending, before the answer below
    // takes it off the queue.
    const auto& refresh = fake.http.pending.front()->request;
    EXPECT_EQ(refresh.method, "POST");
    EXPECT_EQ(refresh.headers, (Headers { { "content-type", "application/json" } }));
    EXPECT_EQ(refresh.body, "{\"refreshToken\":\"r1\"}");
    answer("/auth/refresh", 200, R"({"accessToken":"new","refreshToken":"r2"})");

    ASSERT_EQ(fake.http.pending.size(), 3u);
    // Authorization is the last header, after content-type, so back() finds it.
    for (const auto& exchange : fake.http.pending)
        EXPECT_EQ(exchange->request.headers.back().second, "Bearer new");
    answer("/friends", 200, "[]");
    answer("/friends/requests", 200, R"({"incoming":[],"outgoing":[]})");
    answer("/spaces", 200, "[]");
    EXPECT_TRUE(settled(first).ok());
    EXPECT_TRUE(settled(second).ok());
    EXPECT_TRUE(settled(third).ok());
    EXPECT_EQ(getAccessToken(), "new");
    EXPECT_EQ(getStoredRefresh(), "r2");
    EXPECT_EQ(fake.storage.get("tovik-refresh"), "r2");
    EXPECT_EQ(authLostCalls, 0);

    // A 401 after that refresh settled starts a new one.
    auto later = apiGet("/auth/me");
    answer("/auth/me", 401);
    EXPECT_EQ(fake.http.countSentTo("/auth/refresh"), 2u);
    EXPECT_EQ(fake.http.pending.front()->request.body, "{\"refreshToken\":\"r2\"}");
}

TEST_F(ApiClientTest, SecondUnauthorizedAnswerIsFinal)
{
    setTokens("old", "r1");
    auto future = apiGet("/auth/me");
    answer("/auth/me", 401);
    answer("/auth/refresh", 200, R"({"accessToken":"new","refreshToken":"r2"})");
    // The repeat gets a 401 of its own. It must go to the caller with its code instead of starting
    // another refresh, or the two could alternate without end.
    answer("/auth/me", 401, R"({"code":"TOKEN_EXPIRED"})");
    EXPECT_EQ(apiError(future).status, 401);
    EXPECT_EQ(apiError(future).code, "TOKEN_EXPIRED");
    EXPECT_EQ(fake.http.countSentTo("/auth/refresh"), 1u);
    EXPECT_TRUE(fake.http.pending.empty());
}

class RefusedRefreshTest : public ApiClientTest, public ::testing::WithParamInterface<int> { };

TEST_P(RefusedRefreshTest, EndsTheSessionOnceForEveryWaiter)
{
    const int refusal = GetParam();
    setTokens("old", "r1");
    watchAuthLost();
    auto first = apiGet("/friends");
    auto second = apiPost("/spaces", json { { "name", "x" } });
    answer("/friends", 401);
    answer("/spaces", 401);
    // An unreadable body must not turn the refusal into a ParseError: the status alone ends the
    // session.
    answer("/auth/refresh", refusal, "not even JSON");

    for (const auto* future : { &first, &second }) {
        EXPECT_EQ(apiError(*future).status, refusal);
        EXPECT_EQ(apiError(*future).code, "REFRESH_FAILED");
    }
    EXPECT_EQ(authLostCalls, 1);
    EXPECT_EQ(getAccessToken(), std::nullopt);
    EXPECT_EQ(getStoredRefresh(), std::nullopt);
    EXPECT_EQ(fake.storage.get("tovik-refresh"), std::nullopt);
    EXPECT_TRUE(fake.http.pending.empty()); // nothing repeated
}

INSTANTIATE_TEST_SUITE_P(Statuses, RefusedRefreshTest, ::testing::Values(401, 500));

TEST_F(ApiClientTest, UnreachableOrGarbledRefreshKeepsTheTokens)
{
    setTokens("old", "r1");
    watchAuthLost();

    // A failed refresh has to leave room for the next: the second 401 below starts a new one,
    // which is answered without a refreshToken and so cannot be used.
    auto first = apiGet("/friends");
    answer("/friends", 401);
    failTransportNext();
    EXPECT_TRUE(std::holds_alternative<TransportError>(settled(first).error()));

    auto second = apiGet("/friends");
    answer("/friends", 401);
    answer("/auth/refresh", 200, R"({"accessToken":"only"})");
    EXPECT_TRUE(std::holds_alternative<ParseError>(settled(second).error()));

    EXPECT_EQ(authLostCalls, 0);
    EXPECT_EQ(getAccessToken(), "old");
    EXPECT_EQ(getStoredRefresh(), "r1");
    EXPECT_EQ(fake.storage.get("tovik-refresh"), "r1");
}

TEST_F(ApiClientTest, WithoutRefreshTokenNothingIsRenewed)
{
    watchAuthLost();
    // With no token stored the future is ready at once, carrying a 401 made by the client itself,
    // since nothing was sent.
    auto refresh = sharedRefresh();
    EXPECT_EQ(apiError(refresh).status, 401);
    EXPECT_EQ(apiError(refresh).code, "NO_REFRESH_TOKEN");
    EXPECT_TRUE(fake.http.sent.empty());

    // As at sign-in: the 401 reaches the caller as the service sent it.
    auto login = apiPost("/auth/login", json { { "identifier", "ivan" }, { "password", "x" } });
    answer("/auth/login", 401, R"({"code":"INVALID_CREDENTIALS"})");
    EXPECT_EQ(apiError(login).code, "INVALID_CREDENTIALS");
    EXPECT_EQ(fake.http.sent.size(), 1u);
    EXPECT_EQ(authLostCalls, 0);
}

TEST_F(ApiClientTest, WaiterAskingAgainStartsAFreshRefresh)
{
    setTokens("old", "r1");
    auto first = sharedRefresh();
    EXPECT_FALSE(sharedRefresh().isReady()); // the same pending refresh
    // Starts out invalid, so valid() below proves that the callback ran.
    Future<ApiResult<Done>> again;
    // The callback runs while the first refresh is settling; asking there must not hand back the
    // one that has just finished.
    first.then([&](const ApiResult<Done>&) { again = sharedRefresh(); });
    answer("/auth/refresh", 200, R"({"accessToken":"a2","refreshToken":"r2"})");
    ASSERT_TRUE(again.valid());
    EXPECT_FALSE(again.isReady());
    EXPECT_EQ(fake.http.countSentTo("/auth/refresh"), 2u);
}

TEST_F(ApiClientTest, SignOutDuringRefreshStaysSignedOut)
{
    setTokens("old", "r1");
    watchAuthLost();
    auto refresh = sharedRefresh();
    // The session ends while the refresh is in flight, so its successful answer must neither store
    // a2 and r2 nor report success.
    clear();
    answer("/auth/refresh", 200, R"({"accessToken":"a2","refreshToken":"r2"})");
    EXPECT_FALSE(settled(refresh).ok());
    EXPECT_EQ(getAccessToken(), std::nullopt);
    EXPECT_EQ(getStoredRefresh(), std::nullopt);
    EXPECT_EQ(fake.storage.get("tovik-refresh"), std::nullopt);

    // A refusal that lands after a new sign-in leaves the new session alone.
    setTokens("b1", "q1");
    auto stale = sharedRefresh();
    // Replaces the pair the pending refresh was started with, so its 401 concerns q1 only.
    setTokens("b2", "q2");
    answer("/auth/refresh", 401);
    EXPECT_EQ(apiError(stale).code, "REFRESH_FAILED");
    EXPECT_EQ(getAccessToken(), "b2");
    EXPECT_EQ(getStoredRefresh(), "q2");
    EXPECT_EQ(authLostCalls, 0);
}

}
}
