#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovik::bridge {

// Hands the address to the system's default handler for its scheme (the browser for web
// addresses) and returns without waiting for it. Addresses that opensExternally refuses start
// nothing. Empty on success, otherwise why nothing was opened.
// Windows: ShellExecuteW with the verb "open" (bridge/ExternalOpenerWindows.cpp). Linux: the
// desktop's handler through the toolkit (platform/ExternalOpenerQt.cpp).
std::optional<std::string> openExternally(std::string_view address);

}
