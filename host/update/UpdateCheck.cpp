/*
 * Finds out whether an update is on offer by asking the configured endpoints one after another.
 * Each address gets its placeholders filled in and is fetched under the settings' limits, until
 * one delivers a manifest that can be read. From that manifest the entry for this platform is
 * chosen, and its version is compared with the running one. The resulting PendingUpdate also
 * carries the request options and limits along, and updateInfo turns it into the answer for the
 * page.
 */
#include "update/UpdateCheck.h"

#include "app/AppIdentity.h"
#include "update/AllowedAddress.h"

#include <algorithm>

namespace tovik::update {

namespace {

using json = nlohmann::json;

void replaceAll(std::string& text, std::string_view pattern, std::string_view value)
{
    // The search resumes behind the inserted value, so a value that itself contains the pattern is
    // not replaced again and the loop ends.
    for (auto at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + value.size()))
        text.replace(at, pattern.size(), value);
}

std::string userAgent()
{
    return "tovik-updater/" + std::string(app::kVersion);
}

json nullable(const std::optional<std::string>& value)
{
    return value ? json(*value) : json(nullptr);
}

}

std::string substitutePlaceholders(std::string url, const UpdateSettings& settings)
{
    const std::pair<std::string_view, const std::string*> encoded[] = {
        {"%7B%7Bcurrent_version%7D%7D", &settings.currentVersion},
        {"%7B%7Btarget%7D%7D", &settings.target},
        {"%7B%7Barch%7D%7D", &settings.arch},
        {"%7B%7Bbundle_type%7D%7D", &settings.installerKind},
        {"{{current_version}}", &settings.currentVersion},
        {"{{target}}", &settings.target},
        {"{{arch}}", &settings.arch},
        {"{{bundle_type}}", &settings.installerKind},
    };
    for (const auto& [pattern, value] : encoded)
        replaceAll(url, pattern, *value);
    return url;
}

std::variant<CheckOptions, std::string> readCheckOptions(const json& arguments, std::string_view command)
{
    const auto invalid = [command](std::string_view key, std::string_view expected) {
        return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: expected " + std::string(expected);
    };
    CheckOptions options;
    // A missing key and an explicit null both leave the default, here and for the options below. A
    // value of the wrong type is refused instead of being ignored.
    if (const auto headers = arguments.find("headers"); headers != arguments.end() && !headers->is_null()) {
        if (!headers->is_array())
            return invalid("headers", "a list of [name, value] pairs");
        for (const auto& pair : *headers) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                return invalid("headers", "a list of [name, value] pairs");
            options.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
    }
    if (const auto timeout = arguments.find("timeout"); timeout != arguments.end() && !timeout->is_null()) {
        // The JSON parser stores non-negative integers as unsigned, so 5000 passes while -1 and
        // 1.5 are refused.
        if (!timeout->is_number_unsigned())
            return invalid("timeout", "milliseconds");
        // A count too large for the signed milliseconds turns negative here; deadline() then
        // treats it like zero and keeps the limit.
        options.timeout = std::chrono::milliseconds(timeout->get<std::uint64_t>());
    }
    if (const auto proxy = arguments.find("proxy"); proxy != arguments.end() && !proxy->is_null()) {
        if (!proxy->is_string())
            return invalid("proxy", "a URL");
        options.proxy = proxy->get<std::string>();
    }
    if (const auto target = arguments.find("target"); target != arguments.end() && !target->is_null()) {
        if (!target->is_string())
            return invalid("target", "a platform key");
        options.target = target->get<std::string>();
    }
    if (const auto downgrades = arguments.find("allowDowngrades"); downgrades != arguments.end() && !downgrades->is_null()) {
        if (!downgrades->is_boolean())
            return invalid("allowDowngrades", "a boolean");
        options.allowDowngrades = downgrades->get<bool>();
    }
    return options;
}

