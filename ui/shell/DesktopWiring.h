#pragma once

#include "session/SessionStore.h"
#include "shell/ShellState.h"

namespace tovik {

// Inside the desktop program, for as long as the current scope lives: an invite link the program
// was started with or handed opens the join dialog with its code once a user is signed in (a code
// the dialog itself would refuse, a blank one, is dropped), the tray's "Не беспокоить" is kept in the
// shell's state, and before the program ends the voice room is left as a sign-out leaves it.
// Nothing without the host bridge.
void wireDesktop(SessionStore& session, ShellState& state);

}
