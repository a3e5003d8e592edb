#pragma once

#include "bridge/OrderedChannel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace tovik::bridge {

// Carries channel messages from background work to the page. Work running on several threads may
// post messages out of order; the relay hands each channel's messages to the page by index and
// forgets the channel once it is released.
class ChannelRelay {
public:
    using ToPage = std::function<void(std::uint32_t channel, std::uint32_t index, const std::string& payloadJson)>;
    using EndToPage = std::function<void(std::uint32_t channel, std::uint32_t endIndex)>;

    ChannelRelay(ToPage toPage, EndToPage endToPage);

    void message(std::uint32_t channel, std::uint32_t index, std::string payloadJson);
    void end(std::uint32_t channel, std::uint32_t endIndex);
    // A reload drops the page's receivers; messages for them have nowhere to go.
    void clear() { channels_.clear(); }
    std::size_t openChannels() const { return channels_.size(); }

private:
    OrderedChannel& channel(std::uint32_t id);
    void releaseIfDone(std::uint32_t id, const OrderedChannel& ordered);

    ToPage toPage_;
    EndToPage endToPage_;
    std::map<std::uint32_t, OrderedChannel> channels_;
};

}
