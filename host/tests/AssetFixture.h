#pragma once

#include "assets/EmbeddedAsset.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace tovik::fixtures {

// A table built the way the generator builds one: each file brotli-compressed with its size.
class AssetFixture {
public:
    explicit AssetFixture(const std::vector<std::pair<std::string, std::string>>& files);
    assets::AssetTable table() const { return entries_; }

private:
    std::deque<std::string> storage_;  // paths, compressed bytes and tags the entries point into
    std::vector<assets::EmbeddedAsset> entries_;
};

}
