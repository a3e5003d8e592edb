/*
 * Encodes, reads and checks UTF-8, and repairs bytes that break its rules. decodeUtf8 first asks
 * isWellFormedUtf8 and rebuilds the text through appendUtf8 only when a byte is wrong or a leading
 * mark must go. nextCodePoint is a separate reader that steps one byte past an error, whereas
 * decodeUtf8 replaces a whole broken sequence at once. For the bytes E2 82 at the end of a text,
 * the first gives two U+FFFD and the second gives one.
 */
#include "base/Utf8.h"

#include <cstdint>
#include <cstring>

namespace tovik {

namespace {
constexpr char32_t replacement = 0xFFFD;
}

void appendUtf8(std::string& out, char32_t cp)
{
    // The lead byte tells the length and each later byte carries six bits. U+20AC takes three
    // bytes: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, so E2 82 AC.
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

char32_t nextCodePoint(const std::string& text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // The number of bytes that must follow, or -1 for a byte that cannot start a character: a
    // continuation byte, C0 and C1, which could only begin overlong forms, and anything from F5
    // up.
    const int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    // Checked before the loop, which can then read all the following bytes without passing the
    // end.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return replacement;
    }
    // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
    // three following bytes.
    char32_t cp = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return replacement;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are not characters.
    const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    // The lead byte alone does not rule these out: E0 80 80 yields 0, below 0x800; ED A0 80 yields
    // the surrogate D800; F4 90 80 80 yields 0x110000.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return replacement;
    }
    i += 1 + extra;
    return cp;
}

bool isWellFormedUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    const auto continuation = [&](std::size_t k) { return (p[k] & 0xC0) == 0x80; };
    while (p < end) {
        // Plain ASCII eight bytes at a time.
        std::uint64_t word;
        // The mask picks the top bit of each byte, so zero means all eight are ASCII. The length
        // is tested first to keep the copy inside the input, and memcpy allows any alignment.
        if (end - p >= 8 && (std::memcpy(&word, p, sizeof word), (word & 0x8080808080808080u) == 0)) {
            p += 8;
            continue;
        }
        const unsigned lead = *p;
        const std::ptrdiff_t left = end - p;
        if (lead < 0x80) {
            ++p;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            if (left < 2 || !continuation(1))
                return false;
            p += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            // The length test comes first and guards the reads after it. Limits on the second byte
            // are enough for the rest: E0 9F BF would be U+07FF, which fits in two bytes, and ED
            // A0 starts the surrogates.
            if (left < 3 || !continuation(1) || !continuation(2) || (lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] > 0x9F))
                return false; // cut short, overlong or a surrogate
            p += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            if (left < 4 || !continuation(1) || !continuation(2) || !continuation(3) || (lead == 0xF0 && p[1] < 0x90)
                || (lead == 0xF4 && p[1] > 0x8F))
                return false; // cut short, overlong or beyond U+10FFFF
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

// The decoder of the WHATWG Encoding standard: each maximal ill-formed subpart gives one U+FFFD.
std::string decodeUtf8(std::string bytes)
{
    const bool marked = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    // Marked text takes the slow path even when well formed, since its first three bytes must be
    // dropped.
    if (!marked && isWellFormedUtf8(bytes))
        return bytes;
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = marked ? 3 : 0;
    // State between bytes: needed is zero outside a sequence, seen counts the continuation bytes
    // taken, and lower and upper bound the next one. Only the first continuation byte can have
    // narrower bounds.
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
                if (byte == 0xE0)
                    lower = 0xA0;
                if (byte == 0xED)
                    upper = 0x9F;
                needed = 2;
                codePoint = byte & 0xF;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                if (byte == 0xF0)
                    lower = 0x90;
                if (byte == 0xF4)
                    upper = 0x8F;
                needed = 3;
                codePoint = byte & 0x7;
            } else {
                appendUtf8(out, replacement);
            }
            continue;
        }
        // i has not moved, so the byte is read again as a possible start. E2 41 gives U+FFFD and
        // then A; ED A0 80 gives three U+FFFD, as neither A0 nor 80 can start a character.
        if (byte < lower || byte > upper) {
            // The byte starts something new: report the broken sequence and look at it again.
            codePoint = needed = seen = 0;
            lower = 0x80;
            upper = 0xBF;
            appendUtf8(out, replacement);
            continue;
        }
        ++i;
        lower = 0x80;
        upper = 0xBF;
        codePoint = (codePoint << 6) | (byte & 0x3F);
        // The bounds have already kept out overlong forms, surrogates and values above U+10FFFF,
        // so the finished code point needs no check.
        if (++seen == needed) {
            appendUtf8(out, codePoint);
            codePoint = needed = seen = 0;
        }
    }
    // The input ended inside a sequence, which counts as one error however many of its bytes were
    // there.
    if (needed != 0)
        appendUtf8(out, replacement);
    return out;
}

}
