/*
 * Parses strict JSON text into an nlohmann::json value by recursive descent, reporting malformed
 * input by returning false instead of throwing. document() calls value(), which picks a parser
 * from the next character; object() and array() call value() again for their contents. All of them
 * share one cursor that only moves forward, and each fills its result in place. The first failure
 * is passed straight up, and readJson then drops the partly built value.
 */
#include "realtime/JsonReader.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace tovik {

namespace {

using nlohmann::json;

// Holds pointers into the caller's text, which must stay alive while it runs. One instance reads
// one document, since the cursor is never rewound.
class Reader {
public:
    Reader(const char* begin, const char* end) : m_p(begin), m_end(end) { }

    bool document(json& out)
    {
        skipSpace();
        if (!value(out, 0))
            return false;
        skipSpace();
        // Anything left over is a failure, so "1 2" is refused although its first value is fine.
        return m_p == m_end;
    }

private:
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool literal(const char* word, std::size_t size)
    {
        // The length is compared first, so a cut-off "tru" is not read past its end.
        if (static_cast<std::size_t>(m_end - m_p) < size || std::memcmp(m_p, word, size) != 0)
            return false;
        m_p += size;
        return true;
    }

    bool value(json& out, int depth)
    {
        if (m_p == m_end)
            return false;
        // The cursor still stands on the chosen character when a parser is entered; object(),
        // array() and string() step over it themselves. Only containers raise the depth.
        switch (*m_p) {
        case '{':
            return object(out, depth + 1);
        case '[':
            return array(out, depth + 1);
        case '"': {
            // The value becomes an empty string first, so string() can append directly to its
            // storage.
            out = json::string_t();
            return string(out.get_ref<json::string_t&>());
        }
        case 't':
            out = true;
            return literal("true", 4);
        case 'f':
            out = false;
            return literal("false", 5);
        case 'n':
            out = nullptr;
            return literal("null", 4);
        default:
            return number(out);
        }
    }

    bool object(json& out, int depth)
    {
        // The outermost container has depth 1, so exactly maxJsonDepth nested levels pass. The
        // limit bounds the recursion, and so the call stack that hostile or broken nesting can
        // use.
        if (depth > maxJsonDepth)
            return false;
        ++m_p; // {
        out = json::object();
        auto& members = out.get_ref<json::object_t&>();
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        std::string key;
        for (;;) {
            // Also refuses a trailing comma: in {"a":1,} the loop comes back here and finds the
            // brace.
            if (m_p == m_end || *m_p != '"')
                return false;
            key.clear();
            if (!string(key))
                return false;
            skipSpace();
            if (m_p == m_end || *m_p != ':')
                return false;
            ++m_p;
            skipSpace();
            // A repeated key finds its existing slot and value() overwrites it, so {"a":1,"a":2}
            // keeps 2.
            auto slot = members.try_emplace(key).first;
            if (!value(slot->second, depth))
                return false;
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == '}') {
                ++m_p;
                return true;
            }
            if (*m_p != ',')
                return false;
            ++m_p;
            skipSpace();
        }
    }

