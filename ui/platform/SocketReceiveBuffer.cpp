/*
 * Keeps one string as the landing area for frames: reserve() grows it and gives its address,
 * written() views the reported length.
 */
#include "platform/SocketReceiveBuffer.h"

#include <new>

namespace tovik {

char* SocketReceiveBuffer::reserve(std::size_t size) noexcept
{
    if (size > m_limit)
        return nullptr;
    if (m_bytes.size() < size) {
        try {
            m_bytes.resize(size);
        } catch (const std::bad_alloc&) {
            // resize leaves the string as it was when the allocation fails.
            return nullptr;
        }
    }
    return m_bytes.data();
}

std::optional<std::string_view> SocketReceiveBuffer::written(std::size_t size) const
{
    if (size > m_bytes.size())
        return std::nullopt;
    // This is a view, not a copy; a reserve() that grows the string invalidates it.
    return std::string_view(m_bytes.data(), size);
}

}
