#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace tovik {

// The page's end of a host channel: messages carry indices from 0 and may arrive in any order;
// the handler receives them strictly by index. The end notice carries the index the next message
// would have had; the channel is released once every message below it has been handed on.
class ChannelReceiver {
public:
    using Handler = std::function<void(const nlohmann::json& payload)>;
    explicit ChannelReceiver(Handler handler) : m_handler(std::move(handler)) { }

    void message(std::uint32_t index, nlohmann::json payload);
    void end(std::uint32_t endIndex);
    bool released() const { return m_end && m_next >= *m_end; }

private:
    void drain();

    Handler m_handler;
    std::uint32_t m_next { 0 };
    std::map<std::uint32_t, nlohmann::json> m_held;
    std::optional<std::uint32_t> m_end;
};

// A channel as a command argument: {"__channel": id}.
inline nlohmann::json channelArgument(std::uint32_t id)
{
    return nlohmann::json { { "__channel", id } };
}

}
