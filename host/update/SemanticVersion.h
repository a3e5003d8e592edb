#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::update {

// A semantic version: major.minor.patch with optional pre-release and build parts. Ordered by the
// numbers, then the pre-release (a release ranks above its pre-releases), then the build metadata
// (none ranks below any), identifiers compared one by one: numeric ones by value and below
// alphanumeric ones, which compare as text; a shorter list ranks below a longer one it begins.
struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> preRelease;
    std::vector<std::string> build;

    // Strict major.minor.patch[-pre][+build]; no leading "v", no leading zeros in numbers.
    static std::optional<SemanticVersion> parse(std::string_view text);

    // The normal form, e.g. "1.2.3-beta.1+exp".
    std::string toString() const;
};

int compare(const SemanticVersion& a, const SemanticVersion& b);
inline bool operator<(const SemanticVersion& a, const SemanticVersion& b) { return compare(a, b) < 0; }
inline bool operator==(const SemanticVersion& a, const SemanticVersion& b) { return compare(a, b) == 0; }

}
