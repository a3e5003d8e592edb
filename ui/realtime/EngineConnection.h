#pragma once

#include "platform/Timers.h"
#include "platform/WebSocket.h"
#include "realtime/EnginePacket.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tovik {

// One Engine.IO 4 session over one WebSocket: the open handshake within the attempt limit, the
// heartbeat (answer every ping at once; no ping for pingInterval + pingTimeout means the
// transport is dead), and message packets in both directions. It never reconnects; the link
// above decides what comes next.
class EngineConnection {
public:
    static constexpr std::int64_t attemptLimitMs = 20'000;

    struct Listener {
        std::function<void(const EngineHandshake&)> onOpen;
        // The payload of one message packet (a Socket.IO packet).
        std::function<void(std::string_view)> onMessage;
        // Called once when the session ends by itself: `opened` false for a failed attempt (the
        // socket closed or the limit passed before the open packet), true for a lost transport
        // (closed, ping timeout, close packet, undecodable frame). Not called after close().
        std::function<void(bool opened)> onEnd;
    };

    // Starts connecting at once.
    EngineConnection(const std::string& url, Listener listener);
    ~EngineConnection();
    EngineConnection(const EngineConnection&) = delete;
    EngineConnection& operator=(const EngineConnection&) = delete;

    bool opened() const { return m_opened; }
    bool ended() const { return m_ended; }
    // Sends one Socket.IO packet in a message packet; does nothing once ended.
    void send(std::string_view socketPacket);
    // True when the heartbeat deadline has passed even though its timer has not fired yet (the
    // browser delays timers of hidden pages).
    bool heartbeatExpired() const;
    // Ends the session at once without calling back.
    void close();
    // Ends the session as lost (ping timeout noticed by the caller, undecodable payload) and
    // calls back like any other loss.
    void fail();

private:
    void onFrame(const std::string& frame);
    void onSocketClosed();
    void restartHeartbeat();
    void end(bool notify);

    Listener m_listener;
    std::shared_ptr<WebSocketConnection> m_socket;
    std::shared_ptr<bool> m_alive { std::make_shared<bool>(true) };
    Timer m_attemptLimit;
    Timer m_heartbeat;
    std::int64_t m_pingWindowMs { 0 };
    std::int64_t m_heartbeatDeadline { 0 };
    bool m_opened { false };
    bool m_ended { false };
};

}
