#pragma once

#include "dom/Node.h"
#include "session/SessionStore.h"
#include "shell/PreferencesStore.h"
#include "shell/ShellState.h"

namespace tovik {

// The signed-in window: the rail on the left, then the sidebar's place and the conversation's
// place, which take the rest of the width. Build inside a view.
dom::Node mainLayout(SessionStore& session, PreferencesStore& preferences, ShellState& state);

}
