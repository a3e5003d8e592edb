#pragma once

#include <filesystem>
#include <optional>
#include <string>

class QWidget;

namespace tovik::platform {

// The system's save dialog over `window`, offering `suggestedName` in the user's downloads
// folder; the chosen path, or none when the user cancels.
std::optional<std::filesystem::path> chooseSaveLocation(QWidget* window, const std::string& suggestedName);

}
