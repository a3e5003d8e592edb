/*
 * Plays sine tones through one browser AudioContext that JavaScript helpers create, resume,
 * suspend and read. open() has to succeed first; until then schedule() and resume() do nothing and
 * currentTime() gives 0. schedule() wakes the context, hands over the tone with its gain steps and
 * extends m_silentFrom, from which sleepWhenSilent() works out when to suspend the context again.
 * The helpers catch what the page throws, so C++ sees at most null, false or 0.
 */
#include "platform/web/WebAudioOutput.h"

#include <emscripten.h>

#include <algorithm>

namespace tovik::web {

using emscripten::val;

namespace {

EM_JS(emscripten::EM_VAL, makeAudioContext, (), {
    try {
        var Context = window.AudioContext || window.webkitAudioContext;
        // Null covers both a page without AudioContext and a constructor that throws; open() then
        // leaves m_context empty, so a later call tries again.
        return Emval.toHandle(Context ? new Context() : null);
    } catch (error) {
        return Emval.toHandle(null);
    }
});

EM_JS(void, resumeAudioContext, (emscripten::EM_VAL context), {
    try {
        // A failed resume() is reported through its promise, which try does not see; the empty
        // catch keeps it from becoming an unhandled rejection.
        Emval.toValue(context).resume().catch(function() {});
    } catch (error) {
    }
});

// Lets the audio device sleep; the clock stops with it. Only a running context is suspended: one
// the browser holds back until the user's first gesture is left to the browser.
EM_JS(void, suspendAudioContext, (emscripten::EM_VAL context), {
    try {
        var audio = Emval.toValue(context);
        if (audio.state === "running")
            audio.suspend().catch(function() {});
    } catch (error) {
    }
});

EM_JS(bool, audioContextRunning, (emscripten::EM_VAL context), {
    try {
        return Emval.toValue(context).state === "running";
    } catch (error) {
        return false;
    }
});

EM_JS(double, audioContextTime, (emscripten::EM_VAL context), {
    try {
        return Emval.toValue(context).currentTime;
    } catch (error) {
        return 0;
    }
});

// steps: [[kind (0 set, 1 linear ramp), value, time], ...]
EM_JS(void, playTone, (emscripten::EM_VAL contextHandle, double frequency, double start, double stop, emscripten::EM_VAL stepsHandle), {
    try {
        var context = Emval.toValue(contextHandle);
        var oscillator = context.createOscillator();
        oscillator.type = "sine";
        oscillator.frequency.value = frequency;
        var gain = context.createGain();
        Emval.toValue(stepsHandle).forEach(function(step) {
            if (step[0] === 0)
                gain.gain.setValueAtTime(step[1], step[2]);
            else
                gain.gain.linearRampToValueAtTime(step[1], step[2]);
        });
        oscillator.connect(gain);
        gain.connect(context.destination);
        oscillator.start(start);
        oscillator.stop(stop);
    } catch (error) {
    }
});

}

bool WebAudioOutput::open()
{
    if (m_context)
        return true;
    val context = val::take_ownership(makeAudioContext());
    if (context.isNull())
        return false;
    m_context = context;
    return true;
}

void WebAudioOutput::resume()
{
    if (m_context)
        resumeAudioContext(m_context->as_handle());
}

double WebAudioOutput::currentTime() const
{
    return m_context ? audioContextTime(m_context->as_handle()) : 0;
}

void WebAudioOutput::schedule(const ScheduledTone& tone)
{
    if (!m_context)
        return;
    val steps = val::array();
    for (const ScheduledTone::GainStep& step : tone.gain) {
        val entry = val::array();
        entry.call<void>("push", step.kind == ScheduledTone::GainStep::Kind::SetAt ? 0 : 1);
        entry.call<void>("push", step.value);
        entry.call<void>("push", step.time);
        steps.call<void>("push", entry);
    }
    // A context put to sleep after the last tone wakes for this one; its clock went on from where
    // it stopped, so the tone plays as soon as it runs.
    resumeAudioContext(m_context->as_handle());
    playTone(m_context->as_handle(), tone.frequency, tone.start, tone.stop, steps.as_handle());
    // Tones may overlap: after one ending at 5.0, another ending at 3.0 leaves this at 5.0.
    m_silentFrom = std::max(m_silentFrom, tone.stop);
    sleepWhenSilent();
}

void WebAudioOutput::sleepWhenSilent()
{
    const double left = m_silentFrom - currentTime();
    // Context seconds become timer milliseconds: with m_silentFrom at 2.5 and the clock at 1.0 the
    // wait is 1500 + 3000 = 4500 ms; with the last tone already over it is 3000.
    m_sleep.start(static_cast<std::int64_t>(std::max(0.0, left) * 1000) + sleepAfterMs, [this] {
        if (!m_context || !audioContextRunning(m_context->as_handle()))
            return;
        // The context's clock stands still while suspended, so it can lag behind the timer; the
        // wait is then measured again instead of cutting the tone off.
        if (currentTime() < m_silentFrom)
            sleepWhenSilent();
        else
            suspendAudioContext(m_context->as_handle());
    });
}

}
