/*
 * Plays a two-note tone on the platform's audio output, at most once in a quiet period.
 */
#include "notifications/MessageTone.h"

#include "platform/Platform.h"

namespace tovik {

void MessageTone::play()
{
    const std::int64_t now = platform().timers.now();
    if (m_playedAt && now - *m_playedAt < quietMs)
        return;
    AudioOutput& output = platform().audioOutput;
    if (!output.open())
        return;
    // Noted only once the output has opened, so a failed attempt does not silence the next
    // message.
    m_playedAt = now;
    output.resume();
    using Step = ScheduledTone::GainStep;
    const double t = output.currentTime();
    const double frequencies[] = { 660, 880 };
    for (int i = 0; i < 2; ++i) {
        // The second note starts 0.03 s before the first one ends.
        const double s = t + i * 0.09;
        output.schedule(ScheduledTone { frequencies[i], s, s + 0.12,
            {
                { Step::Kind::SetAt, 0, s },
                { Step::Kind::LinearRampTo, 0.12, s + 0.01 },
                { Step::Kind::LinearRampTo, 0, s + 0.12 },
            } });
    }
}

}
