/*
 * Parses, prints and orders semantic versions. parse cuts off the build part, then the
 * pre-release, and reads what remains as three numbers; a fault in one part rejects the whole
 * text. compare goes through the same parts from the most significant down and stops at the first
 * difference. Since the build part takes part in the order, two versions that differ only there
 * are not equal.
 */
#include "update/SemanticVersion.h"

#include <algorithm>
#include <charconv>

namespace tovik::update {

namespace {

bool isDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads a decimal without sign or leading zeros; "0" is accepted, "01" is not, and a value above
// 18446744073709551615 is rejected instead of wrapping.
std::optional<std::uint64_t> number(std::string_view text)
{
    if (!isDigits(text) || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Splits at the dots and rejects empty parts, so "", "a..b" and "a." all fail. The flag is set for
// pre-releases, where "01" is refused; build metadata may contain it.
std::optional<std::vector<std::string>> identifiers(std::string_view text, bool numbersWithoutLeadingZeros)
{
    std::vector<std::string> parts;
    while (true) {
        const auto dot = text.find('.');
        const auto part = text.substr(0, dot);
        if (part.empty())
            return std::nullopt;
        for (const char c : part) {
            const bool allowed = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
            if (!allowed)
                return std::nullopt;
        }
        if (numbersWithoutLeadingZeros && isDigits(part) && part.size() > 1 && part[0] == '0')
            return std::nullopt;
        parts.emplace_back(part);
        if (dot == std::string_view::npos)
            return parts;
        text.remove_prefix(dot + 1);
    }
}

int compareIdentifier(const std::string& a, const std::string& b)
{
    const bool aNumeric = isDigits(a);
    const bool bNumeric = isDigits(b);
    if (aNumeric && bNumeric) {
        // Compared by value without converting, so any length works (build metadata may have leading zeros).
        const auto stripA = std::string_view(a).substr(std::min(a.find_first_not_of('0'), a.size()));
        const auto stripB = std::string_view(b).substr(std::min(b.find_first_not_of('0'), b.size()));
        // Without leading zeros the longer number is the larger one, and at equal length text
        // order equals numeric order: "10" ranks above "9" by length alone.
        if (stripA.size() != stripB.size())
            return stripA.size() < stripB.size() ? -1 : 1;
        if (const int c = stripA.compare(stripB))
            return c < 0 ? -1 : 1;
        // Equal values still differ when their zeros do: "7" ranks below "007", so only identical
        // texts compare as 0.
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    if (aNumeric != bNumeric)
        return aNumeric ? -1 : 1;
    const int c = a.compare(b);
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

int compareIdentifiers(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (const int c = compareIdentifier(a[i], b[i]))
            return c;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Uses only `<`, because subtracting unsigned numbers would wrap around.
template<class T>
int three(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty())
            text += '.';
        text += part;
    }
    return text;
}

}

std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text)
{
    SemanticVersion version;
    // The plus sign is looked for first because build metadata may contain a dash: in "1.2.3+a-b"
    // the dash belongs to the build, not to a pre-release.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        auto build = identifiers(text.substr(plus + 1), false);
        if (!build)
            return std::nullopt;
        version.build = std::move(*build);
        text = text.substr(0, plus);
    }
    // Only the first dash separates, so "1.2.3-a-b" has the single pre-release identifier "a-b".
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        auto pre = identifiers(text.substr(dash + 1), true);
        if (!pre)
            return std::nullopt;
        version.preRelease = std::move(*pre);
        text = text.substr(0, dash);
    }
    std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto dot = text.find('.');
        if ((i < 2) == (dot == std::string_view::npos))
            return std::nullopt;
        const auto value = number(text.substr(0, dot));
        if (!value)
            return std::nullopt;
        *fields[i] = *value;
        text = i < 2 ? text.substr(dot + 1) : std::string_view{};
    }
    return version;
}

// Text accepted by parse comes back unchanged, since leading zeros in the three numbers are
// refused and identifiers are kept as written.
std::string SemanticVersion::toString() const
{
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!preRelease.empty())
        text += "-" + joined(preRelease);
    if (!build.empty())
        text += "+" + joined(build);
    return text;
}

int compare(const SemanticVersion& a, const SemanticVersion& b)
{
    if (const int c = three(a.major, b.major))
        return c;
    if (const int c = three(a.minor, b.minor))
        return c;
    if (const int c = three(a.patch, b.patch))
        return c;
    // A release ranks above every pre-release of it.
    if (a.preRelease.empty() != b.preRelease.empty())
        return a.preRelease.empty() ? 1 : -1;
    if (const int c = compareIdentifiers(a.preRelease, b.preRelease))
        return c;
    return compareIdentifiers(a.build, b.build);
}

}
