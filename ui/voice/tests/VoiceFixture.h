/*
 * Supplies voice tests with controllable answers to grant requests and with helpers that read back
 * what the session stored and sent. The responder looks at the token fields when a request
 * arrives, so a test sets them before the join they should affect. Requests it does not answer
 * stay pending in the fake HTTP layer. To see a join or leave announced, a test calls openLink
 * first and then compares sent().
 */
#pragma once

#include "api/ApiClient.h"
#include "api/TokenKeeper.h"
#include "dom/TestPage.h"
#include "realtime/LinkSlot.h"
#include "voice/VoiceSession.h"

#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik {

// A fake platform and document, a service that hands out voice grants, and a realtime link whose
// sent events the test can read. The voice session is made on first use, so a test can store
// switches before it reads them.
class VoiceFixture : public ::testing::Test {
protected:
    // The defaulted comparison lets tests check whole event lists, order and payload included.
    struct Sent {
        std::string event;
        nlohmann::json payload;
        bool operator==(const Sent&) const = default;
    };

    VoiceFixture()
    {
        // The API client and the token keeper outlive a single test, so both are reset before the
        // responder is installed.
        resetApiClient();
        tokenKeeper().reset();
        page.platform.http.responder = [this](const HttpRequest& request) -> std::optional<Result<HttpAnswer, TransportError>> {
            if (request.url.ends_with("/voice/token") && !holdTokens) {
                // Recorded before the outcome is chosen, so failed requests count too. A request
                // without a body is kept as JSON null instead of breaking the parse.
                tokenRequests.push_back(nlohmann::json::parse(request.body.value_or("null")));
                if (tokenTransportFails)
                    return Result<HttpAnswer, TransportError>(TransportError { "refused" });
                return Result<HttpAnswer, TransportError>(HttpAnswer { tokenStatus, tokenBody });
            }
            return std::nullopt;
        };
    }
    // The body runs before the members are destroyed, so the link closes while the fake platform
    // still exists.
    ~VoiceFixture() override { closeRealtimeLink(); }

    VoiceSession& voice()
    {
        if (!m_voice)
            m_voice = std::make_unique<VoiceSession>();
        return *m_voice;
    }

    // A link the service has accepted.
    void openLink()
    {
        openRealtimeLink(std::string("access"));
        auto socket = page.platform.webSockets.last();
        // The link counts as accepted after both handshake layers: the frame starting with 0 opens
        // Engine.IO, the one starting with 40 connects Socket.IO.
        socket->accept();
        socket->deliver(R"(0{"sid":"e","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})");
        socket->deliver(R"(40{"sid":"s"})");
    }
    // Plain events sent on every socket so far, oldest first.
    std::vector<Sent> sent() const
    {
        std::vector<Sent> events;
        for (const auto& socket : page.platform.webSockets.peers) {
            for (const std::string& frame : socket->sent) {
                // Plain events look like 42["voice:join",{"channelId":"v1"}]. Handshake and ping
                // frames are skipped, and so are events with an acknowledgement number, which has
                // its digits before the bracket.
                if (frame.rfind("42[", 0) != 0)
                    continue;
                nlohmann::json array = nlohmann::json::parse(frame.substr(2));
                events.push_back({ array[0].get<std::string>(), array[1] });
            }
        }
        return events;
    }
    static Sent voiceJoin(const std::string& id) { return { "voice:join", { { "channelId", id } } }; }
    static Sent voiceLeave(const std::string& id) { return { "voice:leave", { { "channelId", id } } }; }

    FakeMediaRooms& rooms() { return page.platform.mediaRooms; }
    MemoryStorage& storage() { return page.platform.storage; }
    // No value means the key was never written, which differs from both switches being stored as
    // off.
    std::optional<nlohmann::json> storedPrefs() const
    {
        auto it = page.platform.storage.values.find(voicePrefsKey);
        if (it == page.platform.storage.values.end())
            return std::nullopt;
        return nlohmann::json::parse(it->second);
    }
    static nlohmann::json prefs(bool muted, bool deafened) { return { { "muted", muted }, { "deafened", deafened } }; }

    // Joins and expects the room to be up.
    void joinConnected(const std::string& id, const std::string& caption = "Голосовой")
    {
        // Needs a grant and a connect that finish at once, because nothing here waits. A failed
        // ASSERT leaves this helper only; the calling test goes on.
        Future<Done> done = voice().join(id, caption);
        ASSERT_TRUE(done.isReady());
        ASSERT_EQ(voice().status.peek(), VoiceStatus::Connected);
    }

    dom::TestPage page;
    int tokenStatus { 200 };
    std::string tokenBody { R"({"url":"wss://media.example","token":"grant-1"})" };
    // Takes precedence over the status and body above.
    bool tokenTransportFails { false };
    // Leaves grant requests pending, and unrecorded, until the test answers them.
    bool holdTokens { false };
    std::vector<nlohmann::json> tokenRequests;

private:
    // Declared after the page, so it is destroyed before the platform it uses.
    std::unique_ptr<VoiceSession> m_voice;
};

}
