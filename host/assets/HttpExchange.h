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
    std::string ifNoneMatch;  // the entity tags of the copies the client holds, as sent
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

// The response bytes for an asset; the body is left out for HEAD requests. An answer with an entity
// tag may be kept by the client but must be revalidated before each use; one without must not be
// kept at all.
std::string assetResponseBytes(const AssetResponse& response, std::string_view allowOrigin, bool includeBody, bool keepAlive);

// True when an If-None-Match value names the entity tag, so the client's copy is current ("*", or
// the tag in a comma-separated list, weak or strong, as the header's weak comparison has it).
bool namesEntityTag(std::string_view ifNoneMatch, std::string_view entityTag);

// The 304 answer telling the client to use its copy of the answer with this entity tag.
std::string notModifiedBytes(std::string_view entityTag, std::string_view allowOrigin, bool keepAlive);

// A short plain-text refusal that closes the connection.
std::string refusalBytes(int status, std::string_view reason);

}
