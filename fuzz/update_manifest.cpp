// The update endpoint's answer as a broken or hostile server may send it: the body is read as the
// check reads it, and a manifest that reads is then chosen from, ordered against the running
// version and answered to the page as the check does. A manifest that reads has exactly one form
// of installer list, a version that reads back from its normal form and a date that is RFC 3339.
#include "update/UpdateCheck.h"
#include "update/UpdateManifest.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tovik::update;
using nlohmann::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    (void)isRfc3339DateTime(body);

    auto parsed = parseManifestText(body);
    if (std::holds_alternative<std::string>(parsed))
        return 0;
    auto& raw = std::get<json>(parsed);
    const auto read = readManifest(raw);
    if (std::holds_alternative<std::string>(read))
        return 0;
    const auto& manifest = std::get<UpdateManifest>(read);

    if (manifest.platforms.has_value() == manifest.everyPlatform.has_value())
        __builtin_trap();
    const auto again = SemanticVersion::parse(manifest.version.toString());
    if (!again || compare(*again, manifest.version) != 0)
        __builtin_trap();
    if (manifest.pubDate && !isRfc3339DateTime(*manifest.pubDate))
        __builtin_trap();

    std::optional<ManifestPlatformEntry> installer;
    for (const auto& keys : {platformKeys("linux", "x86_64", "deb", std::nullopt), platformKeys("windows", "x86_64", "", std::nullopt),
             platformKeys("linux", "x86_64", "", std::string("custom")), std::vector<std::string>{}}) {
        auto chosen = choosePlatform(manifest, keys);
        if (auto* entry = std::get_if<ManifestPlatformEntry>(&chosen))
            installer = *entry;
        else if (manifest.everyPlatform && !keys.empty())
            __builtin_trap();  // one installer for every platform is always chosen
    }
    if (!installer)
        return 0;

    // What the page receives for an offered update, written as the bridge writes it.
    const auto current = SemanticVersion::parse("0.1.0");
    (void)compare(manifest.version, *current);
    const PendingUpdate update{"0.1.0", manifest.version, *installer, manifest.pubDate, manifest.notes, std::move(raw), {},
        std::nullopt, std::nullopt};
    const auto answer = updateInfo(7, update).dump();
    if (json::parse(answer, nullptr, false).is_discarded())
        __builtin_trap();
    return 0;
}
