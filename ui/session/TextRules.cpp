/*
 * Trims, lower-cases and measures UTF-8 text by code point rather than by byte, so Cyrillic and
 * other multi-byte letters are handled whole. The public functions walk the text with
 * nextCodePoint, directly or through decode. Lower-casing looks in a table of ranges, then in one
 * of single pairs, and does not depend on the locale.
 */
#include "session/TextRules.h"

#include "base/Utf8.h"

#include <cstdint>
#include <vector>

namespace tovik {

namespace {

// The same set that JavaScript's trim removes: white space, line terminators and the byte order
// mark. The zero-width space 0x200B is not in it and stays.
bool isTrimmedSpace(char32_t c)
{
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// A run of capitals: `step` 1 maps every code point by `delta`; `step` 2 maps only those of the
// first one's parity (upper/lower pairs that alternate).
struct CaseRange {
    // Both bounds are inclusive, and delta is negative where the small letters come before the
    // capitals.
    char32_t first;
    char32_t last;
    int delta;
    int step;
};

// Ranges must not overlap, and no capital from casePairs may fall inside one: lowerCodePoint
// returns from the first range that holds the character and never gets to the pairs.
const CaseRange caseRanges[] = {
    { 0x0041, 0x005A, 32, 1 },
    { 0x00C0, 0x00D6, 32, 1 },
    { 0x00D8, 0x00DE, 32, 1 },
    { 0x0100, 0x012E, 1, 2 },
    { 0x0132, 0x0136, 1, 2 },
    { 0x0139, 0x0147, 1, 2 },
    { 0x014A, 0x0176, 1, 2 },
    { 0x0179, 0x017D, 1, 2 },
    { 0x01A0, 0x01A4, 1, 2 },
    { 0x01CD, 0x01DB, 1, 2 },
    { 0x01DE, 0x01EE, 1, 2 },
    { 0x01F8, 0x021E, 1, 2 },
    { 0x0222, 0x0232, 1, 2 },
    { 0x0246, 0x024E, 1, 2 },
    { 0x0388, 0x038A, 37, 1 },
    { 0x0391, 0x03A1, 32, 1 },
    { 0x03A3, 0x03AB, 32, 1 },
    { 0x03D8, 0x03EE, 1, 2 },
    { 0x03FD, 0x03FF, -130, 1 },
    { 0x0400, 0x040F, 80, 1 },
    { 0x0410, 0x042F, 32, 1 },
    { 0x0460, 0x0480, 1, 2 },
    { 0x048A, 0x04BE, 1, 2 },
    { 0x04C1, 0x04CD, 1, 2 },
    { 0x04D0, 0x052E, 1, 2 },
    { 0x0531, 0x0556, 48, 1 },
    { 0x10A0, 0x10C5, 7264, 1 },
    { 0x1C90, 0x1CBA, -3008, 1 },
    { 0x1CBD, 0x1CBF, -3008, 1 },
    { 0x1E00, 0x1E94, 1, 2 },
    { 0x1EA0, 0x1EFE, 1, 2 },
    { 0x1F08, 0x1F0F, -8, 1 },
    { 0x1F18, 0x1F1D, -8, 1 },
    { 0x1F28, 0x1F2F, -8, 1 },
    { 0x1F38, 0x1F3F, -8, 1 },
    { 0x1F48, 0x1F4D, -8, 1 },
    { 0x1F68, 0x1F6F, -8, 1 },
    { 0x2160, 0x216F, 16, 1 },
    { 0x24B6, 0x24CF, 26, 1 },
    { 0x2C00, 0x2C2F, 48, 1 },
    { 0xFF21, 0xFF3A, 32, 1 },
    { 0x10400, 0x10427, 40, 1 },
};

// Single capitals whose small letter lies elsewhere.
const std::pair<char32_t, char32_t> casePairs[] = {
    { 0x0178, 0x00FF }, { 0x0181, 0x0253 }, { 0x0182, 0x0183 }, { 0x0184, 0x0185 }, { 0x0186, 0x0254 },
    { 0x0187, 0x0188 }, { 0x0189, 0x0256 }, { 0x018A, 0x0257 }, { 0x018B, 0x018C }, { 0x018E, 0x01DD },
    { 0x018F, 0x0259 }, { 0x0190, 0x025B }, { 0x0191, 0x0192 }, { 0x0193, 0x0260 }, { 0x0194, 0x0263 },
    { 0x0196, 0x0269 }, { 0x0197, 0x0268 }, { 0x0198, 0x0199 }, { 0x019C, 0x026F }, { 0x019D, 0x0272 },
    { 0x019F, 0x0275 }, { 0x01A7, 0x01A8 }, { 0x01A9, 0x0283 }, { 0x01AC, 0x01AD }, { 0x01AE, 0x0288 },
    { 0x01AF, 0x01B0 }, { 0x01B1, 0x028A }, { 0x01B2, 0x028B }, { 0x01B3, 0x01B4 }, { 0x01B5, 0x01B6 },
    { 0x01B7, 0x0292 }, { 0x01B8, 0x01B9 }, { 0x01BC, 0x01BD }, { 0x01C4, 0x01C6 }, { 0x01C5, 0x01C6 },
    { 0x01C7, 0x01C9 }, { 0x01C8, 0x01C9 }, { 0x01CA, 0x01CC }, { 0x01CB, 0x01CC }, { 0x01F1, 0x01F3 },
    { 0x01F2, 0x01F3 }, { 0x01F4, 0x01F5 }, { 0x01F6, 0x0195 }, { 0x01F7, 0x01BF }, { 0x0220, 0x019E },
    { 0x0386, 0x03AC }, { 0x038C, 0x03CC }, { 0x038E, 0x03CD }, { 0x038F, 0x03CE }, { 0x03CF, 0x03D7 },
    { 0x03F4, 0x03B8 }, { 0x03F7, 0x03F8 }, { 0x03F9, 0x03F2 }, { 0x03FA, 0x03FB }, { 0x04C0, 0x04CF },
    { 0x10C7, 0x2D27 }, { 0x10CD, 0x2D2D }, { 0x1E9E, 0x00DF }, { 0x1F59, 0x1F51 }, { 0x1F5B, 0x1F53 },
    { 0x1F5D, 0x1F55 }, { 0x1F5F, 0x1F57 }, { 0x2126, 0x03C9 }, { 0x212A, 0x006B }, { 0x212B, 0x00E5 },
};

char32_t lowerCodePoint(char32_t c)
{
    for (const CaseRange& range : caseRanges) {
        if (c < range.first || c > range.last)
            continue;
        // Parity counts from the start of the range, since some ranges start at an odd value.
        // 0x0139 has offset 0 and becomes 0x013A; 0x013A has offset 1, is already small and stays.
        if (range.step == 2 && (c - range.first) % 2 != 0)
            return c;
        // The signed 64-bit step lets a negative delta work on an unsigned character: 0x03FD with
        // -130 gives 0x037B.
        return static_cast<char32_t>(static_cast<std::int64_t>(c) + range.delta);
    }
    for (const auto& [upper, lower] : casePairs) {
        if (c == upper)
            return lower;
    }
    return c;
}

std::vector<char32_t> decode(const std::string& text)
{
    std::vector<char32_t> out;
    // There is no increment here because nextCodePoint moves i past the character it reads.
    for (std::size_t i = 0; i < text.size();)
        out.push_back(nextCodePoint(text, i));
    return out;
}

}

std::size_t utf16Length(const std::string& text)
{
    std::size_t units = 0;
    // Code points from 0x10000 up take a surrogate pair in UTF-16, so "aй😀" counts 1 + 1 + 2 = 4.
    for (char32_t c : decode(text))
        units += c >= 0x10000 ? 2 : 1;
    return units;
}

std::string trimText(const std::string& text)
{
    // Byte bounds of the first and last characters that stay.
    std::size_t firstKept = std::string::npos;
    std::size_t afterLastKept = 0;
    // One pass finds both ends. For "  аб " the first kept byte is 2 and the end moves to 4, then
    // 6, so substr(2, 4) returns "аб". Spaces between kept characters stay.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const char32_t c = nextCodePoint(text, i);
        if (!isTrimmedSpace(c)) {
            if (firstKept == std::string::npos)
                firstKept = at;
            afterLastKept = i;
        }
    }
    // Reached for empty text and for text made only of white space.
    if (firstKept == std::string::npos)
        return {};
    return text.substr(firstKept, afterLastKept - firstKept);
}

std::string lowerText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : decode(text)) {
        // Handled here because lowerCodePoint can return just one character. The result grows from
        // two bytes to three, so the reserved size is only an estimate.
        if (c == 0x0130) { // İ: the default mapping gives i followed by a combining dot above
            out += 'i';
            appendUtf8(out, 0x0307);
            continue;
        }
        appendUtf8(out, lowerCodePoint(c));
    }
    return out;
}

}
