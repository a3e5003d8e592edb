#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <variant>

namespace tovik::update {

// Extracts a ZIP archive into `folder` and answers the first file, in the archive's listing
// order, whose extension is exactly "exe" or "msi" (case counts). An archive with an entry that
// would land outside the folder ("../", an absolute path, a drive letter) is refused whole
// before anything is written.
std::variant<std::filesystem::path, std::string> extractInstaller(std::span<const std::uint8_t> archive,
    const std::filesystem::path& folder);

}
