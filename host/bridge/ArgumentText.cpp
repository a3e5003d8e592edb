/*
 * Carries text across the bridge: the page's UTF-16 to UTF-8, UTF-8 to a JSON value, and UTF-8 to
 * a JSON string literal. readArguments checks the size and hands the text to a Reader, a recursive
 * descent parser whose methods share one position and one scratch buffer and leave the position
 * just past what they read. A refusal is thrown as a Failure; the containers it passes wipe their
 * contents, and readArguments turns it into text. Output buffers are reserved at worst-case size
 * so that they do not reallocate while being filled.
 */
#include "bridge/ArgumentText.h"

#include "app/SecureWipe.h"
#include "text/Utf8.h"

#include <charconv>
#include <cstdint>

namespace tovik::bridge {

namespace {

using nlohmann::json;

// Thrown inside Reader and caught in readArguments, so it does not reach callers; readObject and
// readArray catch it on the way to wipe what they hold, then rethrow.
struct Failure {
    std::string reason;
};

// Good for one document, since pos_ only moves forward. text_ is a view, so the caller's text must
// outlive the Reader.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) { scratch_.reserve(text.size()); }
    ~Reader() { secureWipe(scratch_); }

    json document()
    {
        json value = readValue(0);
        skipSpace();
        // The value is complete here and no container's handler will see this failure, so the
        // value must be wiped before trailing text, as in "{} x", is refused.
        if (pos_ != text_.size()) {
            wipeJsonStrings(value);
            fail("text after the value");
        }
        return value;
    }

private:
    [[noreturn]] void fail(const char* what) { throw Failure{what}; }

    void skipSpace()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }

