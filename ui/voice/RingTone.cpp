/*
 * Plays the ring as bursts of two scheduled tones, repeated by a timer that is armed again each
 * time it fires. Starting arms it only once the audio output is open.
 */
#include "voice/RingTone.h"

#include "platform/Platform.h"

namespace tovik {

void RingTone::start()
{
    stop();
    AudioOutput& output = platform().audioOutput;
    if (!output.open())
        return;
    output.resume();
    burst();
    scheduleNext();
}

void RingTone::scheduleNext()
{
    m_repeat.start(repeatMs, [this] {
        burst();
        scheduleNext();
    });
}

void RingTone::burst()
{
    AudioOutput& output = platform().audioOutput;
    if (!output.isOpen())
        return;
    using Step = ScheduledTone::GainStep;
    // Both beeps count from one clock reading: at 10.0 s they start at 10.0 and 10.45, the first
    // ending at 10.40.
    const double now = output.currentTime();
    const double frequencies[] = { 440, 480 };
    for (int i = 0; i < 2; ++i) {
        const double s = now + i * 0.45;
        output.schedule(ScheduledTone { frequencies[i], s, s + 0.40,
            {
                { Step::Kind::SetAt, 0, s },
                { Step::Kind::LinearRampTo, 0.18, s + 0.04 },
                { Step::Kind::SetAt, 0.18, s + 0.30 },
                { Step::Kind::LinearRampTo, 0, s + 0.38 },
            } });
    }
}

}
