#pragma once

#include <cstdint>
#include <functional>

namespace tovik {

using TimerId = std::int64_t;

class Timers {
public:
    virtual ~Timers() = default;
    // Milliseconds since the Unix epoch, UTC.
    virtual std::int64_t now() const = 0;
    virtual TimerId setTimeout(std::int64_t delayMs, std::function<void()> callback) = 0;
    // Clearing an unknown or fired timer does nothing.
    virtual void clearTimeout(TimerId id) = 0;
};

// A one-shot timer that is cancelled when it goes out of scope or is restarted.
class Timer {
public:
    Timer() = default;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { stop(); }

    void start(std::int64_t delayMs, std::function<void()> callback);
    void stop();
    bool active() const { return m_id != 0; }

private:
    TimerId m_id { 0 };
};

}