    // Advances only on a full match and is false at the end of the text, so truncated input ends
    // in the caller's failure instead of a read past the end.
    bool consume(std::string_view word)
    {
        if (text_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }

    // The depth is the number of containers already open. The first character selects the reader;
    // an unexpected one goes to readNumber, which refuses it for lack of digits, as with the "]"
    // in "[1,]".
    json readValue(int depth)
    {
        skipSpace();
        if (pos_ >= text_.size())
            fail("unexpected end");
        switch (text_[pos_]) {
        case '{': return readObject(depth + 1);
        case '[': return readArray(depth + 1);
        case '"': readString(); return json(json::string_t(scratch_.data(), scratch_.size()));
        case 't': if (consume("true")) return true; break;
        case 'f': if (consume("false")) return false; break;
        case 'n': if (consume("null")) return nullptr; break;
        default: return readNumber();
        }
        fail("not a JSON value");
    }

    // The outermost container has depth 1, so 16 nested levels pass and the 17th fails before the
    // recursion goes deeper. On a failure inside, each open level wipes its own finished members
    // as the exception passes.
    json readObject(int depth)
    {
        if (depth > kMaxArgumentsDepth)
            fail("nested too deeply");
        ++pos_;
        json object = json::object();
        try {
            readMembers(object, depth);
        } catch (const Failure&) {
            wipeJsonStrings(object);
            throw;
        }
        return object;
    }

    void readMembers(json& object, int depth)
    {
        skipSpace();
        if (consume("}"))
            return;
        for (;;) {
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] != '"')
                fail("expected a member name");
            readString();
            // Copied out because readValue reuses scratch_ for strings inside the member's value.
            std::string key(scratch_.data(), scratch_.size());
            skipSpace();
            if (!consume(":"))
                fail("expected ':'");
            json value = readValue(depth);
            auto& slot = object[key];
            wipeJsonStrings(slot);  // a repeated name: the last one wins, the earlier value is wiped
            slot = std::move(value);
            skipSpace();
            if (consume("}"))
                return;
            if (!consume(","))
                fail("expected ',' or '}'");
        }
    }

    // Elements join the array as soon as they are finished, so the handler below finds all those
    // read before the failure; a nested container that failed has already wiped itself.
    json readArray(int depth)
    {
        if (depth > kMaxArgumentsDepth)
            fail("nested too deeply");
        ++pos_;
        json array = json::array();
        try {
            skipSpace();
            if (consume("]"))
                return array;
            for (;;) {
                array.push_back(readValue(depth));
                skipSpace();
                if (consume("]"))
                    return array;
                if (!consume(","))
                    fail("expected ',' or ']'");
            }
        } catch (const Failure&) {
            wipeJsonStrings(array);
            throw;
        }
    }

    // Reads exactly four hex digits, each shifting the value by four bits: "00e9" gives 0xE9. pos_
    // never exceeds the text's size, so the subtraction cannot wrap.
    unsigned hex4()
    {
        if (text_.size() - pos_ < 4)
            fail("short \\u escape");
        unsigned value = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text_[pos_++];
            value <<= 4;
            if (c >= '0' && c <= '9') value |= c - '0';
            else if (c >= 'a' && c <= 'f') value |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') value |= c - 'A' + 10;
            else fail("bad \\u escape");
        }
        return value;
    }

    // Decodes the string at pos_ into scratch_, which never grows past its reserved size: a
    // decoded string is never longer than its source text.
    void readString()
    {
        scratch_.clear();
        ++pos_;
        for (;;) {
            if (pos_ >= text_.size())
                fail("unterminated string");
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                return;
            }
            if (c < 0x20)
                fail("control character in a string");
            if (c == '\\') {
                ++pos_;
                if (pos_ >= text_.size())
                    fail("unterminated string");
                const char e = text_[pos_++];
                switch (e) {
                case '"': scratch_.push_back('"'); break;
                case '\\': scratch_.push_back('\\'); break;
                case '/': scratch_.push_back('/'); break;
                case 'b': scratch_.push_back('\b'); break;
                case 'f': scratch_.push_back('\f'); break;
                case 'n': scratch_.push_back('\n'); break;
                case 'r': scratch_.push_back('\r'); break;
                case 't': scratch_.push_back('\t'); break;
                case 'u': {
                    char32_t cp = hex4();
                    // A low surrogate is valid only straight after a high one, where the code
                    // below consumes it; met here it has no partner.
                    if (cp >= 0xDC00 && cp <= 0xDFFF)
                        fail("unpaired surrogate escape");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (!consume("\\u"))
                            fail("unpaired surrogate escape");
                        const char32_t low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF)
                            fail("unpaired surrogate escape");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    text::appendUtf8(scratch_, cp);
                    break;
                }
                default: fail("bad escape");
                }
                continue;
            }
            // A length of zero or less means ill-formed bytes, which are refused here rather than
            // replaced as in utf8Lossy.
            const int length = text::utf8SequenceLength(text_, pos_);
            if (length <= 0)
                fail("not UTF-8 text");
            scratch_.append(text_.substr(pos_, static_cast<std::size_t>(length)));
            pos_ += static_cast<std::size_t>(length);
        }
    }

    // Walks the JSON grammar before converting, because from_chars alone would accept forms JSON
    // forbids, such as "01" or "1.". A fraction or an exponent makes the value a double even when
    // it is whole, so "1.0" and "1e3" are not integers to integerArgument.
    json readNumber()
    {
        const auto start = pos_;
        const auto digits = [&] {
            const auto from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
                ++pos_;
            return pos_ - from;
        };
        const bool negative = consume("-");
        const auto intStart = pos_;
        const auto intDigits = digits();
        if (intDigits == 0 || (intDigits > 1 && text_[intStart] == '0'))
            fail("not a JSON value");
        bool integral = true;
        if (consume(".")) {
            integral = false;
            if (digits() == 0)
                fail("bad number");
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            integral = false;
            ++pos_;
            if (!consume("+"))
                consume("-");
            if (digits() == 0)
                fail("bad number");
        }
        const auto literal = text_.substr(start, pos_ - start);
        const char* first = literal.data();
        const char* last = literal.data() + literal.size();
        if (integral) {
            // Like the library: non-negative integers unsigned, negative ones signed, and
            // integers out of range as floating point.
            if (negative) {
                std::int64_t value;
                if (std::from_chars(first, last, value).ec == std::errc())
                    return json(value);
            } else {
                std::uint64_t value;
                // 18446744073709551616 is one past the unsigned range, so this conversion fails
                // and the double below takes it.
                if (std::from_chars(first, last, value).ec == std::errc())
                    return json(value);
            }
        }
        // from_chars, unlike strtod, does not follow the process's locale.
        double value = 0;
        // "1e400" is beyond a double and is refused instead of becoming infinity, which JSON
        // cannot express.
        if (std::from_chars(first, last, value).ec != std::errc())
            fail("number out of range");
        return json(value);
    }

    // Called on values about to be dropped, whose strings would otherwise be freed with their text
    // intact. Numbers, booleans and null hold no text and are skipped.
    static void wipeJsonStrings(json& value)
    {
        if (value.is_string())
            secureWipe(value.get_ref<std::string&>());
        else if (value.is_structured())
            for (auto& element : value)
                wipeJsonStrings(element);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string scratch_;
};

}

std::string callTextFromUtf16(const char16_t* units, std::size_t count)
{
    std::string out;
    // Three bytes per unit is the worst case: a single unit needs at most three, and a surrogate
    // pair turns two units into four.
    out.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        char32_t cp = units[i];
        // The bound keeps a high surrogate in last place from reading past the units; the
        // increment in the next line consumes the low half.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        text::appendUtf8(out, cp);  // a lone surrogate keeps its three-byte form
    }
    return out;
}

std::variant<nlohmann::json, std::string> readArguments(std::string_view text)
{
    if (text.size() > kMaxArgumentsBytes)
        return std::string("larger than ") + std::to_string(kMaxArgumentsBytes) + " bytes";
    try {
        // The Reader is a temporary, so its scratch buffer is wiped before this function returns,
        // on success and on failure. The value may be of any JSON type; dispatch checks that it is
        // an object.
        return Reader(text).document();
    } catch (const Failure& failure) {
        return failure.reason;
    }
}

// Does not validate the UTF-8: bytes from 0x20 up, other than the quote and the backslash, pass
// through unchanged.
std::string jsonStringLiteral(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() * 6 + 2);
    out.push_back('"');
    constexpr char kHex[] = "0123456789abcdef";
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
    return out;
}

}
