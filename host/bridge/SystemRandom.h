#pragma once

#include <cstddef>

namespace tovik::bridge {

// Fills the buffer from the operating system's random source; throws std::runtime_error when the
// source fails (start-up then fails rather than using a guessable key).
void systemRandomBytes(unsigned char* buffer, std::size_t size);

}
