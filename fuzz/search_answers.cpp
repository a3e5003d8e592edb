// Answers of the message search: the body is read as the search store reads it (UTF-8 decoding,
// then the results), and every snippet that comes out is cut into its runs, whatever its offsets.
#include "base/Utf8.h"
#include "search/SearchResult.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tovik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = decodeUtf8(std::string(reinterpret_cast<const char*>(data), size));
    std::optional<std::vector<SearchResult>> results = readSearchResults(text);
    if (!results)
        return 0;
    for (const SearchResult& result : *results) {
        std::string joined;
        for (const SnippetPiece& piece : snippetPieces(result.snippet))
            joined += piece.text;
        // The runs together are the text: nothing lost, nothing doubled.
        if (joined != result.snippet.text)
            __builtin_trap();
    }
    return 0;
}
