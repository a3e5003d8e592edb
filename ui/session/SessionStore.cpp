/*
 * Keeps who is signed in and moves the session between Checking, Authenticated and Unauthenticated
 * for those who follow its fields. Login and registration differ only in path and body and share
 * signIn; restore reaches the same state at start from a stored refresh token, waiting out a lost
 * connection. signOutLocally is the common way out, for a logout and for authorisation reported
 * lost by the API client.
 */
#include "session/SessionStore.h"

#include "api/ApiClient.h"
#include "api/TokenKeeper.h"
#include "platform/Platform.h"
#include "realtime/LinkSlot.h"
#include "realtime/ReconnectBackoff.h"

#include <variant>

namespace tovik {

SessionStore::SessionStore()
{
    onAuthLost([this] { signOutLocally(); });
}

nlohmann::json registrationBody(const RegistrationPayload& payload)
{
    nlohmann::json body = {
        { "email", payload.email },
        { "username", payload.username },
        { "password", payload.password },
    };
    if (payload.signupCode)
        body["signupCode"] = *payload.signupCode;
    return body;
}

// Takes over the public fields when the record is the signed-in user's own and keeps the user's
// other fields from the current value. A record that changes nothing sets nothing; one for
// somebody else, or with nobody signed in, is ignored.
void SessionStore::applyPublicRecord(const PublicUser& record)
{
    std::optional<User> current = user.peek();
    if (!current || current->id != record.id)
        return;
    User next = *current;
    next.username = record.username;
    next.displayName = record.displayName;
    next.avatarUrl = record.avatarUrl;
    next.statusText = record.statusText;
    if (next != *current)
        user.set(std::move(next));
}

Future<bool> SessionStore::registerAccount(RegistrationPayload payload)
{
    return signIn("/auth/register", registrationBody(payload));
}

Future<bool> SessionStore::login(std::string identifier, std::string password)
{
    return signIn("/auth/login", { { "identifier", std::move(identifier) }, { "password", std::move(password) } });
}

Future<bool> SessionStore::signIn(std::string path, nlohmann::json body)
{
    // One sign-in at a time: a second call returns false at once and leaves `busy` and `error` to
    // the first, so false alone does not mean that the service refused.
    if (busy.peek())
        co_return false;
    batch([&] {
        busy.set(true);
        error.set(std::nullopt);
    });

    ApiResult<nlohmann::json> answer = co_await apiPost(std::move(path), std::move(body));
    ApiResult<AuthResult> result = answer.ok() ? decode<AuthResult>(answer.value())
                                               : ApiResult<AuthResult>::failure(answer.error());
    if (!result.ok()) {
        batch([&] {
            error.set(SessionError { result.error() });
            busy.set(false);
        });
        co_return false;
    }
    // Tokens first: the realtime link opened on the change to "authenticated" carries them.
    setTokens(result.value().accessToken, result.value().refreshToken);
    batch([&] {
        user.set(result.value().user);
        status.set(SessionStatus::Authenticated);
        busy.set(false);
    });
    co_return true;
}

Future<Done> SessionStore::logout()
{
    // Runs before the first wait and before anything is cleared, because the id is gone once
    // signOutLocally has emptied `user`.
    if (const std::optional<User>& signedIn = user.peek(); signedIn && m_onSignOut)
        m_onSignOut(signedIn->id);
    if (std::optional<std::string> token = getStoredRefresh()) {
        // The outcome does not matter: the local sign-out happens regardless. (Arguments built
        // outside the co_await: GCC 12 cannot keep string literals in a coroutine frame there.)
        nlohmann::json body = { { "refreshToken", *token } };
        co_await apiPost(std::string("/auth/logout"), std::move(body));
    }
    clear();
    signOutLocally();
    co_return Done {};
}

void SessionStore::signOutLocally()
{
    closeRealtimeLink();
    batch([&] {
        user.set(std::nullopt);
        status.set(SessionStatus::Unauthenticated);
    });
}

// The outer loop refreshes the token and the inner one asks whose it is. Each repeats only after a
// transport failure, with a delay from the one backoff they share; another kind of failure ends in
// Unauthenticated.
Future<Done> SessionStore::restore()
{
    co_await tokenKeeper().init();
    ReconnectBackoff backoff;
    auto unreachableNow = [](const ApiFailure& failure) { return std::holds_alternative<TransportError>(failure); };
    auto tryAgainLater = [&]() -> Future<Done> {
        unreachable.set(true);
        Promise<Done> later;
        platform().timers.setTimeout(backoff.nextDelay([] { return platform().random.next(); }), [later] { later.resolve(Done {}); });
        return later.future();
    };
    for (;;) {
        if (!tokenKeeper().get())
            break;
        ApiResult<Done> refreshed = co_await sharedRefresh();
        if (!refreshed.ok()) {
            // Waiting makes sense only while there is a token to try again with; if it was dropped
            // meanwhile, the restore ends signed out.
            if (unreachableNow(refreshed.error()) && tokenKeeper().get()) {
                co_await tryAgainLater();
                if (status.peek() != SessionStatus::Checking)
                    co_return Done {}; // signed in by hand meanwhile
                continue;
            }
            break;
        }
        for (;;) {
            ApiResult<nlohmann::json> answer = co_await apiGet("/auth/me");
            // A sign-in by hand may have finished during the request; this answer is then out of
            // date and must not replace the new session.
            if (status.peek() != SessionStatus::Checking)
                co_return Done {};
            if (!answer.ok() && unreachableNow(answer.error()) && getAccessToken()) {
                co_await tryAgainLater();
                if (status.peek() != SessionStatus::Checking)
                    co_return Done {};
                continue;
            }
            ApiResult<User> me = answer.ok() ? decode<User>(answer.value()) : ApiResult<User>::failure(answer.error());
            if (!me.ok()) {
                // A token that refreshes but cannot name its user is useless: drop it so the next
                // start does not try it again.
                clear();
                break;
            }
            batch([&] {
                unreachable.set(false);
                user.set(me.value());
                status.set(SessionStatus::Authenticated);
            });
            co_return Done {};
        }
        // Reached only after the inner loop has dropped the token, so there is nothing left to
        // refresh with.
        break;
    }
    batch([&] {
        unreachable.set(false);
        status.set(SessionStatus::Unauthenticated);
    });
    co_return Done {};
}

SessionStore& sessionStore()
{
    static SessionStore store;
    return store;
}

}
