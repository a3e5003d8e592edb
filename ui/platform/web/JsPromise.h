#pragma once

#include <emscripten/val.h>
#include <functional>
#include <string>

namespace tovik::web {

// Runs `body` once when `promise` settles: fulfilled=true with its value, or false with the
// rejection reason. A promise that never settles keeps one small table entry alive.
void whenSettled(emscripten::val promise, std::function<void(bool fulfilled, emscripten::val value)> body);

// A rejection reason or thrown value as readable text (an Error's message, otherwise String(x)).
std::string errorText(const emscripten::val& reason);

}
