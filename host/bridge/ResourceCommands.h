#pragma once

#include "bridge/CommandDispatcher.h"
#include "bridge/ResourceTable.h"

namespace tovik::bridge {

// Registers close_resource {"rid"}: releases the handle; an unknown handle is refused.
void addResourceCommands(CommandDispatcher& dispatcher, ResourceTable& resources);

}
