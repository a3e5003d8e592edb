/*
 * Reduces an address to its origin and decides from that where a navigation may go. navigationFor
 * asks isAppDocument, which compares documentOrigin's answer with the app origin. The answer
 * "null" never equals it, so an address that cannot be split is not taken for the app's page.
 */
#include "bridge/AppOrigin.h"

#include "app/AppIdentity.h"
#include "bridge/ExternalLinks.h"

#include <algorithm>
#include <cctype>

namespace tovik::bridge {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}

std::string documentOrigin(std::string_view url)
{
    const auto colon = url.find(':');
    if (colon == std::string_view::npos)
        return "null";
    const auto scheme = lower(url.substr(0, colon));
    if ((scheme != "http" && scheme != "https") || url.substr(colon + 1, 2) != "//")
        return "null";
    auto authority = url.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#\\"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority, port;
    // The port follows the last ":" outside an IPv6 literal's brackets.
    if (const auto portColon = authority.rfind(':'); portColon != std::string_view::npos &&
        (authority.find(']') == std::string_view::npos || portColon > authority.find(']'))) {
        host = authority.substr(0, portColon);
        port = authority.substr(portColon + 1);
    }
    if (host.empty() || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
        return "null";
    while (port.size() > 1 && port.front() == '0')
        port.remove_prefix(1);
    std::string origin = scheme + "://" + lower(host);
    if (!port.empty() && !(scheme == "http" && port == "80") && !(scheme == "https" && port == "443"))
        origin += ":" + std::string(port);
    return origin;
}

bool isAppDocument(std::string_view url)
{
    return documentOrigin(url) == app::kAppOrigin;
}

Navigation navigationFor(std::string_view url, bool mainFrame, NavigationStart start)
{
    if (!mainFrame)
        return Navigation::Allow;
    // Tested before the address, since a reload of the app's own page would otherwise be allowed
    // below.
    if (start == NavigationStart::Reload)
        return Navigation::Refuse;
    if (isAppDocument(url))
        return Navigation::Allow;
    return opensExternally(url) ? Navigation::OpenExternally : Navigation::Refuse;
}

}
