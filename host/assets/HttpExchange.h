#pragma once

#include "assets/AssetServing.h"

#include <optional>
#include <string>
#include <string_view>

namespace tovik::assets {

// The part of an HTTP/1.1 request the loopback asset server needs.
struct RequestHead {
    std::string method;
    std::string target;
    std::string host;
    bool keepAlive = true;
    bool hasBody = false;  // a Content-Length other than 0, or a Transfer-Encoding
};

// Where the first request head in the bytes received so far ends.
struct HeadFraming {
    enum Status { Incomplete, Complete, TooLarge } status;
    std::size_t length = 0;  // of the head with its blank line, when Complete
};
// A head must end (blank line included) within `limit` bytes; more bytes without its end are
// TooLarge, whether they arrived in one write or many.
HeadFraming frameRequestHead(std::string_view received, std::size_t limit);

// Parses a request head that ends with an empty line; nothing when it is malformed. The request
// line must be exactly "<token> <origin-form target> HTTP/1.0|1.1"; header names are tokens,
// values carry no control characters, folded lines and repeated Host or Content-Length fields
// are refused.
std::optional<RequestHead> parseRequestHead(std::string_view head);

// True when the Host header names the app host (any case, with or without the default port).
// Everything else is refused, so other local programs and rebound names cannot read the assets.
bool isAppHost(std::string_view hostHeader, std::string_view appHost);

// The response bytes for an asset; the body is left out for HEAD requests.
std::string assetResponseBytes(const AssetResponse& response, std::string_view allowOrigin, bool includeBody, bool keepAlive);

// A short plain-text refusal that closes the connection.
std::string refusalBytes(int status, std::string_view reason);

}
