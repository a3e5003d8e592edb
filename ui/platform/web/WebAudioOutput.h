#pragma once

#include "platform/AudioOutput.h"
#include "platform/Timers.h"

#include <emscripten/val.h>
#include <cstdint>
#include <optional>

namespace tovik::web {

// One AudioContext, made on first use and kept for the whole run; each tone is a sine
// oscillator through its own gain stage. Failures of the page's audio stay inside.
// A running context keeps the audio device open and wakes the page's audio thread every few
// milliseconds, silent or not: it is suspended once the last tone has played and sleepAfterMs
// more have passed (longer than the ring's pause, so a ring does not wake it at every burst),
// and the next tone wakes it.
class WebAudioOutput final : public AudioOutput {
public:
    static constexpr std::int64_t sleepAfterMs = 3000;

    bool open() override;
    bool isOpen() const override { return m_context.has_value(); }
    void resume() override;
    double currentTime() const override;
    void schedule(const ScheduledTone& tone) override;

private:
    void sleepWhenSilent();

    std::optional<emscripten::val> m_context;
    double m_silentFrom { 0 }; // on the context's clock: when the last tone scheduled ends
    Timer m_sleep;
};

}
