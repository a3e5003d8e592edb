#include <emscripten/val.h>

// Shows the start-up screen until the interface takes over.
int main()
{
    using emscripten::val;
    val document = val::global("document");
    val text = document.call<val>("createElement", std::string("div"));
    text.set("className", "checking");
    text.set("textContent", std::string("Входим..."));
    document["body"].call<void>("appendChild", text);
    return 0;
}
