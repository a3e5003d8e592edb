/*
 * Turns the service's JSON into ChannelReadState values and back. The two readers share countOf()
 * but treat bad input differently: readStatesOf() walks the space list and skips or defaults what
 * is malformed, so one bad channel does not cost the others, while from_json() throws.
 */
#include "unread/ReadState.h"

#include "api/JsonMembers.h"

#include <cstdint>

namespace tovik {

using nlohmann::json;

namespace {

// A count is a whole number of messages; anything else is not one.
std::optional<int> countOf(const json& value)
{
    // The type is tested first because get() throws on a string. The range is tested in 64 bits,
    // before narrowing: 2147483648 is refused instead of turning into some other int.
    if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > std::int64_t { INT32_MAX })
        return std::nullopt;
    return value.get<int>();
}

}

std::vector<ChannelReadState> readStatesOf(const json& spaces)
{
    std::vector<ChannelReadState> states;
    if (!spaces.is_array())
        return states;
    for (const json& space : spaces) {
        auto channels = space.is_object() ? space.find("channels") : space.end();
        if (!space.is_object() || channels == space.end() || !channels->is_array())
            continue;
        for (const json& channel : *channels) {
            auto id = channel.is_object() ? channel.find("id") : channel.end();
            if (!channel.is_object() || id == channel.end() || !id->is_string())
                continue;
            // Starts as nothing unread and is added even if the members below are malformed. They
            // are taken together or not at all: a count of 4 beside a numeric lastReadMessageId
            // gives 0 and no position.
            ChannelReadState state { id->get<std::string>(), std::nullopt, 0 };
            auto count = channel.find("unreadCount");
            auto last = channel.find("lastReadMessageId");
            std::optional<int> unread = count == channel.end() ? std::nullopt : countOf(*count);
            if (unread && last != channel.end() && (last->is_string() || last->is_null())) {
                state.unreadCount = *unread;
                if (last->is_string())
                    state.lastReadMessageId = last->get<std::string>();
            }
            states.push_back(std::move(state));
        }
    }
    return states;
}

void from_json(const json& j, ChannelReadState& v)
{
    v.channelId = json_members::text(j, "channelId");
    v.lastReadMessageId = json_members::optional<std::string>(j, "lastReadMessageId");
    auto count = countOf(j.at("unreadCount"));
    if (!count)
        throw json::type_error::create(302, "unreadCount is not a count", &j);
    v.unreadCount = *count;
}

void to_json(json& j, const ChannelReadState& v)
{
    j = json { { "channelId", v.channelId },
        { "lastReadMessageId", v.lastReadMessageId ? json(*v.lastReadMessageId) : json(nullptr) },
        { "unreadCount", v.unreadCount } };
}

}
