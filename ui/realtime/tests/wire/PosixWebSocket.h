#pragma once

#include "platform/WebSocket.h"
#include "realtime/tests/wire/PosixLoop.h"

#include <memory>
#include <string>

namespace tovik::wire {

// A small RFC 6455 client (ws:// on loopback, text frames) over POSIX sockets, driven by a
// PosixLoop. Only for tests that talk to a real server from the native build.
class PosixWebSocketFactory final : public WebSocketFactory {
public:
    explicit PosixWebSocketFactory(PosixLoop& loop) : m_loop(loop) { }
    std::unique_ptr<WebSocketConnection> open(const std::string& url, WebSocketHandlers handlers) override;

    int opened { 0 }; // sockets asked for so far

private:
    PosixLoop& m_loop;
};

}