CheckOutcome checkForUpdate(const UpdateSettings& settings, const CheckOptions& options)
{
    if (settings.endpoints.empty())
        return std::string("no update endpoints configured");
    // The whole list is checked before the first request goes out, so one refused address fails
    // the check even when an endpoint ahead of it would have answered.
    for (const auto& endpoint : settings.endpoints) {
        if (!isAllowedAddress(endpoint))
            return "the update endpoint " + endpoint + " is not https";
    }
    const auto current = SemanticVersion::parse(settings.currentVersion);
    if (!current)
        return "the program's own version " + settings.currentVersion + " is not a semantic version";

    // Holds the latest failure that let the loop go on; it is reported only when no endpoint
    // delivers a manifest.
    std::optional<std::string> lastError;
    std::optional<UpdateManifest> manifest;
    json raw;
    for (const auto& endpoint : settings.endpoints) {
        HttpRequest request;
        request.url = substitutePlaceholders(endpoint, settings);
        request.timeout = deadline(settings.limits.checkDeadline, options.timeout);
        request.proxy = options.proxy;
        request.idleTimeout = settings.limits.idle;
        request.maxBodyBytes = settings.limits.manifestBytes;
        if (!hasHeader(options.headers, "Accept"))
            request.headers.emplace_back("Accept", "application/json");
        request.headers.insert(request.headers.end(), options.headers.begin(), options.headers.end());
        request.headers.emplace_back("User-Agent", userAgent());

        // A fresh body for each endpoint: bytes from a transfer that broke off must not end up in
        // front of the next manifest.
        std::string body;
        const auto outcome = httpGet(request, [&body](const HttpHead&, std::span<const std::uint8_t> block) {
            body.append(reinterpret_cast<const char*>(block.data()), block.size());
            return true;
        });
        if (outcome.transportError) {
            lastError = *outcome.transportError;
            continue;
        }
        const long status = outcome.head.status;
        // 204 is a full answer, "no update", so the remaining endpoints are not asked.
        if (status == 204)
            return std::optional<PendingUpdate>{};
        // Other statuses move on without touching lastError. A transport failure at the first
        // endpoint and a 404 at the second report the transport failure; 404s alone give the
        // general text after the loop.
        if (status < 200 || status > 299)
            continue;
        auto parsed = parseManifestText(body);
        // A body that does not parse ends the check at once, whereas one that parses but cannot be
        // read as a manifest, below, moves on to the next endpoint.
        if (auto* failure = std::get_if<std::string>(&parsed))
            return "the update endpoint " + request.url + " " + *failure;
        raw = std::get<json>(std::move(parsed));
        auto read = readManifest(raw);
        if (auto* failure = std::get_if<std::string>(&read)) {
            lastError = "could not read the update manifest: " + *failure;
            continue;
        }
        manifest = std::get<UpdateManifest>(std::move(read));
        break;
    }
    if (!manifest)
        return lastError.value_or("no valid update manifest could be fetched");

    // The platform is chosen first: a manifest without this platform fails even when it is not newer.
    auto chosen = choosePlatform(*manifest, platformKeys(settings.target, settings.arch, settings.installerKind, options.target));
    if (auto* failure = std::get_if<std::string>(&chosen))
        return *failure;

    const int order = compare(manifest->version, *current);
    // Running 1.2.0 against a manifest with 1.1.0 gives a negative order, which is offered only
    // when downgrades are allowed. An equal version is not offered either way.
    const bool offered = options.allowDowngrades ? order != 0 : order > 0;
    if (!offered)
        return std::optional<PendingUpdate>{};
    // The values are matched to PendingUpdate's members by position, so a member added or moved
    // there needs the same change here. allowDowngrades is kept because the signed version is
    // tested against it again before installing.
    return std::optional<PendingUpdate>{PendingUpdate{settings.currentVersion, manifest->version,
        std::get<ManifestPlatformEntry>(std::move(chosen)), manifest->pubDate, manifest->notes,
        std::move(raw), options.headers, options.timeout, options.proxy, options.allowDowngrades, settings.limits}};
}

// With a limit of 30 s, an asked 5 s gives 5 s and an asked 60 s gives 30 s: the page can shorten
// a deadline but not lengthen it.
std::chrono::milliseconds deadline(std::chrono::milliseconds limit, std::optional<std::chrono::milliseconds> asked)
{
    // Zero from the page reads as "no limit" elsewhere; here it leaves the limit as it is.
    return asked && asked->count() > 0 ? std::min(limit, *asked) : limit;
}

json updateInfo(std::uint32_t rid, const PendingUpdate& update)
{
    // An absent date or body is sent as null, so the page finds the same keys in each answer.
    return json{{"rid", rid}, {"currentVersion", update.currentVersion}, {"version", update.version.toString()},
        {"date", nullable(update.date)}, {"body", nullable(update.notes)}, {"rawJson", update.rawJson}};
}

}
