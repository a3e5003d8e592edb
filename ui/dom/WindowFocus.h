#pragma once

#include "base/Reactive.h"

namespace tovik::dom {

// Whether the window holds the keyboard focus: the person is looking at the program rather than
// at another one. True until watchWindowFocus says otherwise.
Field<bool>& windowFocus();

// Keeps windowFocus in step with the document's window (its focus now, then its "focus" and "blur"
// events) for as long as the current scope lives.
void watchWindowFocus();

}
