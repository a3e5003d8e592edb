#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tovik::desktop {

// The option that starts the program hidden in the tray (the autostart entry and the updater pass
// it).
inline constexpr std::string_view kMinimizedOption = "--minimized";

// What a start of the program asks for, read from its arguments (all but the program's path).
// Arguments it does not know are ignored: they come from whoever started it (a link's handler, a
// session's autostart, another start handing them over).
struct LaunchRequest {
    bool minimized = false;
    // The code of the last invite link among the arguments.
    std::optional<std::string> inviteCode;
};

LaunchRequest readLaunchRequest(const std::vector<std::string>& arguments);

}
