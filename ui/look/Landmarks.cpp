#include "look/Landmarks.h"

#include "look/ModalDialog.h"

#include <array>
#include <optional>
#include <vector>

namespace tovik {

using dom::Node;

namespace {

struct Stop {
    Node region;
    Node entry;
};

constexpr std::size_t stopCount = 4;

std::array<Stop, stopCount>& stops()
{
    static std::array<Stop, stopCount> marked;
    return marked;
}

// The innermost marked region holding the focus (the composer lies inside the conversation).
std::optional<std::size_t> focusedStop()
{
    for (std::size_t i = stopCount; i-- > 0;) {
        const Stop& stop = stops()[i];
        if (stop.region && stop.region.containsFocus())
            return i;
    }
    return std::nullopt;
}

void enter(const Stop& stop)
{
    if (stop.entry) {
        stop.entry.focus();
        return;
    }
    std::vector<Node> controls = stop.region.tabStops();
    if (!controls.empty()) {
        controls.front().focus();
        return;
    }
    // A region with nothing to press still takes the focus, so that a screen reader reads it.
    stop.region.setAttribute("tabindex", "-1");
    stop.region.focus();
}

void moveFocus(bool backwards)
{
    // From outside every region the first (or the last) is one step away.
    const std::size_t start = focusedStop().value_or(backwards ? 0 : stopCount - 1);
    for (std::size_t step = 1; step <= stopCount; ++step) {
        const std::size_t next = backwards ? (start + stopCount - step) % stopCount : (start + step) % stopCount;
        if (stops()[next].region) {
            enter(stops()[next]);
            return;
        }
    }
}

}

void markLandmark(const Node& region, Landmark place, const std::string& label, Node entry)
{
    region.setAttribute("aria-label", label);
    const auto index = static_cast<std::size_t>(place);
    stops()[index] = Stop { region, entry };
    onCleanup([region, index] {
        if (stops()[index].region == region)
            stops()[index] = Stop {};
    });
}

void focusLandmark(Landmark place)
{
    const Stop& stop = stops()[static_cast<std::size_t>(place)];
    if (stop.region)
        enter(stop);
}

void cycleLandmarks()
{
    dom::onWindow("keydown", [](dom::Event& event) {
        if (event.key != "F6" || event.ctrlKey || event.altKey || event.metaKey || modalDialogOpen())
            return;
        event.preventDefault();
        moveFocus(event.shiftKey);
    });
}

}
