#pragma once

#include "assets/EmbeddedAsset.h"

#include <string>
#include <string_view>

namespace tovik::assets {

struct AssetResponse {
    int status = 200;
    std::string contentType;
    std::string body;
    std::string entityTag;  // empty when the answer must not be kept
};

// The request target's path reduced to a table path without its leading "/": query and fragment
// dropped, one trailing "/" removed, percent-decoded (invalid UTF-8 becomes U+FFFD); "index.html"
// when nothing is left.
std::string requestedAssetPath(std::string_view target);

// The first entry that exists of "/p", "/p.html", "/p/index.html", "/index.html"; null when none.
const EmbeddedAsset* findAsset(AssetTable table, std::string_view requestedPath);

// Answers one request target from the table. Decompresses on every call; nothing is cached.
AssetResponse serveAsset(AssetTable table, std::string_view target);

// The answer for one entry: its decompressed bytes and their type, or 500 when it is corrupt.
AssetResponse answerFor(const EmbeddedAsset& entry);

}
