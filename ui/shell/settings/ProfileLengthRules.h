#pragma once

#include "shell/settings/ProfileEditor.h"

#include <optional>
#include <string>

namespace tovik {

// The length a profile field's text must keep, counted as the service counts it (UTF-16 units of
// the text with surrounding white space removed), so a text it would refuse is never sent. Gives
// the line that states the rule when `draft` breaks it; none when it keeps it, and always none for
// the username, whose several rules the service names itself.
std::optional<std::string> profileLengthProblem(ProfileField field, const std::string& draft);

}
