#pragma once

#include "dom/Node.h"
#include "voice/VoiceSession.h"

#include <optional>
#include <string>

namespace tovik {

// The text for a failed join, by the voice session's error code.
std::string voiceErrorText(const std::optional<VoiceErrorCode>& code);

// The block at the foot of the sidebar: nothing while idle; the error box after a failed join,
// with a close control that puts the error away;
// otherwise the room's state and caption with the leave button, who is there (speaking, muted),
// the blocked-microphone line and the microphone and sound switches. Build inside a view.
dom::Node voicePanel(VoiceSession& voice);

}
