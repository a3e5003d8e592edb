#pragma once

#include "update/UpdateCheck.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tovik::update {

// Receives the progress messages, {"event": "Started" | "Progress" | "Finished", "data": ...}, in order.
using ProgressSink = std::function<void(const nlohmann::json& event)>;

// Fetches the installer into `file`, a new file (in a folder of this user's only), block by block
// as it arrives, within the update's limits: "Started" on the first block (with the
// Content-Length, or null), "Progress" for every block and "Finished" at the end. Extra headers
// and the time limit, when given, replace those of the check. Empty on success, otherwise the
// reason; the file may then hold part of the download.
std::optional<std::string> downloadUpdate(const PendingUpdate& update, const HeaderList& headers,
    std::optional<std::chrono::milliseconds> timeout, const std::filesystem::path& file, const ProgressSink& progress);

}
