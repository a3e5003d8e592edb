#pragma once

#include <optional>
#include <string>

namespace tovik {

// The WebSocket address of the realtime link for a service origin ("https://host[:port]"):
// wss for https and ws for http (loopback development), the port only when it is not the
// scheme's default, the Socket.IO path and the Engine.IO query for a WebSocket-only session.
// None for an origin of any other scheme or without a host.
std::optional<std::string> realtimeAddress(const std::string& serviceOrigin);

// The compiled-in service origin.
const std::string& serviceOrigin();

}
