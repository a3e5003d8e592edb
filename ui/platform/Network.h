/*
 * Lets a caller subscribe to loss of the connection and later unsubscribe with the id it was
 * given.
 */
#pragma once

#include <cstdint>
#include <functional>

namespace tovik {

// The browser's online/offline signal.
class NetworkStatus {
public:
    virtual ~NetworkStatus() = default;
    using ListenerId = std::int64_t;
    virtual ListenerId onOffline(std::function<void()> callback) = 0;
    virtual void removeListener(ListenerId id) = 0;
};

}
