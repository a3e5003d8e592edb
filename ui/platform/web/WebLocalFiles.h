#pragma once

#include "platform/LocalFiles.h"

#include <emscripten/val.h>

namespace tovik::web {

// Files of the page (File objects from a file field, the clipboard or a drop), kept in one table by
// id while the interface holds them.
class WebLocalFiles final : public LocalFiles {
public:
    std::string previewAddress(std::uint32_t id) override;
    void release(std::uint32_t id) override;
    void download(const std::string& address, const std::string& name) override;
};

// Puts a File into the table: what the interface knows of it.
LocalFile holdFile(const emscripten::val& file);
// The File of a held id (undefined once released).
emscripten::val heldFile(std::uint32_t id);

}
