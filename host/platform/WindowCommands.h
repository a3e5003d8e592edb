#pragma once

#include "bridge/CommandDispatcher.h"

class QWidget;

namespace tovik::platform {

// The permitted operations that need the window or the desktop: read-only window queries and the
// external opener.
void addWindowCommands(bridge::CommandDispatcher& dispatcher, QWidget& window);
void addExternalOpener(bridge::CommandDispatcher& dispatcher);

}
