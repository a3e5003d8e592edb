#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::desktop {

// How a later start of the program hands its arguments to the running copy over the instance
// channel: one message, a 4-byte little-endian length followed by that many bytes of a JSON array
// of strings; the running copy answers with one byte, kHandOverTaken, once it took them.
inline constexpr std::size_t kMaxHandOverBytes = 64 * 1024;
inline constexpr char kHandOverTaken = '\x01';

// The whole message, length included. Bytes of an argument that are not UTF-8 become U+FFFD.
std::string encodeHandOver(const std::vector<std::string>& arguments);

// The announced length, from the first 4 bytes; nothing when it exceeds kMaxHandOverBytes.
std::optional<std::size_t> handOverLength(std::string_view header);

// The arguments, from the bytes after the length; nothing when they are not a JSON array of
// strings (the sender is any program of the same user, so nothing else is accepted).
std::optional<std::vector<std::string>> decodeHandOver(std::string_view body);

}
