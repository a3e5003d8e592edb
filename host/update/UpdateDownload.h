#pragma once

#include "update/UpdateCheck.h"

#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

namespace tovik::update {

// Receives the progress messages, {"event": "Started" | "Progress" | "Finished", "data": ...}, in order.
using ProgressSink = std::function<void(const nlohmann::json& event)>;

// Fetches the installer whole into memory, reporting "Started" on the first block (with the
// Content-Length, or null), "Progress" for every block and "Finished" at the end. Extra headers
// and the time limit, when given, replace those of the check.
std::variant<std::vector<std::uint8_t>, std::string> downloadUpdate(const PendingUpdate& update,
    const HeaderList& headers, std::optional<std::chrono::milliseconds> timeout, const ProgressSink& progress);

}
