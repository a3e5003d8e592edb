/*
 * Reads the text of one Socket.IO packet into a SocketPacket and writes the packets the client
 * sends. Decoding moves one index from left to right over the type digit, the optional namespace,
 * the optional ack id and the JSON that remains, then checks that the data suits the type. The
 * decoder that returns an optional wraps the in-place one, so both accept the same texts.
 */
#include "realtime/SocketPacket.h"

#include "api/JsonReader.h"

#include <array>

namespace tovik {

namespace {

bool isReservedEvent(const std::string& name)
{
    static constexpr std::array<std::string_view, 6> reserved { "connect", "connect_error", "disconnect",
        "disconnecting", "newListener", "removeListener" };
    for (std::string_view r : reserved) {
        if (name == r)
            return true;
    }
    return false;
}

bool dataFits(const SocketPacket& packet)
{
    const auto& data = packet.data;
    switch (packet.type) {
    case SocketPacketType::Connect:
        return data.is_object();
    case SocketPacketType::Disconnect:
        return data.is_discarded();
    case SocketPacketType::ConnectError:
        return data.is_string() || data.is_object();
    case SocketPacketType::Event:
        // RealtimeLink::dispatch indexes element 0 without a check, so an empty array has to be
        // refused here. A numeric name passes, and dispatch then ignores it.
        return data.is_array() && !data.empty()
            && (data[0].is_number() || (data[0].is_string() && !isReservedEvent(data[0].get_ref<const std::string&>())));
    case SocketPacketType::Ack:
        return data.is_array();
    default:
        return false;
    }
}

std::string dumpJson(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}

std::optional<SocketPacket> decodeSocketPacket(std::string_view text)
{
    SocketPacket packet;
    if (!decodeSocketPacket(text, packet))
        return std::nullopt;
    return packet;
}

bool decodeSocketPacket(std::string_view text, SocketPacket& packet)
{
    if (text.empty() || text[0] < '0' || text[0] > '4')
        return false;
    packet.type = static_cast<SocketPacketType>(text[0] - '0');
    std::size_t i = 1;
    if (i < text.size() && text[i] == '/') {
        // For `2/chat,7["x"]` the namespace is "/chat" and reading goes on at the 7. Without a
        // comma the whole rest is the namespace, and no id or data follows.
        auto comma = text.find(',', i);
        packet.nsp.assign(text.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
        i = comma == std::string_view::npos ? text.size() : comma + 1;
    } else {
        packet.nsp.assign(1, '/');
    }
    // The packet may be a reused one, so an id left from the previous text must go, just as the
    // namespace is always reassigned above.
    packet.id.reset();
    if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        std::int64_t id = 0;
        std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // At most 15 digits get through, so the sum below stays under 2^53 and cannot
            // overflow.
            if (i - start >= 15) // beyond what a JavaScript peer counts exactly
                return false;
            id = id * 10 + (text[i] - '0');
            ++i;
        }
        packet.id = id;
    }
    if (i < text.size()) {
        if (!readJsonInto(text.substr(i), packet.data))
            return false;
    } else {
        // Marks "no data", which dataFits accepts for a Disconnect alone: "1" decodes, while a
        // bare "2" is refused.
        packet.data = nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return dataFits(packet);
}

std::string encodeConnect(const nlohmann::json& auth)
{
    return "0" + dumpJson(auth);
}

std::string encodeDisconnect()
{
    return "1";
}

std::string encodeEvent(const std::string& event, const nlohmann::json& payload, std::optional<std::int64_t> ackId)
{
    std::string text = "2";
    if (ackId)
        text += std::to_string(*ackId);
    text += dumpJson(nlohmann::json::array({ event, payload }));
    return text;
}

}
