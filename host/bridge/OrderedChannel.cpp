/*
 * Parks messages in a map keyed by index; both a new message and the end notice then drain the run
 * that starts at next_.
 */
#include "bridge/OrderedChannel.h"

namespace tovik::bridge {

void OrderedChannel::message(std::uint32_t index, std::string payloadJson)
{
    // Duplicates, messages past the end and anything after release carry nothing new.
    if (released_ || index < next_ || (end_ && index >= *end_))
        return;
    held_.emplace(index, std::move(payloadJson));
    drain();
}

void OrderedChannel::end(std::uint32_t endIndex)
{
    if (released_ || end_)
        return;
    end_ = endIndex;
    // With an end of 2, a held 3 is dropped.
    held_.erase(held_.lower_bound(endIndex), held_.end());
    drain();
}

void OrderedChannel::drain()
{
    for (auto it = held_.find(next_); it != held_.end(); it = held_.find(next_)) {
        // Updating the map and next_ before the callback lets deliver_ re-enter this channel.
        const auto payload = std::move(it->second);
        held_.erase(it);
        ++next_;
        deliver_(next_ - 1, payload);
    }
    if (end_ && next_ >= *end_) {
        released_ = true;
        held_.clear();
    }
}

}
