#pragma once

#include "dom/Node.h"
#include "session/SessionStore.h"
#include "shell/PreferencesStore.h"
#include "update/UpdateStore.h"

namespace tovik {

// The settings dialog over the main layout: a dimming layer around a 720 × 480 panel with the
// section list on the left and the selected section on the right. Built afresh each time it opens,
// so it always opens on "Мой профиль". A press on the dimming layer, the close button or Escape
// closes it (Escape in a profile editor cancels the edit first). Build inside a view while `profileOpen` is true.
dom::Node settingsDialog(SessionStore& session, PreferencesStore& preferences, UpdateStore& updates);

// A section that has no content yet: its label and a note that it comes later.
dom::Node sectionPlaceholder(const std::string& label);

}
