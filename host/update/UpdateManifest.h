#pragma once

#include "update/SemanticVersion.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tovik::update {

// One installer: its address and the base64 text of its whole minisign signature file.
struct ManifestPlatformEntry {
    std::string url;
    std::string signature;
};

// The document served at the update endpoint. Unknown members are ignored.
struct UpdateManifest {
    SemanticVersion version;
    std::optional<std::string> notes;
    std::optional<std::string> pubDate;
    // Either per-platform installers, or one installer for every platform.
    std::optional<std::map<std::string, ManifestPlatformEntry>> platforms;
    std::optional<ManifestPlatformEntry> everyPlatform;
};

// The deepest nesting an endpoint's answer may have. A manifest nests three levels; the whole
// document is handed on to the page, and copying or writing a JSON value takes a level of the
// stack for each level of nesting, so a body of a million brackets would otherwise end the program.
inline constexpr int kMaxManifestDepth = 64;

// The endpoint's answer read as JSON, or why it cannot be: "did not answer JSON", or "answered
// JSON nested deeper than 64 levels".
std::variant<nlohmann::json, std::string> parseManifestText(std::string_view body);

// The manifest, or the reason it cannot be read. "name" stands for "version"; leading "v"s are
// dropped; "pub_date" must be RFC 3339; without "platforms", "url" and "signature" are required.
std::variant<UpdateManifest, std::string> readManifest(const nlohmann::json& document);

// An RFC 3339 date-time ("2026-12-16T12:00:00Z", "...T12:00:00.5+03:00").
bool isRfc3339DateTime(std::string_view text);

// The platform keys tried in order: target-arch-kind (when the kind is known), then target-arch;
// or only the given override.
std::vector<std::string> platformKeys(const std::string& target, const std::string& arch, const std::string& installerKind,
    const std::optional<std::string>& overrideTarget);

// The installer for the first key that has one, or the failure listing the keys tried.
std::variant<ManifestPlatformEntry, std::string> choosePlatform(const UpdateManifest& manifest, const std::vector<std::string>& keys);

}
