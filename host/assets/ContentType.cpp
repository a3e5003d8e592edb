/*
 * Chooses a content type from the file's bytes first and its path second, falling back to plain
 * bytes.
 */
#include "assets/ContentType.h"

#include <array>
#include <utility>

namespace tovik::assets {

namespace {

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kByExtension{{
    {"html", "text/html"},
    {"js", "text/javascript"},
    {"css", "text/css"},
    {"svg", "image/svg+xml"},
    {"json", "application/json"},
    {"ico", "image/vnd.microsoft.icon"},
    {"wasm", "application/wasm"},
}};

}

std::string_view contentTypeFor(std::string_view path, std::string_view bytes)
{
    // The signature wins over the name, so PNG data stored as "/icon.ico" is labelled image/png.
    if (bytes.starts_with(kPngSignature))
        return "image/png";
    // Only the text after the last dot counts, compared case-sensitively: "/app.min.js" matches
    // "js", "/app.JS" matches nothing.
    const auto dot = path.rfind('.');
    if (dot != std::string_view::npos) {
        const auto extension = path.substr(dot + 1);
        for (const auto& [known, type] : kByExtension)
            if (extension == known)
                return type;
    }
    // Served with nosniff: a file of unknown kind is offered as bytes, never as a page.
    return "application/octet-stream";
}

}
