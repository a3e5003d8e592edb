#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace tovik::update {

// A new folder with an unguessable name under the system's temporary folder, readable only by
// this user; or the reason it could not be made.
std::variant<std::filesystem::path, std::string> makeTemporaryFolder();

// Writes the bytes as a new file (failing if it exists); empty on success, otherwise the reason.
std::optional<std::string> writeNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}
