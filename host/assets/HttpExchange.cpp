/*
 * Splits HTTP request text into checked fields and builds the answers as byte strings, without any
 * input or output of its own. frameRequestHead finds how long the head is, and parseRequestHead
 * accepts just such a slice, blank line included. The host and entity tag checks then work on the
 * fields it returns. Full and 304 answers share appendCaching, so both state the same caching rule
 * for a tag. Nothing is remembered between calls.
 */
#include "assets/HttpExchange.h"

#include "text/AsciiCase.h"

#include <algorithm>

namespace tovik::assets {

using text::equalsIgnoringCase;

namespace {

// RFC 9110 tchar.
bool isTokenChar(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
        (c != 0 && std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos);
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A status without a case gets the phrase of 500, so a newly used status needs its own line here.
std::string_view reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 421: return "Misdirected Request";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Internal Server Error";
    }
}

}

HeadFraming frameRequestHead(std::string_view received, std::size_t limit)
{
    // Searching only the first `limit` bytes makes the result independent of how the bytes
    // arrived. With a limit of 10, a head that ends at byte 11 is not found and is TooLarge.
    const auto end = received.substr(0, limit).find("\r\n\r\n");
    if (end != std::string_view::npos && end + 4 <= limit)
        return {HeadFraming::Complete, end + 4};
    // At exactly `limit` bytes without an end, no further byte could complete the head in time,
    // hence >= and not >.
    return {received.size() >= limit ? HeadFraming::TooLarge : HeadFraming::Incomplete};
}

std::optional<RequestHead> parseRequestHead(std::string_view head)
{
    if (!head.ends_with("\r\n\r\n"))
        return std::nullopt;
    head.remove_suffix(2);  // every line, the last included, now ends with CRLF
    RequestHead request;
    bool firstLine = true;
    bool sawHost = false;
    bool sawLength = false;
    while (!head.empty()) {
        const auto end = head.find("\r\n");
        const auto line = head.substr(0, end);
        // What is left always ends with CRLF, so the search above cannot fail; with npos, end + 2
        // would wrap round to 1.
        head.remove_prefix(end + 2);
        if (firstLine) {
            firstLine = false;
            const auto sp1 = line.find(' ');
            const auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
            // Exactly two spaces are allowed. In "GET / HTTP/1.1" they stand at 3 and 5, which
            // gives the method 0 to 2, the target "/" and the version from 6 on.
            if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
                return std::nullopt;
            const auto method = line.substr(0, sp1);
            const auto target = line.substr(sp1 + 1, sp2 - sp1 - 1);
            const auto version = line.substr(sp2 + 1);
            if (method.empty() || !std::all_of(method.begin(), method.end(), isTokenChar))
                return std::nullopt;
            // Requiring a leading "/" refuses absolute targets and "*"; the range leaves visible
            // ASCII only, so other characters must arrive percent-encoded.
            if (target.empty() || target.front() != '/' ||
                !std::all_of(target.begin(), target.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; }))
                return std::nullopt;
            if (version != "HTTP/1.1" && version != "HTTP/1.0")
                return std::nullopt;
            request.method = std::string(method);
            request.target = std::string(target);
            // The version sets the default, which a Connection header further down may override.
            request.keepAlive = version == "HTTP/1.1";
            continue;
        }
        // An empty line has no colon, so a blank line in the middle of the head is refused here
        // too.
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return std::nullopt;
        const auto name = line.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), isTokenChar))
            return std::nullopt;  // also refuses folded lines, which begin with a space
        const auto value = trim(line.substr(colon + 1));
        // Lines are cut at CRLF only, so a lone CR or LF can still be inside a value and is caught
        // here.
        if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; }))
            return std::nullopt;
        if (equalsIgnoringCase(name, "host")) {
            if (sawHost)  // two Host headers: ambiguous, refuse
                return std::nullopt;
            sawHost = true;
            request.host = std::string(value);
        } else if (equalsIgnoringCase(name, "connection")) {
            if (equalsIgnoringCase(value, "close")) request.keepAlive = false;
            if (equalsIgnoringCase(value, "keep-alive")) request.keepAlive = true;
        } else if (equalsIgnoringCase(name, "content-length")) {
            // A second length is refused even when it equals the first, and a sign such as in "+5"
            // fails the digit check.
            if (sawLength || value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return std::nullopt;
            sawLength = true;
            // The number is never converted, so a long run of digits cannot overflow: "000" means
            // no body, "010" means one.
            request.hasBody = request.hasBody || value.find_first_not_of('0') != std::string_view::npos;
        } else if (equalsIgnoringCase(name, "transfer-encoding")) {
            request.hasBody = true;
        } else if (equalsIgnoringCase(name, "if-none-match")) {
            // Repeated fields are one list.
            request.ifNoneMatch += (request.ifNoneMatch.empty() ? "" : ", ") + std::string(value);
        }
    }
    // Host is demanded of HTTP/1.0 requests as well. An empty value passes here and is left for
    // isAppHost to compare.
    if (firstLine || !sawHost)
        return std::nullopt;
    return request;
}

