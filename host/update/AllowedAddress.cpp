/*
 * Decides whether a URL may be fetched by comparing text, without a URL parser. The URL is
 * lowercased first; an https address then passes if anything follows the scheme, while an http one
 * is cut down to its host, which must be a loopback name or address.
 */
#include "update/AllowedAddress.h"

#include <algorithm>
#include <cctype>

namespace tovik::update {

namespace {

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "[::1]")
        return true;
    // 127.0.0.0/8 written as four decimal parts.
    if (host.rfind("127.", 0) != 0)
        return false;
    int parts = 0;
    std::size_t at = 0;
    // The bound includes host.size(), so a trailing dot yields an empty last part and is refused.
    while (at <= host.size()) {
        const auto end = std::min(host.find('.', at), host.size());
        const auto part = host.substr(at, end - at);
        // The length and digit checks come first, so stoi gets one to three digits and cannot
        // throw.
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); }) ||
            std::stoi(part) > 255)
            return false;
        ++parts;
        at = end + 1;
    }
    return parts == 4;
}

}

bool isAllowedAddress(const std::string& url)
{
    const auto text = lowered(url);
    if (text.rfind("https://", 0) == 0)
        return text.size() > 8;
    if (text.rfind("http://", 0) != 0)
        return false;
    auto authority = text.substr(7, text.find_first_of("/?#", 7) - 7);
    if (authority.find('@') != std::string::npos)
        return false;
    // Drop the port, unless the last colon belongs to a bracketed IPv6 address.
    const auto colon = authority.rfind(':');
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos)
        authority = authority.substr(0, colon);
    return isLoopbackHost(authority);
}

}