    bool array(json& out, int depth)
    {
        if (depth > maxJsonDepth)
            return false;
        ++m_p; // [
        out = json::array();
        auto& items = out.get_ref<json::array_t&>();
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            // A null element is added and then filled in place. The reference stays valid because
            // this array does not grow until the element is finished; nested arrays grow their own
            // storage.
            items.emplace_back();
            if (!value(items.back(), depth))
                return false;
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == ']') {
                ++m_p;
                return true;
            }
            if (*m_p != ',')
                return false;
            ++m_p;
            skipSpace();
        }
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool hex4(unsigned& code)
    {
        // The cursor advances only after all four digits have proved valid. Each digit shifts the
        // earlier ones up by four bits, so 00e9 gives 0xE9.
        if (m_end - m_p < 4)
            return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            int digit = hexDigit(m_p[i]);
            if (digit < 0)
                return false;
            code = (code << 4) | static_cast<unsigned>(digit);
        }
        m_p += 4;
        return true;
    }

    static void appendUtf8(std::string& out, unsigned code)
    {
        // Expects a code point up to 0x10FFFF that is no surrogate, which the caller ensures. For
        // example 0x20AC takes the three-byte branch and becomes E2 82 AC.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Length of the well-formed UTF-8 sequence at m_p (lead byte >= 0x80), 0 when broken.
    std::size_t utf8Sequence() const
    {
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(m_p[i]); };
        // The bound is tested before the byte is read, so continuation(i) has to succeed before
        // byte(i) is used for any i above 0.
        auto continuation = [&](std::size_t i) { return m_p + i < m_end && (byte(i) & 0xC0) == 0x80; };
        unsigned char lead = byte(0);
        // C0 and C1 are left out because they could only start overlong forms of ASCII. They and
        // stray continuation bytes fall through to the final 0.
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

    bool string(std::string& out)
    {
        ++m_p; // "
        for (;;) {
            // Plain stretches are copied in one append: ab\ncd adds "ab", then the newline, then
            // "cd".
            const char* run = m_p;
            while (m_p < m_end) {
                unsigned char c = static_cast<unsigned char>(*m_p);
                if (c == '"' || c == '\\' || c < 0x20)
                    break;
                if (c < 0x80) {
                    ++m_p;
                    continue;
                }
                std::size_t size = utf8Sequence();
                if (size == 0)
                    return false;
                m_p += size;
            }
            out.append(run, static_cast<std::size_t>(m_p - run));
            if (m_p == m_end)
                return false;
            char c = *m_p;
            if (c == '"') {
                ++m_p;
                return true;
            }
            if (c != '\\')
                return false; // a raw control character
            // A backslash as the very last character has no escape to read.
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
                    // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600. A high half without a low one has already failed, and a low half on
                    // its own fails below.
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
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool number(json& out)
    {
        const char* start = m_p;
        bool negative = false;
        // value() has checked that a character is present. Any character that starts no other kind
        // of value also lands here and fails the digit test below.
        if (*m_p == '-') {
            negative = true;
            ++m_p;
        }
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        // A leading zero stands alone. In 01 the number ends after the 0, and the caller then
        // fails on the 1.
        if (*m_p == '0') {
            ++m_p;
        } else {
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        const char* integerEnd = m_p;
        // A fraction or exponent clears this, so 1.0 and 1e3 are stored as doubles even though
        // they are whole.
        bool integral = true;
        if (m_p < m_end && *m_p == '.') {
            integral = false;
            ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        if (integral) {
            std::uint64_t magnitude = 0;
            bool overflow = false;
            for (const char* d = start + (negative ? 1 : 0); d < integerEnd; ++d) {
                auto digit = static_cast<std::uint64_t>(*d - '0');
                // Tests before multiplying, since unsigned arithmetic would wrap silently. With
                // 1844674407370955161 so far, a next digit of 5 just fits and 6 overflows.
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                    overflow = true;
                    break;
                }
                magnitude = magnitude * 10 + digit;
            }
            if (!overflow && !negative) {
                // Non-negative integers are stored as unsigned; the library's is_number_integer()
                // accepts both kinds.
                out = static_cast<json::number_unsigned_t>(magnitude);
                return true;
            }
            // The extra 1 admits -9223372036854775808, whose magnitude is one above the largest
            // signed value.
            if (!overflow && magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
                // Negating in unsigned arithmetic avoids signed overflow for that lowest value;
                // the cast turns the wrapped result into the negative number.
                out = static_cast<json::number_integer_t>(0 - magnitude);
                return true;
            }
        }
        // strtod needs a terminated copy; numbers are short.
        std::string text(start, static_cast<std::size_t>(m_p - start));
        // Reached by fractions, exponents and integers outside the 64-bit ranges, which may lose
        // precision as doubles.
        out = std::strtod(text.c_str(), nullptr);
        return true;
    }

    // The next unread character. The text need not end in a zero byte, so it is compared with
    // m_end before it is read.
    const char* m_p;
    const char* m_end;
};

}

std::optional<nlohmann::json> readJson(std::string_view text)
{
    nlohmann::json value;
    Reader reader(text.data(), text.data() + text.size());
    if (!reader.document(value))
        return std::nullopt;
    // Strings were copied while parsing, so the result does not depend on the text staying alive.
    return value;
}

}
