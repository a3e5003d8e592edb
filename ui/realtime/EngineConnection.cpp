/*
 * Runs one session that moves only forward, from connecting to opened to ended. Frames from the
 * socket reach onFrame, which insists on a valid handshake first, then answers pings and hands
 * message payloads to the listener. Timers, a closed socket, bad frames, the caller and the
 * destructor all finish through end(), which takes effect once.
 */
#include "realtime/EngineConnection.h"

#include "platform/Platform.h"
#include "realtime/ReleaseLater.h"

namespace tovik {

EngineConnection::EngineConnection(const std::string& url, Listener listener) : m_listener(std::move(listener))
{
    // The handlers capture a raw this, so they test this weak pointer before touching any member;
    // end() and destruction both expire it.
    std::weak_ptr<bool> alive = m_alive;
    WebSocketHandlers handlers;
    handlers.onMessage = [this, alive](const std::string& frame) {
        if (alive.lock())
            onFrame(frame);
    };
    handlers.onClose = [this, alive](int, const std::string&) {
        if (alive.lock())
            onSocketClosed();
    };
    m_attemptLimit.start(attemptLimitMs, [this] { end(true); });
    m_socket = platform().webSockets.open(url, std::move(handlers));
}

EngineConnection::~EngineConnection()
{
    end(false);
}

void EngineConnection::send(std::string_view socketPacket)
{
    // Packets sent before the handshake are dropped, not queued. After the end m_socket is null,
    // so this check also guards the call below.
    if (m_ended || !m_opened)
        return;
    std::string frame;
    frame.reserve(socketPacket.size() + 1);
    frame += '4';
    frame += socketPacket;
    m_socket->send(frame);
}

bool EngineConnection::heartbeatExpired() const
{
    return m_opened && !m_ended && platform().timers.now() > m_heartbeatDeadline;
}

void EngineConnection::close()
{
    end(false);
}

void EngineConnection::fail()
{
    end(true);
}

void EngineConnection::onFrame(const std::string& frame)
{
    if (m_ended)
        return;
    auto packet = decodeEnginePacket(frame);
    if (!packet) {
        end(true);
        return;
    }
    if (!m_opened) {
        std::optional<EngineHandshake> handshake;
        if (packet->type == EnginePacketType::Open)
            handshake = decodeEngineHandshake(packet->data);
        if (!handshake) {
            end(true);
            return;
        }
        m_opened = true;
        m_attemptLimit.stop();
        // With an interval of 25000 and a timeout of 20000, each ping buys another 45000 ms.
        m_pingWindowMs = handshake->pingInterval + handshake->pingTimeout;
        restartHeartbeat();
        if (m_listener.onOpen)
            m_listener.onOpen(*handshake);
        return;
    }
    switch (packet->type) {
    case EnginePacketType::Ping:
        m_socket->send("3");
        restartHeartbeat();
        break;
    case EnginePacketType::Message:
        // The payload is a view into the frame, so a listener that keeps it must copy it.
        if (m_listener.onMessage)
            m_listener.onMessage(packet->data);
        break;
    case EnginePacketType::Close:
        end(true);
        break;
    default:
        // A second open, a pong, upgrade and noop packets mean nothing on a WebSocket-only session.
        break;
    }
}

void EngineConnection::onSocketClosed()
{
    // The socket is gone already; nothing to close.
    end(true);
}

void EngineConnection::restartHeartbeat()
{
    m_heartbeatDeadline = platform().timers.now() + m_pingWindowMs;
    m_heartbeat.start(m_pingWindowMs, [this] { end(true); });
}

void EngineConnection::end(bool notify)
{
    if (m_ended)
        return;
    // Set before the socket is closed, so a nested call returns at the check above.
    m_ended = true;
    m_attemptLimit.stop();
    m_heartbeat.stop();
    m_alive.reset(); // the socket's late callbacks find nothing
    if (m_socket) {
        m_socket->close();
        // This may be running inside the socket's own callback, so the socket must outlive the
        // current call.
        releaseLater(std::move(m_socket));
    }
    bool opened = m_opened;
    if (notify && m_listener.onEnd) {
        // The listener may destroy this object; nothing here runs after it.
        auto onEnd = std::move(m_listener.onEnd);
        // Called from a local, because m_listener dies with this object.
        onEnd(opened);
    }
}

}
