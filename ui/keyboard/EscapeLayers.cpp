#include "keyboard/EscapeLayers.h"

#include "base/Reactive.h"
#include "dom/Builder.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tovik {

namespace {

// The open views that close on Escape, oldest first.
std::vector<std::int64_t>& openLayers()
{
    static std::vector<std::int64_t> layers;
    return layers;
}

}

void closeOnEscape(std::function<void()> close)
{
    static std::int64_t nextId = 1;
    const std::int64_t id = nextId++;
    openLayers().push_back(id);
    onCleanup([id] {
        auto& layers = openLayers();
        layers.erase(std::remove(layers.begin(), layers.end(), id), layers.end());
    });
    dom::onWindow("keydown", [id, close = std::move(close)](dom::Event& event) {
        if (event.key != "Escape" || event.isComposing || event.defaultPrevented)
            return;
        if (openLayers().empty() || openLayers().back() != id)
            return;
        // Taken, so that the layer below, now on top, leaves this press alone.
        event.preventDefault();
        close();
    });
}

}
