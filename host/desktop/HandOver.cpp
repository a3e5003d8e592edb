/*
 * Packs arguments into a length-prefixed JSON message and takes one apart in two steps, so a
 * reader can judge the length before it reads the body.
 */
#include "desktop/HandOver.h"

#include <nlohmann/json.hpp>

namespace tovik::desktop {

std::string encodeHandOver(const std::vector<std::string>& arguments)
{
    const std::string body = nlohmann::json(arguments).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string message(4, '\0');
    // Lowest byte first: a body of 300 bytes (0x12C) gets the header 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        message[static_cast<std::size_t>(i)] = static_cast<char>((body.size() >> (8 * i)) & 0xff);
    return message + body;
}

std::optional<std::size_t> handOverLength(std::string_view header)
{
    if (header.size() < 4)
        return std::nullopt;
    std::size_t length = 0;
    // Goes from the highest byte down; the unsigned cast keeps bytes from 0x80 up from being
    // sign-extended into the length.
    for (int i = 3; i >= 0; --i)
        length = (length << 8) | static_cast<unsigned char>(header[static_cast<std::size_t>(i)]);
    if (length > kMaxHandOverBytes)
        return std::nullopt;
    return length;
}

std::optional<std::vector<std::string>> decodeHandOver(std::string_view body)
{
    const auto value = nlohmann::json::parse(body, nullptr, false);
    if (value.is_discarded() || !value.is_array())
        return std::nullopt;
    std::vector<std::string> arguments;
    for (const auto& element : value) {
        if (!element.is_string())
            return std::nullopt;
        arguments.push_back(element.get<std::string>());
    }
    return arguments;
}

}
