#pragma once

#include "platform/WebSocket.h"

namespace tovik::web {

// The browser's WebSocket, text frames only (binary frames are ignored); a frame longer than
// maxWebSocketFrameBytes ends it.
class WebWebSocketFactory final : public WebSocketFactory {
public:
    std::unique_ptr<WebSocketConnection> open(const std::string& url, WebSocketHandlers handlers) override;
};

}
