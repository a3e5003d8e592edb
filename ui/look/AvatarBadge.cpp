/*
 * Builds a user's badge from nested elements: a sized box, a coloured circle with the initial, and
 * a presence dot when asked for. The colour depends on the id alone, so a user keeps it when the
 * display name changes. The two text helpers read UTF-8 byte by byte, one from the end of the id
 * and the other from the start of the name.
 */
#include "look/AvatarBadge.h"

#include "dom/Builder.h"
#include "look/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tovik {

namespace {

// The last UTF-16 code unit of a UTF-8 text (the low surrogate for a character beyond the BMP).
unsigned lastCodeUnit(const std::string& text)
{
    if (text.empty())
        return 0;
    // Steps back over continuation bytes (10xxxxxx) to the lead byte of the last character.
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    auto lead = static_cast<unsigned char>(text[start]);
    std::size_t length = text.size() - start;
    // The mask drops the lead byte's length bits. For "Ь", bytes D0 AC, 0x10 shifted by 6 and
    // joined with 0x2C gives 0x42C.
    unsigned codePoint = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t i = start + 1; i < text.size(); ++i)
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    // For U+1F600 the offset 0xF600 keeps its low ten bits, 0x200, and the result is 0xDE00.
    return codePoint > 0xFFFF ? 0xDC00 + ((codePoint - 0x10000) & 0x3FF) : codePoint;
}

// The whole first character: half of a surrogate pair would draw as a replacement mark.
std::string firstCharacter(const std::string& text)
{
    if (text.empty())
        return {};
    auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return text.substr(0, std::min(length, text.size()));
}

std::string pixels(double value)
{
    // %g drops trailing zeros: 36 becomes "36px", and its font size 36 × 0.4 becomes "14.4px".
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%gpx", value);
    return buffer;
}

}

dom::Node avatarBadge(const BadgeUser& user, int size, bool showStatus)
{
    // An empty id counts as 0 and takes the palette's first colour.
    const char* colour = avatarPalette[lastCodeUnit(user.id) % avatarPalette.size()];
    auto badge = dom::el("div")
                     .cls("avatar")
                     .style("width", pixels(size))
                     .style("height", pixels(size))
                     .child(dom::el("div")
                                .cls("avatar-circle")
                                .style("background-color", colorValue(colour))
                                .style("font-size", pixels(size * 0.4))
                                .text(firstCharacter(user.displayName)));
    // At size 36 the dot is floor(10.8 + 0.5) = 11 pixels across; at size 20 the computed 6 is
    // raised to 8.
    if (showStatus) {
        // Rounded as the browser's Math.round: halves go up.
        int diameter = std::max(8, static_cast<int>(std::floor(size * 0.3 + 0.5)));
        auto dot = dom::el("span")
                       .cls("avatar-dot")
                       .style("width", pixels(diameter))
                       .style("height", pixels(diameter));
        if (user.presence)
            dot.style("background-color", colorValue(presenceDotColor(*user.presence)));
        badge.child(dot);
    }
    return badge;
}

}
