#pragma once

#include <emscripten/val.h>
#include <functional>

namespace tovik::web {

// A C++ function exposed to JavaScript as a function value (for event listeners, promise
// callbacks, timers). The JavaScript function stays callable after this object is gone but then
// does nothing, so a late event can never reach freed C++ state.
class JsCallback {
public:
    explicit JsCallback(std::function<void(emscripten::val)> body);
    ~JsCallback();
    JsCallback(const JsCallback&) = delete;
    JsCallback& operator=(const JsCallback&) = delete;

    const emscripten::val& function() const { return m_function; }

    // A function that runs `body` on its first call and frees itself; for promise settlements.
    static emscripten::val once(std::function<void(emscripten::val)> body);

private:
    int m_id;
    emscripten::val m_function;
};

}
