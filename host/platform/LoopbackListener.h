#pragma once

#include <cstdint>

namespace tovik::platform {

// A TCP socket listening on 127.0.0.1 at a port the system picks. Made before the application
// object exists, while the process has a single thread, so that the port can go into the web
// engine's switches through the environment: changing the environment once the toolkit's worker
// threads run races their reads of it (a thread reading a variable while it is replaced crashes).
class LoopbackListener {
public:
    // Throws std::runtime_error when no socket can be made.
    static LoopbackListener open();

    LoopbackListener(LoopbackListener&& other) noexcept;
    LoopbackListener& operator=(LoopbackListener&&) = delete;
    ~LoopbackListener();

    std::uint16_t port() const { return port_; }
    // Hands the socket over to its new owner, which closes it.
    int release();

private:
    LoopbackListener(int descriptor, std::uint16_t port) : descriptor_(descriptor), port_(port) { }

    int descriptor_;
    std::uint16_t port_;
};

}
