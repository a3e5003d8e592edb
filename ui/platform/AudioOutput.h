#pragma once

#include <vector>

namespace tovik {

// One sine tone scheduled on the output's own clock (seconds), its loudness following `gain`.
struct ScheduledTone {
    struct GainStep {
        enum class Kind { SetAt, LinearRampTo };
        Kind kind;
        double value;
        double time;

        bool operator==(const GainStep&) const = default;
    };

    double frequency { 0 };
    double start { 0 };
    double stop { 0 };
    std::vector<GainStep> gain;

    bool operator==(const ScheduledTone&) const = default;
};

// The page's audio graph for short signals (the ring tone). The context is made on first use and
// kept for the rest of the run. Nothing here fails towards the caller: a context that cannot be
// made reports false, and scheduling on a broken one plays nothing.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Makes the context if there is none yet; false when none can be made.
    virtual bool open() = 0;
    virtual bool isOpen() const = 0;
    // Asks a suspended context to play (not waited for).
    virtual void resume() = 0;
    // The context's clock, in seconds.
    virtual double currentTime() const = 0;
    virtual void schedule(const ScheduledTone& tone) = 0;
};

}
