#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tovik {

// The largest incoming frame, in UTF-8 bytes. The service's largest frame is an event carrying one
// message (at most 4,000 characters of text, under 30 KB with its author and JSON escapes);
// histories, friend lists and the like come over HTTP. A MiB leaves room for growth while keeping
// one frame from taking the module's memory: decoding it costs several times its size.
inline constexpr std::size_t maxWebSocketFrameBytes = std::size_t { 1 } << 20;
// The close code an implementation reports when a frame passed that size (RFC 6455 "message too big").
inline constexpr int webSocketFrameTooBig = 1009;

struct WebSocketHandlers {
    std::function<void()> onOpen;
    std::function<void(const std::string& text)> onMessage;
    // Called once when the socket ends for any reason, including a failure to connect and an
    // incoming frame longer than maxWebSocketFrameBytes (code webSocketFrameTooBig, the socket
    // closed without delivering it).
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
