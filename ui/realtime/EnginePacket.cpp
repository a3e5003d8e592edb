/*
 * Turns a text frame into a typed packet, and the open packet's JSON into a handshake, giving none
 * for malformed input.
 */
#include "realtime/EnginePacket.h"

#include "api/JsonReader.h"

#include <nlohmann/json.hpp>

namespace tovik {

std::optional<EnginePacket> decodeEnginePacket(std::string_view frame)
{
    if (frame.empty() || frame[0] < '0' || frame[0] > '6')
        return std::nullopt;
    // The enum values equal the wire digits: "4abc" gives 4, Message, with "abc" as data. A lone
    // digit gives empty data.
    return EnginePacket { static_cast<EnginePacketType>(frame[0] - '0'), frame.substr(1) };
}

std::optional<EngineHandshake> decodeEngineHandshake(std::string_view data)
{
    auto read = readJson(data);
    if (!read || !read->is_object())
        return std::nullopt;
    const auto& json = *read;
    auto sid = json.find("sid");
    auto interval = json.find("pingInterval");
    auto timeout = json.find("pingTimeout");
    auto payload = json.find("maxPayload");
    // A number written as 25000.0 is stored as a double and refused here.
    if (sid == json.end() || !sid->is_string() || interval == json.end() || !interval->is_number_integer()
        || timeout == json.end() || !timeout->is_number_integer() || payload == json.end()
        || !payload->is_number_integer())
        return std::nullopt;
    EngineHandshake handshake { sid->get<std::string>(), interval->get<std::int64_t>(), timeout->get<std::int64_t>(),
        payload->get<std::int64_t>() };
    // A negative sum would put the heartbeat deadline in the past.
    if (handshake.pingInterval < 0 || handshake.pingTimeout < 0)
        return std::nullopt;
    return handshake;
}

}
