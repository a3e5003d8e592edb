#pragma once

#include "update/HttpGet.h"
#include "update/UpdateManifest.h"
#include "update/UpdateSettings.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <variant>

namespace tovik::update {

struct CheckOptions {
    HeaderList headers;
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::string> proxy;
    std::optional<std::string> target;
    bool allowDowngrades = false;
};

// A newer version found by a check, kept by the host until the page closes its handle.
struct PendingUpdate {
    std::string currentVersion;
    SemanticVersion version;
    ManifestPlatformEntry installer;
    std::optional<std::string> date;
    std::optional<std::string> notes;
    nlohmann::json rawJson;
    HeaderList headers;
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::string> proxy;
    bool allowDowngrades = false;
    UpdateLimits limits;
};

// The check's outcome: the update, none, or the failure.
using CheckOutcome = std::variant<std::optional<PendingUpdate>, std::string>;

// Asks the endpoints in order for the manifest and decides whether it offers a newer version for
// this platform. Every request is held to the settings' limits.
CheckOutcome checkForUpdate(const UpdateSettings& settings, const CheckOptions& options);

// The endpoint address with its placeholders filled in (percent-encoded forms first).
std::string substitutePlaceholders(std::string url, const UpdateSettings& settings);

// The deadline of a request: the limit's, or the page's own when that is shorter.
std::chrono::milliseconds deadline(std::chrono::milliseconds limit, std::optional<std::chrono::milliseconds> asked);

// The answer to the page: {"rid", "currentVersion", "version", "date", "body", "rawJson"}.
nlohmann::json updateInfo(std::uint32_t rid, const PendingUpdate& update);

// The request options among a command's arguments ("headers", "timeout", "proxy", "target",
// "allowDowngrades"), or the rejection text naming the one that cannot be read.
std::variant<CheckOptions, std::string> readCheckOptions(const nlohmann::json& arguments, std::string_view command);

}
