#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovik {

// The room in the module's memory into which the page writes an incoming frame before calling in.
// The writer learns the room only from reserve()'s answer, and every frame it reports is checked
// against the room that exists, so a reservation that failed can never leave it writing past the end.
class SocketReceiveBuffer {
public:
    // No reservation beyond `limit` bytes is granted.
    explicit SocketReceiveBuffer(std::size_t limit) : m_limit(limit) { }

    // Room for at least `size` bytes: where to write, or null when `size` passes the limit or the
    // memory is not there; the room is then as it was. It only grows, so a burst of frames
    // allocates nothing once it is big enough; the address stays good until the next call.
    char* reserve(std::size_t size) noexcept;
    std::size_t room() const { return m_bytes.size(); }
    // The first `size` bytes of the room, or none when the writer reports more than there is room for.
    std::optional<std::string_view> written(std::size_t size) const;

private:
    std::size_t m_limit;
    std::string m_bytes;
};

}
