#include "api/JsonReader.h"

#include "base/Utf8.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <tuple>

namespace tovik {

namespace {

using nlohmann::json;

class Reader {
public:
    Reader(const char* begin, const char* end) : m_p(begin), m_end(end) { }

    bool document(json& out)
    {
        skipSpace();
        if (!value(out, 0))
            return false;
        skipSpace();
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
        if (static_cast<std::size_t>(m_end - m_p) < size || std::memcmp(m_p, word, size) != 0)
            return false;
        m_p += size;
        return true;
    }

    bool value(json& out, int depth)
    {
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{':
            return object(out, depth + 1);
        case '[':
            return array(out, depth + 1);
        case '"': {
            if (!out.is_string())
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
        if (depth > maxJsonDepth)
            return false;
        ++m_p; // {
        if (!out.is_object())
            out = json::object();
        auto& members = out.get_ref<json::object_t&>();
        // Members of the previous value are read over in place when their key comes again; the
        // others go at the end. They are told by their addresses (map nodes stay put), so a
        // previous value bigger than that list is cleared instead.
        std::array<const void*, 32> previous;
        std::size_t previousCount = 0;
        if (members.size() > previous.size())
            members.clear();
        for (const auto& member : members)
            previous[previousCount++] = &member;
        std::uint32_t seen = 0; // bit i: previous[i] came again
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            members.clear();
            return true;
        }
        std::string_view key;
        std::string scratch; // for keys with escapes
        for (;;) {
            if (m_p == m_end || *m_p != '"')
                return false;
            if (!string(key, scratch))
                return false;
            skipSpace();
            if (m_p == m_end || *m_p != ':')
                return false;
            ++m_p;
            skipSpace();
            // Found or made in one descent, the key built straight from the text; a repeated key
            // keeps its place and takes the later value.
            auto slot = members.lower_bound(key);
            if (slot == members.end() || slot->first != key) {
                slot = members.emplace_hint(slot, std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
            } else {
                for (std::size_t i = 0; i < previousCount; ++i) {
                    if (previous[i] == &*slot) {
                        seen |= std::uint32_t { 1 } << i;
                        break;
                    }
                }
            }
            if (!value(slot->second, depth))
                return false;
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == '}') {
                ++m_p;
                if (seen != allBelow(previousCount))
                    dropUnseen(members, previous.data(), previousCount, seen);
                return true;
            }
            if (*m_p != ',')
                return false;
            ++m_p;
            skipSpace();
        }
    }

    static std::uint32_t allBelow(std::size_t count)
    {
        return count >= 32 ? ~std::uint32_t { 0 } : (std::uint32_t { 1 } << count) - 1;
    }

    // Removes the members of the previous value whose keys did not come again.
    static void dropUnseen(json::object_t& members, const void* const* previous, std::size_t previousCount, std::uint32_t seen)
    {
        for (auto it = members.begin(); it != members.end();) {
            bool drop = false;
            for (std::size_t i = 0; i < previousCount; ++i) {
                if (previous[i] == &*it) {
                    drop = (seen & (std::uint32_t { 1 } << i)) == 0;
                    break;
                }
            }
            it = drop ? members.erase(it) : std::next(it);
        }
    }

    bool array(json& out, int depth)
    {
        if (depth > maxJsonDepth)
            return false;
        ++m_p; // [
        if (!out.is_array())
            out = json::array();
        auto& items = out.get_ref<json::array_t&>();
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            items.clear();
            return true;
        }
        items.reserve(4); // an event's array holds its name and one or two arguments
        // Items of the previous value are read over in place; those beyond the new length go.
        std::size_t count = 0;
        for (;;) {
            if (count == items.size())
                items.emplace_back();
            if (!value(items[count++], depth))
                return false;
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == ']') {
                ++m_p;
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(count), items.end());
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

    // Eight bytes at once: nonzero when one of them is a quote, a backslash, a control character
    // or not ASCII, that is when the plain run of a string may end in this word.
    static std::uint64_t mayStop(const char* p)
    {
        constexpr std::uint64_t ones = 0x0101010101010101u;
        constexpr std::uint64_t highs = 0x8080808080808080u;
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        auto zeroByte = [&](std::uint64_t x) { return (x - ones) & ~x & highs; };
        std::uint64_t quote = word ^ (ones * '"');
        std::uint64_t backslash = word ^ (ones * '\\');
        return (word & highs) | ((word - ones * 0x20) & ~word & highs) | zeroByte(quote) | zeroByte(backslash);
    }

    // Length of the well-formed UTF-8 sequence at m_p (lead byte >= 0x80), 0 when broken.
    std::size_t utf8Sequence() const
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

    // Moves m_p over well-formed text up to the next quote, backslash or control character (or
    // the end); false on ill-formed UTF-8.
    bool skipPlain()
    {
        for (;;) {
            while (m_end - m_p >= 8 && mayStop(m_p) == 0)
                m_p += 8;
            if (m_p == m_end)
                return true;
            unsigned char c = static_cast<unsigned char>(*m_p);
            if (c < 0x80) {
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

    // The string at m_p (its opening quote): a view into the text when it has no escapes,
    // otherwise decoded into `scratch`.
    bool string(std::string_view& out, std::string& scratch)
    {
        const char* run = ++m_p; // "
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

    bool string(std::string& out)
    {
        const char* run = ++m_p; // "
        if (!skipPlain())
            return false;
        out.assign(run, static_cast<std::size_t>(m_p - run));
        if (m_p < m_end && *m_p == '"') {
            ++m_p;
            return true;
        }
        return escaped(out);
    }

    // The rest of a string from m_p, which stands on a backslash, a raw control character or the
    // end, up to and past its closing quote.
    bool escaped(std::string& out)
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

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool number(json& out)
    {
        const char* start = m_p;
        bool negative = false;
        if (*m_p == '-') {
            negative = true;
            ++m_p;
        }
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        if (*m_p == '0') {
            ++m_p;
        } else {
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        const char* integerEnd = m_p;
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
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                    overflow = true;
                    break;
                }
                magnitude = magnitude * 10 + digit;
            }
            if (!overflow && !negative) {
                out = static_cast<json::number_unsigned_t>(magnitude);
                return true;
            }
            if (!overflow && magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
                out = static_cast<json::number_integer_t>(0 - magnitude);
                return true;
            }
        }
        // strtod needs a terminated copy; numbers are short.
        std::string text(start, static_cast<std::size_t>(m_p - start));
        out = std::strtod(text.c_str(), nullptr);
        return true;
    }

    const char* m_p;
    const char* m_end;
};

}

std::optional<nlohmann::json> readJson(std::string_view text)
{
    nlohmann::json value;
    if (!readJsonInto(text, value))
        return std::nullopt;
    return value;
}

bool readJsonInto(std::string_view text, nlohmann::json& out)
{
    Reader reader(text.data(), text.data() + text.size());
    return reader.document(out);
}

}
