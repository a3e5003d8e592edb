#pragma once

#include "dom/Node.h"
#include "voice/CallStore.h"

#include <string>

namespace tovik {

// Background colours for a caller without a picture, in order: indigo, emerald, amber, rose, sky,
// violet (CSS custom properties of the stylesheet, exact oklch where the engine knows it).
inline constexpr const char* callerColors[] = {
    "var(--indigo-500)", "var(--emerald-500)", "var(--amber-500)", "var(--rose-500)", "var(--sky-500)", "var(--violet-500)",
};

// The colour for a caller's id: its last UTF-16 code unit modulo 6.
const char* callerColor(const std::string& userId);

// The full-window card of an incoming call: who calls, with decline and accept. Draws nothing
// while no call is offered. Build inside a view.
dom::Node incomingCallCard(CallStore& calls);

}
