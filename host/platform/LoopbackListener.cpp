/*
 * Opens a listening socket on the loopback address and owns its descriptor until release hands it
 * on. A descriptor of -1 means nothing is owned, which is how moving, releasing and destroying
 * avoid closing a socket twice.
 */
#include "platform/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tovik::platform {

LoopbackListener LoopbackListener::open()
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        throw std::runtime_error(std::string("cannot make a loopback socket: ") + std::strerror(errno));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname then overwrites address with the real
    // one, in network byte order.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(descriptor, SOMAXCONN) != 0
        || ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Saved first, because close may change errno before the message is built.
        const int error = errno;
        ::close(descriptor);
        throw std::runtime_error(std::string("cannot listen on loopback: ") + std::strerror(error));
    }
    return LoopbackListener(descriptor, ntohs(address.sin_port));
}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : descriptor_(other.descriptor_)
    , port_(other.port_)
{
    other.descriptor_ = -1;
}

LoopbackListener::~LoopbackListener()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

int LoopbackListener::release()
{
    // Afterwards the destructor closes nothing, while port() still answers.
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

}
