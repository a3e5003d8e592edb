#include "platform/HostChannel.h"

namespace tovik {

void ChannelReceiver::message(std::uint32_t index, nlohmann::json payload)
{
    if (index < m_next || released())
        return;
    m_held.emplace(index, std::move(payload));
    drain();
}

void ChannelReceiver::end(std::uint32_t endIndex)
{
    if (!m_end)
        m_end = endIndex;
    drain();
}

void ChannelReceiver::drain()
{
    for (auto it = m_held.find(m_next); it != m_held.end() && !released(); it = m_held.find(m_next)) {
        auto payload = std::move(it->second);
        m_held.erase(it);
        ++m_next;
        // The handler may be what owns this receiver; nothing here is touched after the last call.
        m_handler(payload);
    }
}

}
