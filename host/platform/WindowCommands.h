#pragma once

#include "bridge/CommandDispatcher.h"

#include <string>

class QWidget;

namespace tovik::platform {

// The permitted operations that need the window or the desktop: read-only window queries and the
// external opener.
void addWindowCommands(bridge::CommandDispatcher& dispatcher, QWidget& window);
void addExternalOpener(bridge::CommandDispatcher& dispatcher);

// Hands the address to the system's default handler when opensExternally allows it; false when
// it is refused or nothing opened it.
bool openExternally(const std::string& address);

}
