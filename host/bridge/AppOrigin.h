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

// How a navigation began: towards an address, or by the engine's reload command (its keys and
// menus, DevTools).
enum class NavigationStart { Address, Reload };

// What the window does with a navigation of its top-level document: it stays on the app origin;
// addresses that may leave the program (opensExternally) go to the system's handler instead, and
// everything else is refused. The interface keeps its one document for the whole run, so a reload
// is refused too: it would throw away the running interface with what the person was doing.
// Frames inside the page navigate as the engine decides: they never reach the bridge.
Navigation navigationFor(std::string_view url, bool mainFrame, NavigationStart start = NavigationStart::Address);

}
