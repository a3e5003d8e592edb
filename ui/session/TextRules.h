#pragma once

#include <cstddef>
#include <string>

// Text rules of the forms, matching what the browser does with the same text, so that the native
// and the WebAssembly builds agree. All text is UTF-8.
namespace tovik {

// Length in UTF-16 code units, as a browser counts it (a character outside the BMP counts 2).
std::size_t utf16Length(const std::string& text);

// Removes leading and trailing white space and line breaks (what String.prototype.trim removes:
// tab, vertical tab, form feed, space, no-break space, byte-order mark, the other space
// separators, line feed, carriage return, line and paragraph separators).
std::string trimText(const std::string& text);

// Unicode default lower-case mapping, independent of any locale. Covers the alphabets with case
// a name is written in (Latin with its extensions, Greek, Cyrillic, Armenian, Georgian, the
// full-width Latin letters); other characters stay as they are.
std::string lowerText(const std::string& text);

}
