#pragma once

#include "base/Future.h"

#include <string>

namespace tovik {

// The system clipboard, written as plain text.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Settles true once the clipboard holds the text, false when the system refused the write.
    virtual Future<bool> writeText(const std::string& text) = 0;
};

}
