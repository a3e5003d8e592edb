/*
 * Rebuilds arbitrary bytes as well-formed UTF-8 in a single pass. A lead byte sets how many
 * continuation bytes must follow and which range the first of them may have; the continuations
 * shift in six bits apiece, and the finished code point is encoded again through appendCodePoint.
 * Broken input goes through the same function as the replacement code point.
 */
#include "api/Utf8.h"

namespace tovik {

namespace {

void appendCodePoint(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr unsigned replacement = 0xFFFD;

}

// The decoder of the WHATWG Encoding standard: each maximal ill-formed subpart gives one U+FFFD.
std::string decodeUtf8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    unsigned codePoint = 0, needed = 0, seen = 0, lower = 0x80, upper = 0xBF;
    while (i < bytes.size()) {
        const unsigned byte = static_cast<unsigned char>(bytes[i]);
        if (needed == 0) {
            ++i;
            if (byte < 0x80) {
                out += static_cast<char>(byte);
            } else if (byte >= 0xC2 && byte <= 0xDF) {
                needed = 1;
                codePoint = byte & 0x1F;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                // Narrowing the second byte refuses overlong forms after E0 and surrogates after
                // ED: ED A0 would begin U+D800.
                if (byte == 0xE0)
                    lower = 0xA0;
                if (byte == 0xED)
                    upper = 0x9F;
                needed = 2;
                codePoint = byte & 0xF;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                // Likewise F0 80 would be overlong, and F4 90 would begin U+110000, past the last
                // code point.
                if (byte == 0xF0)
                    lower = 0x90;
                if (byte == 0xF4)
                    upper = 0x8F;
                needed = 3;
                codePoint = byte & 0x7;
            } else {
                appendCodePoint(out, replacement);
            }
            continue;
        }
        // `i` stays put here, so E2 82 41 gives one U+FFFD and then reads 41 as "A".
        if (byte < lower || byte > upper) {
            // The byte starts something new: report the broken sequence and look at it again.
            codePoint = needed = seen = 0;
            lower = 0x80;
            upper = 0xBF;
            appendCodePoint(out, replacement);
            continue;
        }
        ++i;
        // The narrowed range holds for the second byte only.
        lower = 0x80;
        upper = 0xBF;
        codePoint = (codePoint << 6) | (byte & 0x3F);
        if (++seen == needed) {
            appendCodePoint(out, codePoint);
            codePoint = needed = seen = 0;
        }
    }
    // Input cut off inside a sequence still reports it, once.
    if (needed != 0)
        appendCodePoint(out, replacement);
    return out;
}

}
