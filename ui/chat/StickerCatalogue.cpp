/*
 * Finds stickers by scanning the constant catalogue and builds their picture paths.
 */
#include "chat/StickerCatalogue.h"

namespace tovik {

const Sticker* findSticker(std::string_view id)
{
    // Iterated by reference, because the address returned must be that of the catalogue's own
    // entry.
    for (const Sticker& sticker : stickerCatalogue) {
        if (sticker.id == id)
            return &sticker;
    }
    return nullptr;
}

std::string stickerImagePath(std::string_view id)
{
    return "/stickers/" + std::string(id) + ".png";
}

}
