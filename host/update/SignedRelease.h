#pragma once

#include "update/SemanticVersion.h"

#include <optional>
#include <string>
#include <string_view>

namespace tovik::update {

// The version an installer's signed trusted comment names: "tovik VERSION" and, after a space,
// anything (the publishing script adds the file name). None when it names no version.
std::optional<SemanticVersion> signedVersion(std::string_view trustedComment);

// Why a verified installer may not be installed: its signed version is not the one the manifest
// offered, or not newer than the running one (unless the check asked for downgrades). The manifest
// is not signed; without this, any installer ever signed could be offered again as a newer one.
// Empty when it may.
std::optional<std::string> refuseSignedRelease(std::string_view trustedComment, const SemanticVersion& offered,
    const SemanticVersion& running, bool allowDowngrades);

}
