#pragma once

#include <string>

namespace tovik {

// Whether every character of a username is one the service's rule takes: the Latin letters a to
// z, the digits 0 to 9, the full stop and the underscore. The name is judged as it is sent,
// trimmed and lower-cased, so capitals and white space around it pass.
bool usernameInAlphabet(const std::string& username);

}
