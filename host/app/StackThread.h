#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>

namespace tovik::app {

inline constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

struct ThreadStartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs the work on a new thread with the given stack size and waits for it to finish. Throws
// ThreadStartError, carrying the system's error, when the thread cannot be created.
void runOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work);

}
