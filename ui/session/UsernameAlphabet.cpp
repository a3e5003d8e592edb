/*
 * Checks the trimmed, lower-cased name byte by byte; bytes of a multi-byte UTF-8 character all
 * fail, so "é" is refused.
 */
#include "session/UsernameAlphabet.h"

#include "session/TextRules.h"

namespace tovik {

bool usernameInAlphabet(const std::string& username)
{
    for (char c : lowerText(trimText(username))) {
        const bool taken = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
        if (!taken)
            return false;
    }
    return true;
}

}
