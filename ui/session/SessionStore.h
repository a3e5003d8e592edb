#pragma once

#include "api/ApiError.h"
#include "api/Records.h"
#include "base/Future.h"
#include "base/Reactive.h"
#include "base/Result.h"

#include <functional>
#include <optional>
#include <string>

namespace tovik {

enum class SessionStatus {
    Checking,        // only at start, until restore ends
    Authenticated,
    Unauthenticated,
};

// The failure of the last registration or sign-in, kept whole; the sign-in screen turns it into
// one text. A wrapper so the field never tries to compare failures (they carry arbitrary JSON).
struct SessionError {
    ApiFailure failure;
};

// What the registration tab sends; signupCode is left out of the body when none.
struct RegistrationPayload {
    std::string email;
    std::string username;
    std::string password;
    std::optional<std::string> signupCode;
};

// Who is signed in, and whether the program is still finding out. One per process; views read the
// fields, and the operations never fail towards them: outcomes land in `status`, `user`, `error`.
class SessionStore {
public:
    // Registers the API client's auth-lost callback, so a refused refresh anywhere ends the session.
    SessionStore();
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    Field<std::optional<User>> user;
    Field<SessionStatus> status { SessionStatus::Checking };
    Field<std::optional<SessionError>> error;
    Field<bool> busy { false };
    // Start-up could not reach the service with a stored sign-in and is trying again (the status
    // stays "checking" meanwhile): a program started while offline signs in by itself once the
    // service answers, and what waited in its outbox goes out.
    Field<bool> unreachable { false };

    // Creates an account and signs in; true on success. While another registration or sign-in is
    // pending it completes with false at once and sends nothing. (`register` is a C++ keyword.)
    Future<bool> registerAccount(RegistrationPayload payload);
    // Signs in with an e-mail address or username; true on success. Guarded like registerAccount.
    Future<bool> login(std::string identifier, std::string password);
    // Runs the sign-out action with the user's id, revokes the stored refresh token at the service
    // (failures ignored), forgets the tokens, closes the realtime link and signs out.
    Future<Done> logout();
    // What a sign-out takes with it besides the session (what the program kept of that user's
    // own); replaces an earlier action, none for an empty one.
    void onSignOut(std::function<void(const std::string& userId)> action) { m_onSignOut = std::move(action); }
    // Start-up: the persisted refresh token → fresh tokens → the signed-in user. While the service
    // cannot be reached at all (a transport failure, not a refusal), it tries again after the
    // realtime link's reconnection delays, with `unreachable` set.
    Future<Done> restore();
    // The profile editor's new user record.
    void setUser(User value) { user.set(std::move(value)); }
    // The signed-in user's public record changed elsewhere (the profile edited on another
    // computer): the fields it holds follow; the e-mail address stays.
    void applyPublicRecord(const PublicUser& record);
    void clearError() { error.set(std::nullopt); }

private:
    Future<bool> signIn(std::string path, nlohmann::json body);
    void signOutLocally();

    std::function<void(const std::string& userId)> m_onSignOut;
};

// The process's session store, created on first use (before any view is drawn).
SessionStore& sessionStore();

// JSON body of POST /auth/register.
nlohmann::json registrationBody(const RegistrationPayload& payload);

}
