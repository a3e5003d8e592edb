#pragma once

#include "platform/AudioOutput.h"

#include <emscripten/val.h>
#include <optional>

namespace tovik::web {

// One AudioContext, made on first use and kept for the whole run; each tone is a sine
// oscillator through its own gain stage. Failures of the page's audio stay inside.
class WebAudioOutput final : public AudioOutput {
public:
    bool open() override;
    bool isOpen() const override { return m_context.has_value(); }
    void resume() override;
    double currentTime() const override;
    void schedule(const ScheduledTone& tone) override;

private:
    std::optional<emscripten::val> m_context;
};

}
