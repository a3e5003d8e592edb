#pragma once

#include "dom/Builder.h"

#include <string>

namespace tovik {

enum class DialogKind {
    Dialog,
    // Asks for an answer at once (an incoming call): screen readers say so as it opens.
    Alert,
};

// The panel of a modal dialog, named `label` for screen readers, that holds the keyboard focus
// while it is shown. As it opens the focus moves in: to the field it puts there with autofocus,
// else to its first control (an alert: to the panel itself, so that a key pressed just then answers
// nothing); Tab and Shift+Tab then go round its controls; when it goes, the focus goes back to
// where it was before, unless the person has put it somewhere else meanwhile. Of dialogs open at
// once (a call arriving over the settings) the newest holds the focus. Build inside a view.
dom::El modalDialog(const std::string& label, DialogKind kind = DialogKind::Dialog);

// Whether a modal dialog is open: keys that would move the focus elsewhere leave it where it is.
bool modalDialogOpen();

}
