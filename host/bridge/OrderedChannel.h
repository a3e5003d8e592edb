#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace tovik::bridge {

// Receives the messages of one channel in any order and hands them on strictly by index. A message
// is held until every lower index has been handed on; the channel is released once every message
// below the end notice's index has been handed on.
class OrderedChannel {
public:
    using Deliver = std::function<void(std::uint32_t index, const std::string& payloadJson)>;

    explicit OrderedChannel(Deliver deliver) : deliver_(std::move(deliver)) {}

    void message(std::uint32_t index, std::string payloadJson);
    void end(std::uint32_t endIndex);
    bool released() const { return released_; }
    std::optional<std::uint32_t> endIndex() const { return end_; }

private:
    void drain();

    Deliver deliver_;
    std::uint32_t next_ = 0;
    std::map<std::uint32_t, std::string> held_;
    std::optional<std::uint32_t> end_;
    bool released_ = false;
};

}
