#pragma once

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
    bool escaped(std::string& out);
    bool hex4(unsigned& code);
    std::size_t utf8Sequence() const;

    const char* m_p;
    const char* m_end;
    bool m_checkUtf8;
};

}
