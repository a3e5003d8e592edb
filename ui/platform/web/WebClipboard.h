#pragma once

#include "platform/Clipboard.h"

namespace tovik::web {

// navigator.clipboard: the browser allows the write while the page has the focus.
class WebClipboard final : public Clipboard {
public:
    Future<bool> writeText(const std::string& text) override;
};

}
