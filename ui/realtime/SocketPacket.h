#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovik {

// Socket.IO 5 packets (the payload of an Engine.IO message packet):
// <type>[<namespace>,][<ack id>][<JSON data>].
enum class SocketPacketType { Connect = 0, Disconnect = 1, Event = 2, Ack = 3, ConnectError = 4, BinaryEvent = 5, BinaryAck = 6 };

struct SocketPacket {
    SocketPacketType type { SocketPacketType::Event };
    std::string nsp { "/" };
    std::optional<std::int64_t> id;
    nlohmann::json data; // discarded when the packet carries none
};

// None when the text breaks the format or the data does not fit the type (an event's data is an
// array starting with a non-reserved event name, an ack's an array, a connect's an object, a
// connect error's an object or a text, a disconnect has none). Binary packets are refused: a text
// transport cannot carry their attachments.
std::optional<SocketPacket> decodeSocketPacket(std::string_view text);
// As above, into `packet`, whose previous data lends its room (see readJsonInto); false where the
// above gives none, and then `packet` holds unspecified values.
bool decodeSocketPacket(std::string_view text, SocketPacket& packet);

// Encoders for the default namespace. Payloads that would not serialise cleanly (invalid UTF-8)
// are written with replacement characters rather than failing.
std::string encodeConnect(const nlohmann::json& auth);
std::string encodeDisconnect();
std::string encodeEvent(const std::string& event, const nlohmann::json& payload, std::optional<std::int64_t> ackId);

}
