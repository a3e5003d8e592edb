/*
 * Checks an address by splitting it at the first "@", testing each character before it and then
 * each dot-separated label after it, and gives up at the first failure.
 */
#include "dom/EmailAddress.h"

namespace tovik::dom {

namespace {

bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isLocalPartChar(char c)
{
    if (isAsciiAlnum(c))
        return true;
    for (char allowed : std::string_view(".!#$%&'*+/=?^_`{|}~-")) {
        if (c == allowed)
            return true;
    }
    return false;
}

bool isLabel(std::string_view label)
{
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
        return false;
    for (char c : label) {
        if (!isAsciiAlnum(c) && c != '-')
            return false;
    }
    return true;
}

}

bool isValidEmailAddress(std::string_view text)
{
    auto at = text.find('@');
    if (at == 0 || at == std::string_view::npos)
        return false;
    for (char c : text.substr(0, at)) {
        if (!isLocalPartChar(c))
            return false;
    }
    // A second "@" lands in the domain, where isLabel refuses it; with nothing after the "@" the
    // single label is empty and refused too.
    std::string_view domain = text.substr(at + 1);
    while (true) {
        auto dot = domain.find('.');
        // With no dot left, substr(0, npos) takes the whole rest as the last label. "a@b..c"
        // passes "b" and fails on the empty label.
        if (!isLabel(domain.substr(0, dot)))
            return false;
        if (dot == std::string_view::npos)
            return true;
        domain = domain.substr(dot + 1);
    }
}

}
