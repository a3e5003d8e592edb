#include "api/JsonReader.h"

#include "api/JsonCursor.h"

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
    explicit Reader(std::string_view text) : m_cursor(text) { }

    bool document(json& out) { return value(out, 0) && m_cursor.atEnd(); }

private:
    bool value(json& out, int depth)
    {
        switch (m_cursor.peek()) {
        case '{':
            return object(out, depth + 1);
        case '[':
            return array(out, depth + 1);
        case '"': {
            if (!out.is_string())
                out = json::string_t();
            return m_cursor.string(out.get_ref<json::string_t&>());
        }
        case 't':
            out = true;
            return m_cursor.literal("true");
        case 'f':
            out = false;
            return m_cursor.literal("false");
        case 'n':
            out = nullptr;
            return m_cursor.literal("null");
        default:
            return number(out);
        }
    }

    bool object(json& out, int depth)
    {
        if (depth > maxJsonDepth)
            return false;
        m_cursor.take('{');
        if (!out.is_object())
            out = json::object();
        auto& members = out.get_ref<json::object_t&>();
        // Members of the previous value are read over in place when their key comes again; the
        // others go at the end. They are told by their addresses (map nodes stay put), so a
        // previous value bigger than that list is cleared instead.
        std::array<json::object_t::value_type*, 32> previous;
        std::size_t previousCount = 0;
        if (members.size() > previous.size())
            members.clear();
        for (auto& member : members)
            previous[previousCount++] = &member;
        std::uint32_t seen = 0; // bit i: previous[i] came again
        if (m_cursor.take('}')) {
            members.clear();
            return true;
        }
        std::string_view key;
        std::string scratch; // for keys with escapes
        do {
            if (!m_cursor.string(key, scratch) || !m_cursor.take(':'))
                return false;
            // A stream of one shape finds each key among the previous members not seen yet,
            // mostly told apart by length alone: cheaper than a descent of whole comparisons.
            // Otherwise the key is found or made in one descent, built straight from the text; a
            // repeated key keeps its place and takes the later value.
            json* slot = nullptr;
            for (std::size_t i = 0; i < previousCount; ++i) {
                const std::string& name = previous[i]->first;
                if ((seen & (std::uint32_t { 1 } << i)) == 0 && name.size() == key.size()
                    && std::memcmp(name.data(), key.data(), key.size()) == 0) {
                    seen |= std::uint32_t { 1 } << i;
                    slot = &previous[i]->second;
                    break;
                }
            }
            if (!slot) {
                auto found = members.lower_bound(key);
                if (found == members.end() || found->first != key)
                    found = members.emplace_hint(found, std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
                slot = &found->second;
            }
            if (!value(*slot, depth))
                return false;
            char next = m_cursor.peek();
            if (next != ',' && next != '}')
                return false;
            m_cursor.skip();
            if (next == '}')
                break;
        } while (true);
        if (seen != allBelow(previousCount))
            dropUnseen(members, previous.data(), previousCount, seen);
        return true;
    }

    static std::uint32_t allBelow(std::size_t count)
    {
        return count >= 32 ? ~std::uint32_t { 0 } : (std::uint32_t { 1 } << count) - 1;
    }

    // Removes the members of the previous value whose keys did not come again.
    static void dropUnseen(json::object_t& members, json::object_t::value_type* const* previous, std::size_t previousCount, std::uint32_t seen)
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
        m_cursor.take('[');
        if (!out.is_array())
            out = json::array();
        auto& items = out.get_ref<json::array_t&>();
        if (m_cursor.take(']')) {
            items.clear();
            return true;
        }
        items.reserve(4); // an event's array holds its name and one or two arguments
        // Items of the previous value are read over in place; those beyond the new length go.
        std::size_t count = 0;
        do {
            if (count == items.size())
                items.emplace_back();
            if (!value(items[count++], depth))
                return false;
            char next = m_cursor.peek();
            if (next != ',' && next != ']')
                return false;
            m_cursor.skip();
            if (next == ']')
                break;
        } while (true);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(count), items.end());
        return true;
    }

    bool number(json& out)
    {
        std::string_view text;
        bool integral = false;
        if (!m_cursor.number(text, integral))
            return false;
        if (integral) {
            const bool negative = text.front() == '-';
            std::uint64_t magnitude = 0;
            bool overflow = false;
            for (char d : text.substr(negative ? 1 : 0)) {
                auto digit = static_cast<std::uint64_t>(d - '0');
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
        std::string terminated(text);
        out = std::strtod(terminated.c_str(), nullptr);
        return true;
    }

    JsonCursor m_cursor;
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
    Reader reader(text);
    return reader.document(out);
}

}
