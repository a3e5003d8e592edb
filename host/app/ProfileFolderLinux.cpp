/*
 * Chooses a base folder from two environment values and appends the application identifier; the
 * overload that takes the values holds the whole rule.
 */
#include "app/ProfileFolder.h"

#include "app/AppIdentity.h"

#include <cstdlib>

namespace tovik::app {

std::optional<std::string> profileFolder()
{
    return profileFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::optional<std::string> profileFolder(const char* xdgDataHome, const char* home)
{
    std::string base;
    // Relative values are invalid by the base-directory rules and must be ignored.
    if (xdgDataHome && xdgDataHome[0] == '/')
        base = xdgDataHome;
    else if (home && home[0] == '/')
        base = std::string(home) + "/.local/share";
    else
        return std::nullopt;
    // Trailing slashes go so that the join adds the only one: "/data//" becomes
    // "/data/com.tovik.app".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/" + std::string(kAppIdentifier);
}

}
