/*
 * Keeps one OrderedChannel per id, feeds it messages and the end index, and drops it once it
 * reports itself released. The map has no lock here, so callers must not enter from two threads at
 * once.
 */
#include "bridge/ChannelRelay.h"

namespace tovik::bridge {

ChannelRelay::ChannelRelay(ToPage toPage, EndToPage endToPage)
    : toPage_(std::move(toPage)), endToPage_(std::move(endToPage))
{
}

OrderedChannel& ChannelRelay::channel(std::uint32_t id)
{
    auto it = channels_.find(id);
    // Whichever of message and end comes first opens the channel. The callback keeps "this", so
    // the relay must stay in place while channels are open.
    if (it == channels_.end())
        it = channels_.emplace(id, OrderedChannel([this, id](std::uint32_t index, const std::string& payload) {
            toPage_(id, index, payload);
        })).first;
    return it->second;
}

void ChannelRelay::message(std::uint32_t id, std::uint32_t index, std::string payloadJson)
{
    auto& ordered = channel(id);
    ordered.message(index, std::move(payloadJson));
    releaseIfDone(id, ordered);
}

void ChannelRelay::end(std::uint32_t id, std::uint32_t endIndex)
{
    auto& ordered = channel(id);
    ordered.end(endIndex);
    releaseIfDone(id, ordered);
}

void ChannelRelay::releaseIfDone(std::uint32_t id, const OrderedChannel& ordered)
{
    if (!ordered.released())
        return;
    // Copied first because erase destroys the channel that "ordered" refers to. The end callback
    // then runs with the id already gone from the map.
    const auto endIndex = *ordered.endIndex();
    channels_.erase(id);
    endToPage_(id, endIndex);
}

}
