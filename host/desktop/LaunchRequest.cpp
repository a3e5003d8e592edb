/*
 * Sorts start arguments in one pass; a later invite link overwrites an earlier one, and an
 * argument that is neither option nor link changes nothing.
 */
#include "desktop/LaunchRequest.h"

#include "desktop/InviteLink.h"

namespace tovik::desktop {

LaunchRequest readLaunchRequest(const std::vector<std::string>& arguments)
{
    LaunchRequest request;
    for (const auto& argument : arguments) {
        if (argument == kMinimizedOption)
            request.minimized = true;
        else if (auto code = inviteCodeFromLink(argument))
            request.inviteCode = std::move(code);
    }
    return request;
}

}
