#include "window/WindowZoom.h"

#include <algorithm>

namespace tovik::window {

int zoomedPercent(int current, ZoomChange change)
{
    switch (change) {
    case ZoomChange::Reset:
        return kNormalZoomPercent;
    case ZoomChange::In: {
        const auto next = std::upper_bound(kZoomLevels.begin(), kZoomLevels.end(), current);
        return next == kZoomLevels.end() ? kZoomLevels.back() : *next;
    }
    case ZoomChange::Out: {
        const auto atOrAbove = std::lower_bound(kZoomLevels.begin(), kZoomLevels.end(), current);
        return atOrAbove == kZoomLevels.begin() ? kZoomLevels.front() : *(atOrAbove - 1);
    }
    }
    return kNormalZoomPercent;
}

std::optional<ZoomChange> zoomChangeNamed(std::string_view name)
{
    if (name == "in")
        return ZoomChange::In;
    if (name == "out")
        return ZoomChange::Out;
    if (name == "reset")
        return ZoomChange::Reset;
    return std::nullopt;
}

}
