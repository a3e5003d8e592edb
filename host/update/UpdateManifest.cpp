/*
 * Turns an endpoint's answer into a manifest and picks the installer that fits this platform. The
 * text is first parsed under a nesting limit, then its fields are read and checked, and the
 * resulting manifest is searched with an ordered list of platform keys. Failures travel as text in
 * the result variants, and the first one found ends the reading.
 */
#include "update/UpdateManifest.h"

#include <cctype>

namespace tovik::update {

namespace {

using json = nlohmann::json;

// An absent or null member gives nothing and leaves `error` alone; a member of another type gives
// nothing and sets it. Callers must therefore look at `error` before they treat an empty result as
// missing. Success never clears it, so several reads can share one string and one test.
std::optional<std::string> optionalText(const json& object, const char* key, std::string& error)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string()) {
        error = std::string("\"") + key + "\" is not a string";
        return std::nullopt;
    }
    return it->get<std::string>();
}

// `where` opens each message, so an entry with the number 5 as its url is refused as: platform
// "x": "url" is not a string. Wrong types are reported ahead of missing fields.
std::variant<ManifestPlatformEntry, std::string> readEntry(const json& value, const std::string& where)
{
    if (!value.is_object())
        return where + " is not an object";
    std::string error;
    auto url = optionalText(value, "url", error);
    auto signature = optionalText(value, "signature", error);
    if (!error.empty())
        return where + ": " + error;
    if (!url)
        return where + ": missing field `url`";
    if (!signature)
        return where + ": missing field `signature`";
    return ManifestPlatformEntry{std::move(*url), std::move(*signature)};
}

// Text that is too short gives false instead of a read past its end, so callers can use this as
// their bounds check.
bool digits(std::string_view text, std::size_t from, std::size_t count)
{
    if (from + count > text.size())
        return false;
    for (std::size_t i = from; i < from + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// The range must already have passed digits(); nothing is checked here.
int valueAt(std::string_view text, std::size_t from, std::size_t count)
{
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// `month` must be 1 to 12, since it indexes the table. By the leap rule, February has 29 days in
// 2000 but 28 in 1900.
int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

}

// The fields up to the seconds sit at fixed positions: the date at 0 to 9, the separator at 10,
// the time at 11 to 18. What follows from 19 on varies in length. The shortest form, ending in
// "Z", has 20 characters, and that size is tested before the single characters are indexed.
bool isRfc3339DateTime(std::string_view t)
{
    // full-date "T" partial-time time-offset
    if (!digits(t, 0, 4) || t.size() < 20 || t[4] != '-' || !digits(t, 5, 2) || t[7] != '-' || !digits(t, 8, 2))
        return false;
    if (t[10] != 'T' && t[10] != 't' && t[10] != ' ')
        return false;
    if (!digits(t, 11, 2) || t[13] != ':' || !digits(t, 14, 2) || t[16] != ':' || !digits(t, 17, 2))
        return false;
    const int year = valueAt(t, 0, 4), month = valueAt(t, 5, 2), day = valueAt(t, 8, 2);
    // The month is tested first because daysInMonth() relies on it; the order of these conditions
    // matters.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return false;
    // A second of 60 is let through for leap seconds.
    if (valueAt(t, 11, 2) > 23 || valueAt(t, 14, 2) > 59 || valueAt(t, 17, 2) > 60)
        return false;
    std::size_t i = 19;
    if (i < t.size() && t[i] == '.') {
        const std::size_t start = ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
            ++i;
        // A point needs at least one digit after it, so "12:00:00.Z" is refused.
        if (i == start)
            return false;
    }
    if (i < t.size() && (t[i] == 'Z' || t[i] == 'z'))
        return i + 1 == t.size();
    // An offset such as "+03:00" is exactly six characters and must end the text. The length is
    // compared first, which keeps the indexes after it in range.
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        return i + 6 == t.size() && digits(t, i + 1, 2) && t[i + 3] == ':' && digits(t, i + 4, 2) &&
            valueAt(t, i + 1, 2) <= 23 && valueAt(t, i + 4, 2) <= 59;
    return false;
}

std::variant<json, std::string> parseManifestText(std::string_view body)
{
    // The library's parser keeps its own stack of open levels, so it reads any nesting safely;
    // levels past the limit are dropped as they are read and the answer is refused afterwards.
    bool tooDeep = false;
    // The outermost value starts at depth 0, so 64 levels pass and the 65th sets the flag. The
    // final `false` makes a syntax error come back as a discarded value instead of an exception.
    json document = json::parse(
        body,
        [&tooDeep](int depth, json::parse_event_t event, json&) {
            if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) && depth >= kMaxManifestDepth)
                tooDeep = true;
            return !tooDeep;
        },
        false);
    // This means a syntax error only: when the callback drops the outermost value, the library
    // gives null instead. Text that is both too deep and malformed is reported as not being JSON.
    if (document.is_discarded())
        return std::string("did not answer JSON");
    if (tooDeep)
        return "answered JSON nested deeper than " + std::to_string(kMaxManifestDepth) + " levels";
    return document;
}

