/*
 * Loads and stores the user's desktop choices as a JSON object. Reading never reports an error,
 * since whatever can't be used stays unset, while writing returns the reason it failed.
 */
#include "desktop/DesktopSettings.h"

#include "window/WindowZoom.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <system_error>

namespace tovik::desktop {

bool closesToTray(const DesktopSettings& settings, bool trayAvailable)
{
    return trayAvailable && settings.closeToTray.value_or(true);
}

DesktopSettings readDesktopSettings(const std::filesystem::path& file)
{
    DesktopSettings settings;
    std::ifstream input(file, std::ios::binary);
    if (!input)
        return settings;
    // With exceptions off, broken JSON gives a discarded value, which the object check below turns
    // away.
    const auto value = nlohmann::json::parse(input, nullptr, false);
    if (!value.is_object())
        return settings;
    if (const auto it = value.find("closeToTray"); it != value.end() && it->is_boolean())
        settings.closeToTray = it->get<bool>();
    if (const auto it = value.find("zoomPercent"); it != value.end() && it->is_number_integer()) {
        // The range is checked at 64 bits, before narrowing: 4294967396 could otherwise turn into
        // 100 as an int.
        const auto percent = it->get<std::int64_t>();
        if (percent >= window::kMinZoomPercent && percent <= window::kMaxZoomPercent)
            settings.zoomPercent = static_cast<int>(percent);
    }
    return settings;
}

std::optional<std::string> writeDesktopSettings(const std::filesystem::path& file, const DesktopSettings& settings)
{
    nlohmann::json value = nlohmann::json::object();
    // An unset choice is left out of the file, so it reads back as unset and not as a default.
    if (settings.closeToTray)
        value["closeToTray"] = *settings.closeToTray;
    if (settings.zoomPercent)
        value["zoomPercent"] = *settings.zoomPercent;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        return "could not create " + file.parent_path().string() + ": " + error.message();
    const auto partial = std::filesystem::path(file.string() + ".partial");
    {
        // The inner block closes the file before the rename, which Windows may refuse while it is
        // open.
        std::ofstream output(partial, std::ios::binary | std::ios::trunc);
        output << value.dump() << '\n';
        if (!output.flush())
            return "could not write " + partial.string();
    }
    std::filesystem::rename(partial, file, error);
    if (error) {
        std::filesystem::remove(partial, error);
        return "could not write " + file.string();
    }
    return std::nullopt;
}

}
