#include "platform/web/WebClipboard.h"

#include "platform/web/JsPromise.h"

#include <emscripten/val.h>

namespace tovik::web {

using emscripten::val;

Future<bool> WebClipboard::writeText(const std::string& text)
{
    Promise<bool> written;
    val clipboard = val::global("navigator")["clipboard"];
    // Absent outside secure contexts; a write that cannot even start is a refused one.
    if (clipboard.isUndefined() || clipboard.isNull()) {
        written.resolve(false);
        return written.future();
    }
    whenSettled(clipboard.call<val>("writeText", text), [written](bool fulfilled, val) { written.resolve(fulfilled); });
    return written.future();
}

}
