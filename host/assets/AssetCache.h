#pragma once

#include "assets/AssetServing.h"

#include <map>
#include <memory>
#include <string_view>

namespace tovik::assets {

// The table's answers, each entry decompressed the first time it is asked for and kept for the
// rest of the run. Decompressing on every request let pipelined requests for the WebAssembly file
// cost a decompression each; the whole interface decompressed is a few megabytes.
class AssetCache {
public:
    explicit AssetCache(AssetTable table) : table_(table) {}

    // The answer for a request target, by the rules of serveAsset.
    std::shared_ptr<const AssetResponse> serve(std::string_view target);

    // The entity tag of the entry a request target resolves to, read without decompressing it, so
    // that a client holding the current copy costs no decoding; empty when nothing is found.
    std::string_view entityTagFor(std::string_view target) const;

private:
    AssetTable table_;
    std::map<const EmbeddedAsset*, std::shared_ptr<const AssetResponse>> answers_;
};

}
