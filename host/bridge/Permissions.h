#pragma once

#include <string_view>

namespace tovik::bridge {

// Who made a bridge call: the label of the calling window and the origin of its page.
struct Caller {
    std::string_view windowLabel;
    std::string_view pageOrigin;
};

enum class Verdict { Allowed, NotAllowed, NotFound };

// The fixed permission rule. The refresh-token commands are always allowed (the call key has been
// checked already). Every other operation this host knows is allowed only when it is in the
// permitted set, the window is "main" and the page is of the app origin. Operations the host does
// not know are not found. exit_app and every window-changing operation are known and refused.
Verdict permissionFor(std::string_view operation, const Caller& caller);

}
