#pragma once

#include "base/Utf8.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tovik {

// Walks one JSON text (RFC 8259) token by token, checking it as it goes. The tree reader
// (api/JsonReader.h) builds values with it; readers of one record shape use it to read straight
// into their records, with no tree between. Every method skips the white space before what it
// reads and returns false, leaving the position unspecified, on anything ill-formed (broken
// UTF-8, lone surrogate escapes and raw control characters in strings among it).
class JsonCursor {
public:
    // Whether the text's UTF-8 still needs checking. Text known to be well-formed (decodeUtf8's
    // result) is passed over eight bytes at a time whatever its alphabet.
    enum class Utf8 { Unchecked, WellFormed };

    explicit JsonCursor(std::string_view text, Utf8 utf8 = Utf8::Unchecked)
        : m_p(text.data()), m_end(text.data() + text.size()), m_checkUtf8(utf8 == Utf8::Unchecked)
    {
    }

    // The next character after white space, '\0' at the end.
    char peek()
    {
        skipSpace();
        return m_p < m_end ? *m_p : '\0';
    }

    // Passes the character peek returned.
    void skip() { ++m_p; }

    // Where the cursor stands, white space passed: with two of these, the text of a value between.
    const char* position()
    {
        skipSpace();
        return m_p;
    }

    // Takes `c` when it comes next.
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++m_p;
        return true;
    }

    // Nothing but white space is left.
    bool atEnd() { return peek() == '\0' && m_p == m_end; }

    // "true", "false" or "null", the word given.
    bool literal(std::string_view word);

    // A string: a view into the text when it has no escapes, otherwise decoded into `scratch`.
    bool string(std::string_view& out, std::string& scratch);
    // A string, into `out`, whose buffer is reused.
    bool string(std::string& out);

    // A number's text; `integral` when it has neither fraction nor exponent.
    bool number(std::string_view& out, bool& integral);

    // Passes over one value of any kind, checked as the tree reader would read it, its containers
    // counted from `depth` against `maxDepth`.
    bool skipValue(int depth, int maxDepth);

private:
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool skipPlain();
    template<bool checkUtf8>
    bool skipPlainAs();
    bool escaped(std::string& out);
    bool hex4(unsigned& code);
    std::size_t utf8Sequence() const;

    const char* m_p;
    const char* m_end;
    bool m_checkUtf8;
};

// Defined here, not in a source file of their own: the readers call these once per token, and
// only calls the compiler can inline keep the realtime events' reading as fast as it was.


namespace json_cursor_detail {

inline int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline constexpr std::uint64_t ones = 0x0101010101010101u;
inline constexpr std::uint64_t highs = 0x8080808080808080u;

// Eight bytes at once: nonzero when one of them is a quote, a backslash or a control character,
// that is when the plain run of a string may end in this word.
inline std::uint64_t mayEnd(std::uint64_t word)
{
    auto zeroByte = [&](std::uint64_t x) { return (x - ones) & ~x & highs; };
    std::uint64_t quote = word ^ (ones * '"');
    std::uint64_t backslash = word ^ (ones * '\\');
    return ((word - ones * 0x20) & ~word & highs) | zeroByte(quote) | zeroByte(backslash);
}

inline std::uint64_t wordAt(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace json_cursor_detail

inline bool JsonCursor::literal(std::string_view word)
{
    skipSpace();
    if (static_cast<std::size_t>(m_end - m_p) < word.size() || std::memcmp(m_p, word.data(), word.size()) != 0)
        return false;
    m_p += word.size();
    return true;
}

inline bool JsonCursor::hex4(unsigned& code)
{
    if (m_end - m_p < 4)
        return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
        int digit = json_cursor_detail::hexDigit(m_p[i]);
        if (digit < 0)
            return false;
        code = (code << 4) | static_cast<unsigned>(digit);
    }
    m_p += 4;
    return true;
}

// Length of the well-formed UTF-8 sequence at m_p (lead byte >= 0x80), 0 when broken.
inline std::size_t JsonCursor::utf8Sequence() const
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(m_p[i]); };
    auto continuation = [&](std::size_t i) { return m_p + i < m_end && (byte(i) & 0xC0) == 0x80; };
    unsigned char lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F))
            return 0; // overlong, or a surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
            return 0; // overlong, or beyond U+10FFFF
        return 4;
    }
    return 0;
}

// Moves m_p over well-formed text up to the next quote, backslash or control character (or the
// end); false on ill-formed UTF-8.
inline bool JsonCursor::skipPlain()
{
    return m_checkUtf8 ? skipPlainAs<true>() : skipPlainAs<false>();
}

