#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovik {

// Engine.IO 4 packets as they travel in WebSocket text frames: one type digit, then the data.
enum class EnginePacketType { Open = 0, Close = 1, Ping = 2, Pong = 3, Message = 4, Upgrade = 5, Noop = 6 };

struct EnginePacket {
    EnginePacketType type;
    std::string_view data; // a view into the frame it was decoded from
};

// None for an empty frame or an unknown type.
std::optional<EnginePacket> decodeEnginePacket(std::string_view frame);

// What the open packet tells the client.
struct EngineHandshake {
    std::string sid;
    std::int64_t pingInterval { 0 };
    std::int64_t pingTimeout { 0 };
    std::int64_t maxPayload { 0 };
};

// None unless the data is a JSON object with the four members of the right types.
std::optional<EngineHandshake> decodeEngineHandshake(std::string_view data);

}