std::variant<UpdateManifest, std::string> readManifest(const json& document)
{
    if (!document.is_object())
        return std::string("the manifest is not a JSON object");
    std::string error;
    auto versionText = optionalText(document, "version", error);
    // "name" is consulted only when "version" is absent or null. A "version" of the wrong type is
    // an error and does not fall back.
    if (!versionText && error.empty())
        versionText = optionalText(document, "name", error);
    if (!error.empty())
        return error;
    if (!versionText)
        return std::string("missing field `version`");
    // A view into `versionText`, which must stay unchanged while it is used. The message below
    // quotes the text with its "v"s still on.
    std::string_view bare = *versionText;
    while (!bare.empty() && bare.front() == 'v')
        bare.remove_prefix(1);
    auto version = SemanticVersion::parse(bare);
    if (!version)
        return "\"" + *versionText + "\" is not a semantic version";

    UpdateManifest manifest;
    manifest.version = std::move(*version);
    manifest.notes = optionalText(document, "notes", error);
    manifest.pubDate = optionalText(document, "pub_date", error);
    if (!error.empty())
        return error;
    if (manifest.pubDate && !isRfc3339DateTime(*manifest.pubDate))
        return "\"pub_date\" " + *manifest.pubDate + " is not an RFC 3339 date-time";

    const auto platforms = document.find("platforms");
    // A null "platforms" counts as absent and selects the single-installer form. Otherwise each
    // entry must be readable: a bad one refuses the whole manifest, even if it is for another
    // platform.
    if (platforms != document.end() && !platforms->is_null()) {
        if (!platforms->is_object())
            return std::string("\"platforms\" is not an object");
        std::map<std::string, ManifestPlatformEntry> entries;
        for (const auto& [key, value] : platforms->items()) {
            auto entry = readEntry(value, "platform \"" + key + "\"");
            if (auto* failure = std::get_if<std::string>(&entry))
                return *failure;
            entries.emplace(key, std::get<ManifestPlatformEntry>(std::move(entry)));
        }
        manifest.platforms = std::move(entries);
    } else {
        auto entry = readEntry(document, "the manifest");
        if (auto* failure = std::get_if<std::string>(&entry))
            return *failure;
        // Exactly one of `platforms` and `everyPlatform` is set on success, and choosePlatform()
        // depends on that.
        manifest.everyPlatform = std::get<ManifestPlatformEntry>(std::move(entry));
    }
    return manifest;
}

std::vector<std::string> platformKeys(const std::string& target, const std::string& arch, const std::string& installerKind,
    const std::optional<std::string>& overrideTarget)
{
    if (overrideTarget)
        return {*overrideTarget};
    std::vector<std::string> keys;
    // The more specific key goes first because the first match wins: "windows-x86_64-nsis" is
    // tried before "windows-x86_64".
    if (!installerKind.empty())
        keys.push_back(target + "-" + arch + "-" + installerKind);
    keys.push_back(target + "-" + arch);
    return keys;
}

std::variant<ManifestPlatformEntry, std::string> choosePlatform(const UpdateManifest& manifest, const std::vector<std::string>& keys)
{
    for (const auto& key : keys) {
        // With a single installer the keys' text does not matter, but there must be at least one;
        // an empty list ends in the failure below.
        if (!manifest.platforms)
            return *manifest.everyPlatform;
        if (const auto it = manifest.platforms->find(key); it != manifest.platforms->end())
            return it->second;
    }
    std::string tried;
    for (const auto& key : keys)
        tried += (tried.empty() ? "" : ", ") + key;
    return "the manifest has no installer for this platform (tried " + tried + ")";
}

}
