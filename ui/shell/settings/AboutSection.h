#pragma once

#include "dom/Node.h"
#include "update/UpdateStore.h"

#include <optional>
#include <string>

namespace tovik {

// "О программе": the product's icon, name and version, where the update flow stands with the
// button that checks for a newer version or installs the one found, and what the program is for.
// Build inside a view.
dom::Node aboutSection(UpdateStore& updates);

// The about page's line for an update stage; empty once a download has completed.
std::string aboutStatusText(UpdateStage stage, const std::optional<std::string>& version);

}
