/*
 * Gives tests a whole RootShell over a fake platform and an in-memory document. signIn plays a
 * restored session: a stored refresh token, the answers with the new tokens and the user, then the
 * socket's handshake. After it a test feeds HTTP answers through answerTo and socket frames
 * through deliver, at the moments it chooses.
 */
#pragma once

#include "api/ApiClient.h"
#include "api/TokenKeeper.h"
#include "dom/MemoryDocument.h"
#include "platform/fake/FakePlatform.h"
#include "realtime/LinkSlot.h"
#include "shell/RootShell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace tovik::testing {

// Answers the pending request for `path`, wherever it waits among the others; false when none does.
inline bool answerTo(FakeHttp& http, const std::string& path, int status, std::string body = {})
{
    auto found = std::find_if(http.pending.begin(), http.pending.end(), [&](const auto& exchange) {
        return exchange->request.url.ends_with(path);
    });
    if (found == http.pending.end())
        return false;
    // Copied and taken off the list before it is answered: the answer may set off new requests,
    // and a change to `pending` would leave the iterator invalid.
    auto exchange = *found;
    http.pending.erase(found);
    exchange->respond(status, std::move(body));
    return true;
}

// The whole shell over the fake platform, signed in as Анна (u1) with a restored session and its
// realtime link connected.
class SignedInShell : public ::testing::Test {
protected:
    static constexpr const char* userJson = R"({"id":"u1","username":"anna","displayName":"Анна","avatarUrl":null,"statusText":null,"email":"anna@example.com"})";

    SignedInShell()
    {
        resetApiClient();
        tokenKeeper().reset();
        session = std::make_unique<SessionStore>();
        preferences = std::make_unique<PreferencesStore>();
    }
    ~SignedInShell() override
    {
        shell.reset();
        closeRealtimeLink();
    }

    void signIn()
    {
        // Stored before the shell is built, since the shell looks for a session to restore as it
        // starts.
        fake.storage.set("tovik-refresh", "stored");
        shell = std::make_unique<RootShell>(doc.body(), *session, *preferences);
        fake.http.respondNext(200, R"({"accessToken":"access-1","refreshToken":"refresh-1"})");
        fake.http.respondNext(200, userJson);
        ASSERT_TRUE(doc.findByClass("main-layout"));
        acceptSocket();
    }
    void acceptSocket()
    {
        auto peer = fake.webSockets.last();
        peer->accept();
        // The leading 0 is Engine.IO's open packet and the 40 below is Socket.IO's connect; events
        // come later as 42 frames.
        peer->deliver(R"(0{"sid":"e1","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})");
        peer->deliver(R"(40{"sid":"s1"})");
    }
    void deliver(const std::string& frame) { fake.webSockets.last()->deliver(frame); }

    // Members are destroyed from the last to the first, so the shell goes before the stores,
    // document and platform it uses.
    FakePlatform fake;
    dom::MemoryDocument doc;
    std::unique_ptr<SessionStore> session;
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<RootShell> shell;
};

}
