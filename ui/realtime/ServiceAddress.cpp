#include "realtime/ServiceAddress.h"

namespace tovik {

std::optional<std::string> realtimeAddress(const std::string& origin)
{
    std::string scheme;
    std::string defaultPort;
    std::string rest;
    if (origin.rfind("https://", 0) == 0) {
        scheme = "wss";
        defaultPort = "443";
        rest = origin.substr(8);
    } else if (origin.rfind("http://", 0) == 0) {
        scheme = "ws";
        defaultPort = "80";
        rest = origin.substr(7);
    } else {
        return std::nullopt;
    }
    // An origin has no path, but tolerate a trailing slash in the setting.
    rest = rest.substr(0, rest.find('/'));
    std::string host = rest;
    // The port follows the last colon unless that colon sits inside a bracketed IPv6 address.
    auto colon = rest.rfind(':');
    if (colon != std::string::npos && rest.find(']', colon) == std::string::npos) {
        host = rest.substr(0, colon);
        if (rest.substr(colon + 1) != defaultPort)
            host = rest;
    }
    if (host.empty())
        return std::nullopt;
    return scheme + "://" + host + "/socket.io/?EIO=4&transport=websocket";
}

const std::string& serviceOrigin()
{
    static const std::string origin = TOVIK_SERVICE_ORIGIN;
    return origin;
}

}
