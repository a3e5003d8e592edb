#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tovik::window {

// The web view's zoom, which the user changes from the keyboard (the interface asks for it with
// zoom_window) and the program keeps between starts.
enum class ZoomChange { In, Out, Reset };

inline constexpr int kMinZoomPercent = 50;
inline constexpr int kMaxZoomPercent = 200;
inline constexpr int kNormalZoomPercent = 100;

// The steps, in percent, as Chromium's own page zoom takes them, from the least to the most.
inline constexpr std::array<int, 11> kZoomLevels{50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200};

// The zoom after a change: the next step up or down from `current` (which need not be a step
// itself), staying within 50 to 200 %, or back to 100 %.
int zoomedPercent(int current, ZoomChange change);

// "in", "out" or "reset".
std::optional<ZoomChange> zoomChangeNamed(std::string_view name);

}