template<bool checkUtf8>
bool JsonCursor::skipPlainAs()
{
    // Words with a byte outside ASCII stop here too while the UTF-8 is still to be checked.
    constexpr std::uint64_t stops = checkUtf8 ? json_cursor_detail::highs : 0;
    for (;;) {
        while (m_end - m_p >= 8) {
            const std::uint64_t word = json_cursor_detail::wordAt(m_p);
            if ((json_cursor_detail::mayEnd(word) | (word & stops)) != 0)
                break;
            m_p += 8;
        }
        if (m_p == m_end)
            return true;
        unsigned char c = static_cast<unsigned char>(*m_p);
        if (c < 0x80 || !checkUtf8) {
            if (c == '"' || c == '\\' || c < 0x20)
                return true;
            ++m_p;
            continue;
        }
        // Two-byte sequences (Cyrillic among them) are the common case outside ASCII.
        if (c >= 0xC2 && c <= 0xDF && m_end - m_p >= 2 && (static_cast<unsigned char>(m_p[1]) & 0xC0) == 0x80) {
            m_p += 2;
            continue;
        }
        std::size_t size = utf8Sequence();
        if (size == 0)
            return false;
        m_p += size;
    }
}

inline bool JsonCursor::string(std::string_view& out, std::string& scratch)
{
    if (peek() != '"')
        return false;
    const char* run = ++m_p;
    if (!skipPlain())
        return false;
    if (m_p < m_end && *m_p == '"') {
        out = std::string_view(run, static_cast<std::size_t>(m_p - run));
        ++m_p;
        return true;
    }
    scratch.assign(run, static_cast<std::size_t>(m_p - run));
    if (!escaped(scratch))
        return false;
    out = scratch;
    return true;
}

inline bool JsonCursor::string(std::string& out)
{
    if (peek() != '"')
        return false;
    const char* run = ++m_p;
    if (!skipPlain())
        return false;
    out.assign(run, static_cast<std::size_t>(m_p - run));
    if (m_p < m_end && *m_p == '"') {
        ++m_p;
        return true;
    }
    return escaped(out);
}

// The rest of a string from m_p, which stands on a backslash, a raw control character or the end,
// up to and past its closing quote.
inline bool JsonCursor::escaped(std::string& out)
{
    for (;;) {
        if (m_p == m_end)
            return false;
        char c = *m_p;
        if (c == '"') {
            ++m_p;
            return true;
        }
        if (c != '\\')
            return false; // a raw control character
        if (++m_p == m_end)
            return false;
        char escape = *m_p++;
        switch (escape) {
        case '"':
        case '\\':
        case '/':
            out += escape;
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            unsigned code = 0;
            if (!hex4(code))
                return false;
            if (code >= 0xD800 && code <= 0xDBFF) {
                unsigned low = 0;
                if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                    return false;
                m_p += 2;
                if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                    return false;
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else if (code >= 0xDC00 && code <= 0xDFFF) {
                return false;
            }
            appendUtf8(out, code);
            break;
        }
        default:
            return false;
        }
        const char* run = m_p;
        if (!skipPlain())
            return false;
        out.append(run, static_cast<std::size_t>(m_p - run));
    }
}

inline bool JsonCursor::number(std::string_view& out, bool& integral)
{
    skipSpace();
    const char* start = m_p;
    if (m_p < m_end && *m_p == '-')
        ++m_p;
    if (m_p == m_end || !json_cursor_detail::isDigit(*m_p))
        return false;
    if (*m_p == '0') {
        ++m_p;
    } else {
        while (m_p < m_end && json_cursor_detail::isDigit(*m_p))
            ++m_p;
    }
    integral = true;
    if (m_p < m_end && *m_p == '.') {
        integral = false;
        ++m_p;
        if (m_p == m_end || !json_cursor_detail::isDigit(*m_p))
            return false;
        while (m_p < m_end && json_cursor_detail::isDigit(*m_p))
            ++m_p;
    }
    if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
        integral = false;
        ++m_p;
        if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
            ++m_p;
        if (m_p == m_end || !json_cursor_detail::isDigit(*m_p))
            return false;
        while (m_p < m_end && json_cursor_detail::isDigit(*m_p))
            ++m_p;
    }
    out = std::string_view(start, static_cast<std::size_t>(m_p - start));
    return true;
}

inline bool JsonCursor::skipValue(int depth, int maxDepth)
{
    switch (peek()) {
    case '{': {
        if (depth + 1 > maxDepth)
            return false;
        ++m_p;
        if (take('}'))
            return true;
        std::string_view key;
        std::string scratch;
        do {
            if (!string(key, scratch) || !take(':') || !skipValue(depth + 1, maxDepth))
                return false;
        } while (take(','));
        return take('}');
    }
    case '[': {
        if (depth + 1 > maxDepth)
            return false;
        ++m_p;
        if (take(']'))
            return true;
        do {
            if (!skipValue(depth + 1, maxDepth))
                return false;
        } while (take(','));
        return take(']');
    }
    case '"': {
        std::string_view text;
        std::string scratch;
        return string(text, scratch);
    }
    case 't':
        return literal("true");
    case 'f':
        return literal("false");
    case 'n':
        return literal("null");
    default: {
        std::string_view text;
        bool integral = false;
        return number(text, integral);
    }
    }
}

}
