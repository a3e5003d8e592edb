/*
 * Fills the buffer by repeated getrandom calls, since one call may return fewer bytes than asked.
 */
#include "bridge/SystemRandom.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/random.h>

namespace tovik::bridge {

void systemRandomBytes(unsigned char* buffer, std::size_t size)
{
    std::size_t filled = 0;
    while (filled < size) {
        const auto n = getrandom(buffer + filled, size - filled, 0);
        if (n < 0) {
            // A signal interrupted the call before it wrote bytes; ask again for the same
            // remainder.
            if (errno == EINTR)
                continue;
            throw std::runtime_error(std::string("system random source failed: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(n);
    }
}

}
