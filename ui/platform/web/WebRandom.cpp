/*
 * Draws bytes from crypto.getRandomValues and shapes them into doubles or version 4 UUIDs.
 */
#include "platform/web/WebRandom.h"

#include <cstdint>
#include <cstdio>
#include <emscripten/val.h>

namespace tovik::web {

using emscripten::val;

namespace {

void randomBytes(unsigned char* out, std::size_t count)
{
    val bytes = val::global("Uint8Array").new_(count);
    val::global("crypto").call<val>("getRandomValues", bytes);
    // A view onto the caller's buffer: set() copies the browser's bytes straight into it.
    val target(emscripten::typed_memory_view(count, out));
    target.call<void>("set", bytes);
}

}

double WebRandom::next()
{
    unsigned char bytes[8];
    randomBytes(bytes, sizeof bytes);
    std::uint64_t bits = 0;
    for (unsigned char byte : bytes)
        bits = (bits << 8) | byte;
    // 53 random bits: every value in [0, 1) a double can hold at that spacing.
    return static_cast<double>(bits >> 11) / 9007199254740992.0;
}

std::string WebRandom::uuidV4()
{
    val crypto = val::global("crypto");
    if (crypto["randomUUID"].typeOf().as<std::string>() == "function")
        return crypto.call<std::string>("randomUUID");
    // randomUUID exists only in secure contexts; build the same form from random bytes.
    unsigned char b[16];
    randomBytes(b, sizeof b);
    // The high half of this byte becomes the version digit 4: 0xAB turns into 0x4B.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    // The top two bits become the variant 10: 0xFF turns into 0xBF, so this digit is 8, 9, a or b.
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    // 32 hex digits, 4 hyphens and the terminating zero.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2],
        b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

}
