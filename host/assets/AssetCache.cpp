/*
 * Keeps one decompressed answer per table entry, keyed by the entry's address, so targets that
 * resolve to the same entry share it.
 */
#include "assets/AssetCache.h"

namespace tovik::assets {

std::shared_ptr<const AssetResponse> AssetCache::serve(std::string_view target)
{
    const auto* entry = findAsset(table_, requestedAssetPath(target));
    // Misses are not stored, so requests for unknown paths cannot grow the map.
    if (!entry)
        return std::make_shared<const AssetResponse>(serveAsset(table_, target));
    auto& answer = answers_[entry];
    if (!answer)
        answer = std::make_shared<const AssetResponse>(answerFor(*entry));
    return answer;
}

std::string_view AssetCache::entityTagFor(std::string_view target) const
{
    const auto* entry = findAsset(table_, requestedAssetPath(target));
    return entry ? entry->entityTag : std::string_view();
}

}