bool isAppHost(std::string_view hostHeader, std::string_view appHost)
{
    // The colon is part of the suffix, so "tovik.localhost:8080" keeps its port and fails the
    // comparison.
    if (hostHeader.ends_with(":80"))
        hostHeader.remove_suffix(3);
    return equalsIgnoringCase(hostHeader, appHost);
}

namespace {

void appendCaching(std::string& out, std::string_view entityTag)
{
    if (entityTag.empty()) {
        out += "Cache-Control: no-store\r\n";
    } else {
        out += "Cache-Control: no-cache\r\n";
        // Tags are held without quotes and gain them here; namesEntityTag expects them back in
        // quotes.
        out += "ETag: \"" + std::string(entityTag) + "\"\r\n";
    }
}

}

std::string assetResponseBytes(const AssetResponse& response, std::string_view allowOrigin, bool includeBody, bool keepAlive)
{
    std::string out;
    out.reserve(256 + (includeBody ? response.body.size() : 0));
    out += "HTTP/1.1 " + std::to_string(response.status) + " " + std::string(reasonFor(response.status)) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    // The length is that of the full body even when the body is left out, since a HEAD answer
    // describes what GET would send.
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    appendCaching(out, response.entityTag);
    out += "Access-Control-Allow-Origin: " + std::string(allowOrigin) + "\r\n";
    out += "X-Content-Type-Options: nosniff\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (includeBody)
        out += response.body;
    return out;
}

bool namesEntityTag(std::string_view ifNoneMatch, std::string_view entityTag)
{
    // Comes before the loop so that an answer without a tag is not reported as current, not even
    // for "*".
    if (entityTag.empty())
        return false;
    while (!ifNoneMatch.empty()) {
        const auto comma = ifNoneMatch.find(',');
        auto item = trim(ifNoneMatch.substr(0, comma));
        // Without a comma the whole rest is consumed, which ends the loop.
        ifNoneMatch.remove_prefix(comma == std::string_view::npos ? ifNoneMatch.size() : comma + 1);
        if (item == "*")
            return true;
        if (item.starts_with("W/"))
            item.remove_prefix(2);
        // The size is compared first, so front and back are not called on an empty item. For the
        // tag cd, the list W/"ab", "cd" fails on its first item, since ab differs, and matches on
        // its second.
        if (item.size() == entityTag.size() + 2 && item.front() == '"' && item.back() == '"' &&
            item.substr(1, entityTag.size()) == entityTag)
            return true;
    }
    return false;
}

std::string notModifiedBytes(std::string_view entityTag, std::string_view allowOrigin, bool keepAlive)
{
    // A 304 never has a body, so no Content-Length or Content-Type is written and the next answer
    // can follow directly on a kept connection.
    std::string out = "HTTP/1.1 304 Not Modified\r\n";
    appendCaching(out, entityTag);
    out += "Access-Control-Allow-Origin: " + std::string(allowOrigin) + "\r\n";
    out += "X-Content-Type-Options: nosniff\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return out;
}

// The reason is the body text; the phrase in the status line comes from reasonFor. Its size is
// counted in bytes, as Content-Length requires.
std::string refusalBytes(int status, std::string_view reason)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reasonFor(status)) +
        "\r\nContent-Type: text/plain\r\nX-Content-Type-Options: nosniff\r\nContent-Length: " + std::to_string(reason.size()) +
        "\r\nConnection: close\r\n\r\n" + std::string(reason);
}

}
