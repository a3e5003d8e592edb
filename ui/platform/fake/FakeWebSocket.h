#pragma once

#include "platform/WebSocket.h"

#include <memory>
#include <string>
#include <vector>

namespace tovik {

// The peer side of one fake WebSocket, which the test drives. It outlives the connection object
// so that a test can still see what was sent after the client let go.
class FakeWebSocketPeer {
public:
    std::string url;
    std::vector<std::string> sent;
    bool open { false };
    bool closedByClient { false };
    bool released { false }; // the client destroyed its connection object

    void accept();
    void deliver(const std::string& text);
    // The connection ends from the far side (or fails to open).
    void drop(int code = 1006, const std::string& reason = {});

private:
    friend class FakeWebSocketFactory;
    friend class FakeWebSocketConnection;
    WebSocketHandlers m_handlers;
};

class FakeWebSocketFactory final : public WebSocketFactory {
public:
    std::unique_ptr<WebSocketConnection> open(const std::string& url, WebSocketHandlers handlers) override;

    // Every socket ever opened, oldest first.
    std::vector<std::shared_ptr<FakeWebSocketPeer>> peers;
    std::shared_ptr<FakeWebSocketPeer> last() const { return peers.empty() ? nullptr : peers.back(); }
};

}
