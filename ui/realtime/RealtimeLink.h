#pragma once

#include "base/Future.h"
#include "realtime/EngineConnection.h"
#include "realtime/ReconnectBackoff.h"
#include "realtime/SocketPacket.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

// The Socket.IO 5 link to the service's default namespace over Engine.IO 4 on a WebSocket:
// authenticates with {"token"} in the CONNECT packet, delivers incoming events to handlers,
// numbers acknowledged emits per link, queues emits while not connected and sends them after the
// next CONNECT (before the "connect" handlers run), and reconnects after every loss of the
// transport until it is closed. Events before the answer to CONNECT are dropped, except those a
// service replays for a session it was asked to restore. A refused CONNECT closes it for good,
// unless a token renewal is given: then the first refusal after a session (an access token that
// expired while the link was away, say) renews the token once and connects again with the new one.
// A DISCONNECT from the service (a restart, a kick) renews the token too and reconnects after the
// usual wait; without a renewal it closes the link for good. Reconnections offer the service's
// recovery id and the last event offset so that it can restore the session and replay what was missed.
class RealtimeLink {
public:
    using HandlerId = std::int64_t;
    using Handler = std::function<void(const nlohmann::json& payload)>;
    using AckCallback = std::function<void(const nlohmann::json& value)>;
    enum class State { Connecting, Connected, Reconnecting, Closed };

    // A fresh access token, or none when there is none to be had.
    using TokenRenewal = std::function<Future<std::optional<std::string>>()>;

    // Starts connecting at once. `accessToken` none sends a null token.
    RealtimeLink(std::string address, std::optional<std::string> accessToken, TokenRenewal renewToken = {});
    ~RealtimeLink();
    RealtimeLink(const RealtimeLink&) = delete;
    RealtimeLink& operator=(const RealtimeLink&) = delete;

    // The handler receives the event's payload (null when the event carries none). Handlers of
    // one event run in the order they were registered.
    HandlerId on(const std::string& event, Handler handler);
    // Runs after every accepted CONNECT, the first and each one after a reconnection.
    HandlerId onConnect(std::function<void()> handler);
    void off(HandlerId id);
    void offAll();

    // Sent at once while connected, otherwise queued for the next CONNECT; dropped once closed.
    void emit(const std::string& event, const nlohmann::json& payload);
    // As emit, numbered with the link's next acknowledgement id. The callback gets the first
    // value of the service's ACK. It is dropped without a call when the transport is lost after
    // the packet went out, or when the link closes.
    void emitWithAck(const std::string& event, const nlohmann::json& payload, AckCallback callback);

    // Sends DISCONNECT when connected, closes the transport and stops reconnecting, for good.
    void disconnect();

    // True from the service's answer to CONNECT until the transport is lost or the link closes.
    bool connected() const { return m_state == State::Connected; }
    State state() const { return m_state; }
    // Called with every change of state() (not for the link's destruction).
    void onStateChange(std::function<void(State)> handler) { m_stateHandler = std::move(handler); }

    // What a service may replay before its answer to CONNECT when it restores a session, in bytes
    // of frames: past it the restoration is given up and a fresh session taken instead, as when
    // the service cannot restore one.
    static constexpr std::size_t replayLimitBytes = std::size_t { 4 } << 20;

private:
    struct Entry {
        HandlerId id;
        std::string event;
        Handler handler;
        bool removed { false };
    };
    struct Outgoing {
        std::string packet;
        std::optional<std::int64_t> ackId;
    };

    void startAttempt();
    void onEngineOpen();
    void onEngineMessage(std::string_view text);
    void onPacket(SocketPacket& packet, std::size_t frameBytes);
    void onEarlyEvent(SocketPacket& packet, std::size_t frameBytes);
    void onServiceDisconnect();
    // Renews the access token once, then tries again with it; no token means signed out.
    void reconnectWithRenewedToken();
    void setState(State state);
    void onEngineEnd(bool opened);
    void onOffline();
    void onAccepted(const nlohmann::json& answer);
    void onRefused();
    void dropSessionState();
    void onAck(std::int64_t id, const nlohmann::json& data);
    void dispatch(const nlohmann::json& eventArray);
    void send(Outgoing outgoing);
    void closeForGood();
    void retireEngine();
    void compactHandlers();

    std::string m_address;
    nlohmann::json m_auth;
    TokenRenewal m_renewToken;
    bool m_renewedSinceSession { false }; // a refusal now is final
    std::shared_ptr<bool> m_alive { std::make_shared<bool>(true) };
    State m_state { State::Connecting };
    std::function<void(State)> m_stateHandler;
    std::shared_ptr<EngineConnection> m_engine;
    ReconnectBackoff m_backoff;
    Timer m_reconnectTimer;
    std::int64_t m_offlineListener { 0 };

    std::deque<Entry> m_handlers;
    HandlerId m_nextHandlerId { 1 };
    int m_dispatchDepth { 0 };
    bool m_handlersMarked { false }; // some entries are marked removed

    std::vector<Outgoing> m_sendQueue;
    // Events replayed before the CONNECT answer of a restored session, and the bytes they came in.
    std::vector<nlohmann::json> m_receiveBuffer;
    std::size_t m_receiveBufferBytes { 0 };
    bool m_restoring { false }; // the CONNECT packet of this transport offered a recovery id
    // The last incoming packet, whose room the next one is decoded into.
    SocketPacket m_incoming;
    std::map<std::int64_t, AckCallback> m_acks;
    std::int64_t m_nextAckId { 0 };

    std::optional<std::string> m_recoveryId;
    std::optional<std::string> m_lastOffset;
};

}
