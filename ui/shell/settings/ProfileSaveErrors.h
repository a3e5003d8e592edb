#pragma once

#include "api/ApiError.h"

#include <string>

namespace tovik {

// The one line a refused profile save shows, chosen by the error's code. A cooldown refusal
// names the local day from which the username may change again; when the service gave no date
// (or something that is not a point in time) the line keeps only its first sentence rather than
// promise a wrong day.
std::string profileSaveErrorText(const ApiFailure& failure);

}
