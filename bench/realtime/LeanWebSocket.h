#pragma once

#include "platform/WebSocket.h"

namespace bench {

// A browser WebSocket whose frames reach C++ through one exported C function and a UTF-8 copy
// into the module's memory, without embind values on the way. Measures how much of the
// platform layer's per-message cost is the JavaScript-to-C++ crossing itself.
class LeanWebSocketFactory final : public tovik::WebSocketFactory {
public:
    std::unique_ptr<tovik::WebSocketConnection> open(const std::string& url, tovik::WebSocketHandlers handlers) override;
};

}
