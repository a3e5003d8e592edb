#include "keyboard/KeyChord.h"

#include <algorithm>

namespace tovik {

bool KeyChord::matches(const dom::Event& event) const
{
    // Ctrl on Linux and Windows; the Command key is left to the system.
    if (event.ctrlKey != ctrl || event.altKey != alt || event.metaKey)
        return false;
    if (!anyShift && event.shiftKey != shift)
        return false;
    auto listed = [](const std::vector<std::string>& names, const std::string& name) {
        return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
    };
    return listed(keys, event.key) || listed(codes, event.code);
}

}
