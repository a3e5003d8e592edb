#pragma once

#include "session/SessionStore.h"

namespace tovik {

// window.tovikTestHooks for the end-to-end tests: { signOut() } runs the session's own sign-out.
// The control that calls it in the product sits in the settings dialog, which this build does not
// draw yet; the tests reach the operation through this entry until then.
void installTestHooks(SessionStore& session);

}
