/*
 * Simulates a WebSocket as two halves that share one peer object: the client holds the connection,
 * the factory's list keeps the peer for the test. Client sends are recorded in the peer, while
 * accept(), deliver() and drop() call the client's handlers. Closing or destroying the connection
 * clears those handlers, so later peer events no longer reach the client.
 */
#include "platform/fake/FakeWebSocket.h"

namespace tovik {

class FakeWebSocketConnection final : public WebSocketConnection {
public:
    explicit FakeWebSocketConnection(std::shared_ptr<FakeWebSocketPeer> peer) : m_peer(std::move(peer)) { }
    ~FakeWebSocketConnection() override
    {
        m_peer->released = true;
        m_peer->m_handlers = {};
    }

    void send(const std::string& text) override
    {
        if (m_peer->open && !m_peer->closedByClient)
            m_peer->sent.push_back(text);
    }
    void close() override
    {
        m_peer->closedByClient = true;
        m_peer->open = false;
        m_peer->m_handlers = {};
    }

private:
    std::shared_ptr<FakeWebSocketPeer> m_peer;
};

void FakeWebSocketPeer::accept()
{
    open = true;
    // Called through a copy, since the handler may close the connection, which clears m_handlers
    // while it is still running.
    if (auto handler = m_handlers.onOpen)
        handler();
}

void FakeWebSocketPeer::deliver(const std::string& text)
{
    // A text of exactly maxWebSocketFrameBytes still reaches onMessage.
    if (text.size() > maxWebSocketFrameBytes) {
        // As the browser's adapter does: the socket is closed without the frame.
        closedByClient = true;
        drop(webSocketFrameTooBig, "frame too big");
        return;
    }
    if (auto handler = m_handlers.onMessage)
        handler(text);
}

void FakeWebSocketPeer::drop(int code, const std::string& reason)
{
    open = false;
    // Moved out and cleared before the call, so a second drop reports nothing.
    auto handler = std::move(m_handlers.onClose);
    m_handlers = {};
    if (handler)
        handler(code, reason);
}

std::unique_ptr<WebSocketConnection> FakeWebSocketFactory::open(const std::string& url, WebSocketHandlers handlers)
{
    auto peer = std::make_shared<FakeWebSocketPeer>();
    peer->url = url;
    peer->m_handlers = std::move(handlers);
    peers.push_back(peer);
    return std::make_unique<FakeWebSocketConnection>(peer);
}

}
