/*
 * Turns a request target into an answer in three steps: reduce it to a table path, find the entry
 * by trying fallbacks in order, then decompress that entry. AssetCache uses the same steps
 * separately, so a change to the path rules or the key order changes its results too.
 */
#include "assets/AssetServing.h"

#include "assets/BrotliDecode.h"
#include "assets/ContentType.h"
#include "assets/Utf8Lossy.h"

#include <algorithm>

namespace tovik::assets {

namespace {

const EmbeddedAsset* exactEntry(AssetTable table, std::string_view key)
{
    const auto it = std::find_if(table.begin(), table.end(), [&](const EmbeddedAsset& a) { return a.path == key; });
    return it == table.end() ? nullptr : &*it;
}

AssetResponse notFound(std::string_view path)
{
    return {404, "text/plain", "asset not found: " + std::string(path), {}};
}

}

std::string requestedAssetPath(std::string_view target)
{
    auto path = target.substr(0, target.find_first_of("?#"));
    if (path.ends_with('/'))
        path.remove_suffix(1);
    // Decoding follows the cut at "?" and "#", so an encoded one stays in the path: "/a%3Fb" gives
    // "a?b".
    auto decoded = utf8Lossy(percentDecode(path));
    if (decoded.empty())
        return "index.html";
    if (decoded.front() == '/')
        decoded.erase(0, 1);
    return decoded;
}

const EmbeddedAsset* findAsset(AssetTable table, std::string_view requestedPath)
{
    // For "docs" the keys are "/docs", "/docs.html", "/docs/index.html" and "/index.html". The
    // last does not depend on the request, so a table that holds it never yields null.
    const std::string base = "/" + std::string(requestedPath);
    for (const auto& key : {base, base + ".html", base + "/index.html", std::string("/index.html")})
        if (const auto* entry = exactEntry(table, key))
            return entry;
    return nullptr;
}

AssetResponse serveAsset(AssetTable table, std::string_view target)
{
    const auto path = requestedAssetPath(target);
    const auto* entry = findAsset(table, path);
    if (!entry)
        return notFound(path);
    return answerFor(*entry);
}

AssetResponse answerFor(const EmbeddedAsset& entry)
{
    auto bytes = brotliDecode(entry.compressed, entry.compressedSize, entry.originalSize);
    if (!bytes)
        return {500, "text/plain", "corrupt embedded asset: " + std::string(entry.path), {}};
    // The type follows the entry actually served, so a fallback to the document is never
    // labelled by the extension of the path that was asked for.
    const auto type = contentTypeFor(entry.path, *bytes);
    return {200, std::string(type), std::move(*bytes), std::string(entry.entityTag)};
}

}
