/*
 * Fills the buffer with one call; the null algorithm handle is what the system-preferred flag
 * requires.
 */
#include "bridge/SystemRandom.h"

#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>
#include <string>

namespace tovik::bridge {

void systemRandomBytes(unsigned char* buffer, std::size_t size)
{
    const NTSTATUS status = BCryptGenRandom(nullptr, buffer, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    // Warning and error NTSTATUS values are negative; success and informational ones are not.
    if (status < 0)
        throw std::runtime_error("system random source failed: NTSTATUS " + std::to_string(status));
}

}
