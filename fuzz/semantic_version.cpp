// Versions as a manifest names them: the input is up to three texts, one a line. A text that reads
// is exactly its own normal form, and the order over those that read is a consistent one: every
// version equals itself, swapping two turns the answer round, equal means the same text, and the
// order is transitive.
#include "update/SemanticVersion.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

using tovik::update::SemanticVersion;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<SemanticVersion> versions;
    for (int i = 0; i < 3 && !input.empty(); ++i) {
        const auto end = input.find('\n');
        const auto text = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
        auto version = SemanticVersion::parse(text);
        if (!version)
            continue;
        if (version->toString() != text)
            __builtin_trap();
        const auto again = SemanticVersion::parse(version->toString());
        if (!again || compare(*again, *version) != 0 || compare(*version, *version) != 0)
            __builtin_trap();
        versions.push_back(std::move(*version));
    }

    for (const auto& a : versions) {
        for (const auto& b : versions) {
            const int ab = compare(a, b);
            if (ab < -1 || ab > 1 || ab != -compare(b, a) || (ab == 0) != (a.toString() == b.toString()) || (a < b) != (ab < 0))
                __builtin_trap();
            for (const auto& c : versions) {
                if (ab <= 0 && compare(b, c) <= 0 && compare(a, c) > 0)
                    __builtin_trap();
            }
        }
    }
    return 0;
}
