#pragma once

#include "dom/Builder.h"
#include "dom/MemoryDocument.h"
#include "platform/fake/FakePlatform.h"

#include <functional>
#include <memory>

namespace tovik::dom {

// What a view test needs: the fake platform (virtual time), the in-memory document, and the view
// under test drawn into the body. Link tovik_ui_dom_testing.
struct TestPage {
    FakePlatform platform;
    MemoryDocument document;
    std::unique_ptr<View> view;

    void show(const std::function<Node()>& build) { view = std::make_unique<View>(document.body(), build); }
    void close() { view.reset(); }
    void advance(std::int64_t ms) { platform.timers.advance(ms); }
};

}
