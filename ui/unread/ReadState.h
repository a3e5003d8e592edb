#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace tovik {

// How far the signed-in user has read one channel, as the service keeps it: the last message read
// there and how many messages of others came after it. The payload of "read:updated" and of the
// answer to POST /channels/{channelId}/read; each channel of the space list carries the same two
// members.
struct ChannelReadState {
    std::string channelId;
    std::optional<std::string> lastReadMessageId; // none: nothing read yet
    int unreadCount { 0 };

    bool operator==(const ChannelReadState&) const = default;
};

// The read state of every channel in the answer of GET /spaces. A channel whose members are
// missing or not of their type (a service that keeps no read state) reads as nothing unread.
std::vector<ChannelReadState> readStatesOf(const nlohmann::json& spaces);

void from_json(const nlohmann::json& j, ChannelReadState& v);
void to_json(nlohmann::json& j, const ChannelReadState& v);

}

namespace tovik::events {
// Received: the user's position in a channel moved, here or in another program of theirs.
inline constexpr const char* readUpdated = "read:updated";
}
