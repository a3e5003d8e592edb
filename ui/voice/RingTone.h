#pragma once

#include "platform/Timers.h"

namespace tovik {

// The two-tone ring of an incoming call: a 440 Hz beep, then a 480 Hz beep 0.45 s later, each
// 0.40 s long with a 40 ms rise to 0.18 and an 80 ms fall, repeated every 2400 ms. The bursts are
// scheduled on the audio output's own clock, so a busy interface does not bend them.
class RingTone {
public:
    static constexpr std::int64_t repeatMs = 2400;

    // Starts ringing from the first burst (stopping a ring already running). Without audio the
    // program stays silent and nothing repeats.
    void start();
    // Stops the repeats; a burst already scheduled plays to its end.
    void stop() { m_repeat.stop(); }
    bool ringing() const { return m_repeat.active(); }

private:
    void burst();
    void scheduleNext();

    Timer m_repeat;
};

}
