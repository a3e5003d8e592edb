/*
 * Converts text between UTF-8 and UTF-16, and packs UTF-16 units into bytes and back. Going out,
 * the result of utf8ToUtf16 fits littleEndianBytes; coming back, that of fromLittleEndianBytes
 * fits utf16ToUtf8. Bad input yields false, or an exception from toUtf16. After a failed UTF
 * conversion the output keeps the part already converted, so it must not be used.
 */
#include "credentials/Utf16.h"

#include "text/Utf8.h"

#include <stdexcept>

namespace tovik::credentials {

bool utf8ToUtf16(std::string_view s, SecretUtf16& out)
{
    out.clear();
    // One unit per byte is the most needed (four bytes give two units), so the buffer never grows
    // mid-loop.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int extra;
        // C0 and C1 could only begin overlong two-byte forms; refusing them here leaves the later
        // check just the longer ones.
        if (b0 < 0x80) { cp = b0; extra = 0; }
        else if (b0 >= 0xC2 && b0 <= 0xDF) { cp = b0 & 0x1F; extra = 1; }
        else if (b0 >= 0xE0 && b0 <= 0xEF) { cp = b0 & 0x0F; extra = 2; }
        else if (b0 >= 0xF0 && b0 <= 0xF4) { cp = b0 & 0x07; extra = 3; }
        else return false;
        if (s.size() - i <= static_cast<std::size_t>(extra))  // sequence cut short
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (cp >= 0x10000) {
            // U+1F600 becomes 0xF600: the upper bits 0x3D give 0xD83D, the lower ten bits 0x200
            // give 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    return true;
}

bool utf16ToUtf8(const char16_t* units, std::size_t count, std::string& out)
{
    out.clear();
    out.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        char32_t cp = units[i];
        if (cp >= 0xDC00 && cp <= 0xDFFF)
            return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            // The increment consumes the low half, which the next pass would otherwise refuse as
            // unpaired.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        text::appendUtf8(out, cp);
    }
    return true;
}

std::u16string toUtf16(std::string_view utf8)
{
    SecretUtf16 units;
    if (!utf8ToUtf16(utf8, units))
        throw std::invalid_argument("not UTF-8");
    return {units.begin(), units.end()};
}

SecretBytes littleEndianBytes(const SecretUtf16& units)
{
    SecretBytes bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t u : units) {
        bytes.push_back(static_cast<unsigned char>(u & 0xFF));
        bytes.push_back(static_cast<unsigned char>(u >> 8));
    }
    return bytes;
}

bool fromLittleEndianBytes(const SecretBytes& bytes, SecretUtf16& out)
{
    // Checked before clearing, so an odd length leaves out untouched; it also keeps bytes[i + 1]
    // in range.
    if (bytes.size() % 2 != 0)
        return false;
    out.clear();
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return true;
}

}
