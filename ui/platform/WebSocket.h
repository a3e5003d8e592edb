#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tovik {

struct WebSocketHandlers {
    std::function<void()> onOpen;
    std::function<void(const std::string& text)> onMessage;
    // Called once when the socket ends for any reason, including a failure to connect.
    std::function<void(int code, const std::string& reason)> onClose;
};

// One WebSocket connection carrying text frames. Destroying it closes it without calling handlers.
class WebSocketConnection {
public:
    virtual ~WebSocketConnection() = default;
    virtual void send(const std::string& text) = 0;
    // Starts the closing handshake; onClose is not called for a close asked for here.
    virtual void close() = 0;
};

class WebSocketFactory {
public:
    virtual ~WebSocketFactory() = default;
    virtual std::unique_ptr<WebSocketConnection> open(const std::string& url, WebSocketHandlers handlers) = 0;
};

}
