#pragma once

#include <string>
#include <string_view>

namespace tovik::bridge {

// The origin of a document by its own address: "scheme://host[:port]" (lower-cased, user info and
// the scheme's default port dropped) for http and https, "null" for everything else. A blob:,
// data: or about: document counts as "null" even when the engine lets it inherit the app's origin:
// the bootstrap script (which hands out the call key), the bridge's permission rule and the
// navigation guard all decide "is this the app's own page" by this one rule.
std::string documentOrigin(std::string_view url);

// documentOrigin(url) is the app origin.
bool isAppDocument(std::string_view url);

enum class Navigation { Allow, OpenExternally, Refuse };

// What the window does with a navigation of its top-level document: it stays on the app origin;
// addresses that may leave the program (opensExternally) go to the system's handler instead, and
// everything else is refused. Frames inside the page navigate as the engine decides: they never
// reach the bridge.
Navigation navigationFor(std::string_view url, bool mainFrame);

}
