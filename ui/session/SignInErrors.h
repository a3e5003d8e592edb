#pragma once

#include "api/ApiError.h"

#include <map>
#include <optional>
#include <string>

namespace tovik {

// Service codes (of `code` and of `reasons` alike) and their texts on the sign-in screen.
const std::map<std::string, std::string>& signInErrorTexts();

// The one text the sign-in screen shows for a failed registration or sign-in; none without an
// error. Too many attempts wins over everything; then the list of broken rules; then a known code;
// anything else (an unknown code, no code, no answer at all) reads as the generic text.
std::optional<std::string> formatApiError(const ApiFailure* error);

}
