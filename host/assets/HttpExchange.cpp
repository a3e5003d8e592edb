#include "assets/HttpExchange.h"

#include <algorithm>
#include <cctype>

namespace tovik::assets {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string_view reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 421: return "Misdirected Request";
    default: return "Internal Server Error";
    }
}

}

std::optional<RequestHead> parseRequestHead(std::string_view head)
{
    RequestHead request;
    bool firstLine = true;
    bool sawHost = false;
    std::string_view version;
    while (!head.empty()) {
        const auto end = head.find("\r\n");
        if (end == std::string_view::npos)
            return std::nullopt;
        const auto line = head.substr(0, end);
        head.remove_prefix(end + 2);
        if (firstLine) {
            const auto sp1 = line.find(' ');
            const auto sp2 = line.rfind(' ');
            if (sp1 == std::string_view::npos || sp2 == sp1)
                return std::nullopt;
            request.method = std::string(line.substr(0, sp1));
            request.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
            version = line.substr(sp2 + 1);
            if (!version.starts_with("HTTP/1.") || request.target.empty() || request.target.front() != '/')
                return std::nullopt;
            request.keepAlive = version != "HTTP/1.0";
            firstLine = false;
            continue;
        }
        if (line.empty())
            return sawHost ? std::optional(request) : std::nullopt;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        const auto name = line.substr(0, colon);
        const auto value = trim(line.substr(colon + 1));
        if (equalsIgnoringCase(name, "host")) {
            if (sawHost)  // two Host headers: ambiguous, refuse
                return std::nullopt;
            sawHost = true;
            request.host = std::string(value);
        } else if (equalsIgnoringCase(name, "connection")) {
            if (equalsIgnoringCase(value, "close")) request.keepAlive = false;
            if (equalsIgnoringCase(value, "keep-alive")) request.keepAlive = true;
        }
    }
    return std::nullopt;
}

bool isAppHost(std::string_view hostHeader, std::string_view appHost)
{
    if (hostHeader.ends_with(":80"))
        hostHeader.remove_suffix(3);
    return equalsIgnoringCase(hostHeader, appHost);
}

std::string assetResponseBytes(const AssetResponse& response, std::string_view allowOrigin, bool includeBody, bool keepAlive)
{
    std::string out;
    out.reserve(256 + (includeBody ? response.body.size() : 0));
    out += "HTTP/1.1 " + std::to_string(response.status) + " " + std::string(reasonFor(response.status)) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    out += "Access-Control-Allow-Origin: " + std::string(allowOrigin) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (includeBody)
        out += response.body;
    return out;
}

std::string refusalBytes(int status, std::string_view reason)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reasonFor(status)) +
        "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(reason.size()) +
        "\r\nConnection: close\r\n\r\n" + std::string(reason);
}

}
