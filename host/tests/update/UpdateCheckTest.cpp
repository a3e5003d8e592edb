/*
 * Runs the update check and the installer download against a scripted local server and compares
 * the results with exact texts. The helpers build settings and manifests, and describe() turns an
 * outcome into one line, so that a table can state offers, refusals and "none" alike. Download
 * cases go through download(), which gathers the events, the failure and the bytes that reached
 * the file. Placeholders and address rules are checked without a server. Requests add up over a
 * server's life, so cases that share one compare differences.
 */
#include "LocalHttpServer.h"
#include "UpdateFixtures.h"

#include "update/AllowedAddress.h"
#include "update/Installer.h"
#include "update/UpdateCheck.h"
#include "update/UpdateDownload.h"

#include <gtest/gtest.h>

using namespace tovik::update;
using namespace std::chrono_literals;
using tovik::testing::LocalHttpServer;
using tovik::testing::ScratchFolder;
using nlohmann::json;

namespace {

// A Windows NSIS build at 0.1.0, as the platform-key cases are written for it.
UpdateSettings settingsFor(std::vector<std::string> endpoints, std::string kind = "nsis", std::string target = "windows")
{
    UpdateSettings settings;
    settings.endpoints = std::move(endpoints);
    settings.currentVersion = "0.1.0";
    // Target, architecture and kind make up the platform keys: these defaults look for
    // windows-x86_64-nsis first and then windows-x86_64.
    settings.target = std::move(target);
    settings.arch = "x86_64";
    settings.installerKind = std::move(kind);
    return settings;
}

LocalHttpServer::Response manifest(json document)
{
    return {200, document.dump(), {{"Content-Type", "application/json"}}};
}

json platformsManifest(const char* version, json platforms)
{
    return {{"version", version}, {"notes", "Исправления"}, {"pub_date", "2026-12-16T10:00:00Z"}, {"platforms", platforms}};
}

// A check offers an update without verifying its signature, but the field has to be there: a
// manifest without it is refused below.
json installer(const std::string& url)
{
    return {{"url", url}, {"signature", "c2lnbmF0dXJl"}};
}

// "offered <version> from <url>", "none", or "failed: <reason>".
std::string describe(const CheckOutcome& outcome)
{
    // Three outcomes in two layers: the text alternative is a failure, and otherwise an empty
    // optional means that there is nothing to offer.
    if (const auto* failure = std::get_if<std::string>(&outcome))
        return "failed: " + *failure;
    const auto& update = std::get<std::optional<PendingUpdate>>(outcome);
    return update ? "offered " + update->version.toString() + " from " + update->installer.url : "none";
}

}

TEST(UpdateCheck, DecidesByVersionAndPlatformAsTheManifestSays)
{
    LocalHttpServer server;
    struct Case {
        const char* name;
        json document;
        std::string expected;
    };
    const json windows{{"windows-x86_64-nsis", installer("nsis")}};
    // The running version is 0.1.0. As in SemVer, 0.1.0-beta ranks below it and is not offered;
    // 0.1.0+1 does count as newer here, although SemVer itself gives build metadata no rank. The
    // last case has no platforms at all, and its address serves any of them.
    const Case cases[] = {
        {"leading v removed", platformsManifest("v0.2.0", windows), "offered 0.2.0 from nsis"},
        {"same version", platformsManifest("0.1.0", windows), "none"},
        {"pre-release of the same version", platformsManifest("0.1.0-beta", windows), "none"},
        {"build metadata ranks above", platformsManifest("0.1.0+1", windows), "offered 0.1.0+1 from nsis"},
        {"older", platformsManifest("0.0.9", windows), "none"},
        {"only the key without a kind", platformsManifest("0.2.0", {{"windows-x86_64", installer("plain")}}), "offered 0.2.0 from plain"},
        {"installer for every platform", {{"version", "0.2.0"}, {"url", "every"}, {"signature", "s"}}, "offered 0.2.0 from every"},
    };
    for (const auto& c : cases) {
        // Replaces the answer of the pass before, so one server and one path serve the whole
        // table.
        server.answer("/latest.json", manifest(c.document));
        EXPECT_EQ(describe(checkForUpdate(settingsFor({server.url("/latest.json")}), {})), c.expected) << c.name;
    }

    // Another system only: a failure that lists the keys tried, newer or not.
    for (const char* version : {"0.2.0", "0.0.1"}) {
        // 0.0.1 is older than the running version, so a check that compared versions first would
        // answer "none" here instead of the failure.
        server.answer("/latest.json", manifest(platformsManifest(version, {{"darwin-aarch64", installer("mac")}})));
        EXPECT_EQ(describe(checkForUpdate(settingsFor({server.url("/latest.json")}), {})),
            "failed: the manifest has no installer for this platform (tried windows-x86_64-nsis, windows-x86_64)")
            << version;
    }
    // The address for every platform needs its signature beside it; the failure names the missing
    // field.
    server.answer("/latest.json", manifest({{"version", "0.2.0"}, {"url", "every"}}));
    EXPECT_EQ(describe(checkForUpdate(settingsFor({server.url("/latest.json")}), {})),
        "failed: could not read the update manifest: the manifest: missing field `signature`");

    // A Linux package build asks for its own key first.
    server.answer("/latest.json", manifest(platformsManifest("0.2.0", {{"linux-x86_64", installer("any")}, {"linux-x86_64-deb", installer("deb")}})));
    // Both keys match this build, and the one with the package kind wins whatever their order in
    // the manifest.
    EXPECT_EQ(describe(checkForUpdate(settingsFor({server.url("/latest.json")}, "deb", "linux"), {})), "offered 0.2.0 from deb");
    // Downgrades only when asked for.
    server.answer("/latest.json", manifest(platformsManifest("0.0.9", windows)));
    // The same 0.0.9 answers "none" in the table above, where the options are left at their
    // defaults.
    CheckOptions downgrade;
    downgrade.allowDowngrades = true;
    EXPECT_EQ(describe(checkForUpdate(settingsFor({server.url("/latest.json")}), downgrade)), "offered 0.0.9 from nsis");
}

TEST(UpdateCheck, FollowsTheStatusRulesAcrossEndpoints)
{
    LocalHttpServer server;
    const json offer = platformsManifest("0.2.0", {{"windows-x86_64", installer("second")}});
    server.answer("/offer", manifest(offer));
    server.answer("/none", {204, ""});
    server.answer("/broken", {500, "oops"});
    server.answer("/text", {200, "<html>not json</html>"});
    // Proper JSON whose version cannot be read, so the request succeeds and only reading the
    // manifest fails.
    server.answer("/invalid", manifest({{"version", "soon"}}));
    // Valid JSON nested far deeper than a manifest, within the size a manifest may have.
    server.answer("/deep", {200, R"({"version":"0.2.0","url":"u","signature":"s","x":)" + std::string(30'000, '[') +
        std::string(30'000, ']') + "}"});
    // A manifest padded past the 64 KiB a manifest may take: refused as it comes, announced or not.
    json padded = offer;
    // 70,000 bytes of notes alone exceed the 65,536 allowed, while the rest stays the valid offer;
    // nothing but the size can be the reason for the refusal.
    padded["notes"] = std::string(70'000, 'n');
    server.answer("/huge", manifest(padded));
    // Sent without Content-Length, so the excess shows only by counting the bytes as they arrive.
    server.answer("/huge-unannounced", {200, padded.dump(), {}, false});
    // The wording is the same whether the length was announced or counted.
    const auto tooLong = [&](const char* path) {
        return "failed: request to " + server.url(path) + " failed: the answer is longer than the 65536 bytes allowed";
    };
    // Nothing is expected to listen on port 1, so connecting fails and the scripted server sees no
    // request.
    const std::string unreachable = "http://127.0.0.1:1/latest.json";

    struct Case {
        const char* name;
        std::vector<std::string> endpoints;
        std::string expected;
        // How many requests reach the scripted server, which shows whether the check went on to
        // the next endpoint.
        std::size_t requests;
    };
    // An answer of 204, text that is not JSON and JSON nested too deep end the check at once, even
    // with a good endpoint behind them. A status of 404 or 500, an invalid or oversized manifest
    // and a failed connection pass on to the next endpoint. If none is left, the reason already
    // found is reported: in "invalid manifest alone" the 500 that follows does not replace the
    // message about "soon". "/missing" is never scripted, so the server answers it with 404.
    const Case cases[] = {
        {"204 ends the check", {server.url("/none"), server.url("/offer")}, "none", 1},
        {"500 alone", {server.url("/broken")}, "failed: no valid update manifest could be fetched", 1},
        {"500 then an offer", {server.url("/broken"), server.url("/offer")}, "offered 0.2.0 from second", 2},
        {"404 then an offer", {server.url("/missing"), server.url("/offer")}, "offered 0.2.0 from second", 2},
        {"not JSON ends the check", {server.url("/text"), server.url("/offer")}, "failed: the update endpoint " + server.url("/text") + " did not answer JSON", 1},
        {"nesting past the limit ends the check", {server.url("/deep"), server.url("/offer")},
            "failed: the update endpoint " + server.url("/deep") + " answered JSON nested deeper than 64 levels", 1},
        {"invalid manifest then an offer", {server.url("/invalid"), server.url("/offer")}, "offered 0.2.0 from second", 2},
        {"oversized manifest alone", {server.url("/huge")}, tooLong("/huge"), 1},
        {"oversized manifest without a length", {server.url("/huge-unannounced")}, tooLong("/huge-unannounced"), 1},
        {"oversized manifest then an offer", {server.url("/huge"), server.url("/offer")}, "offered 0.2.0 from second", 2},
        {"invalid manifest alone", {server.url("/invalid"), server.url("/broken")}, "failed: could not read the update manifest: \"soon\" is not a semantic version", 2},
        {"transport failure then an offer", {unreachable, server.url("/offer")}, "offered 0.2.0 from second", 1},
        {"no endpoints", {}, "failed: no update endpoints configured", 0},
        {"plain http away from loopback", {"http://updates.example.test/latest.json"}, "failed: the update endpoint http://updates.example.test/latest.json is not https", 0},
    };
    // The server's list only grows, so each case counts from the total before it. After the first
    // three cases the total is 4, and the third's own share is 4 - 2 = 2.
    std::size_t seen = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(describe(checkForUpdate(settingsFor(c.endpoints), {})), c.expected) << c.name;
        const auto requests = server.requests().size();
        EXPECT_EQ(requests - seen, c.requests) << c.name;
        seen = requests;
    }
    const auto transportOnly = describe(checkForUpdate(settingsFor({unreachable}), {}));
    // Only the start is compared, as the rest of the message comes from the failed connection.
    // rfind with position 0 finds the text only at the very beginning.
    EXPECT_EQ(transportOnly.rfind("failed: request to " + unreachable + " failed", 0), 0u) << transportOnly;
}

TEST(UpdateCheck, EndsASilentOrDrippingEndpointWithinItsLimits)
{
    LocalHttpServer::Response drip = manifest(platformsManifest("0.2.0", {{"windows-x86_64", installer("x")}}));
    // The manifest is well over 100 bytes long, so at 20 ms each it needs more than 2 seconds. The
    // gaps stay far below an idle limit of 200 ms, so only a limit on the whole transfer can end
    // it.
    drip.dripEvery = 20ms;
    LocalHttpServer::Response silent;
    silent.silent = true;
    struct Case {
        const char* name;
        LocalHttpServer::Response response;
        // The limit asked for by the caller of the check, or empty when it asks for none.
        std::optional<std::chrono::milliseconds> pageTimeout;
        const char* reason;
    };
    const Case cases[] = {
        {"silent", silent, std::nullopt, "the server sent nothing for 200 ms"},
        {"dripping", drip, std::nullopt, "the transfer took longer than 400 ms"},
        // The page's own limit only shortens the deadline.
        {"dripping, a shorter limit asked", drip, 300ms, "the transfer took longer than 300 ms"},
        {"dripping, a longer limit asked", drip, 10min, "the transfer took longer than 400 ms"},
    };
    for (const auto& c : cases) {
        // A server for each case: a silent answer keeps the server's only thread until the server
        // ends, so the next case would get no answer from the same one.
        LocalHttpServer server;
        server.answer("/latest.json", c.response);
        auto settings = settingsFor({server.url("/latest.json")});
        // One limit at a time, the other far away.
        settings.limits.idle = c.response.silent ? 200ms : 10min;
        settings.limits.checkDeadline = c.response.silent ? 10min : 400ms;
        CheckOptions options;
        // The smaller of this and checkDeadline counts: 300 ms against 400 ms gives 300 ms, and 10
        // minutes against 400 ms leaves 400 ms.
        options.timeout = c.pageTimeout;
        EXPECT_EQ(describe(checkForUpdate(settings, options)), "failed: request to " + server.url("/latest.json") + " failed: " + c.reason) << c.name;
    }
}

TEST(UpdateCheck, SendsItsHeadersAndAnswersTheUpdateInfo)
{
    LocalHttpServer server;
    json document = platformsManifest("v0.2.0", {{"windows-x86_64", installer("x")}});
    // A field the check has no use for; it must not spoil the offer and has to come back in
    // rawJson.
    document["extra"] = {1, 2};
    server.answer("/latest.json", manifest(document));

    auto outcome = checkForUpdate(settingsFor({server.url("/latest.json")}), {});
    ASSERT_EQ(describe(outcome), "offered 0.2.0 from x");
    // A copy, so the lookups below may use operator[], which would insert an empty value for a
    // header that was not sent. The server stores the names in lower case.
    auto request = server.requests().back();
    EXPECT_EQ(request.headers["accept"], "application/json");
    // Only the product part is fixed here; what follows the slash is left open.
    EXPECT_EQ(request.headers["user-agent"].rfind("tovik-updater/", 0), 0u);

    const auto& update = std::get<std::optional<PendingUpdate>>(outcome);
    ASSERT_TRUE(update);
    // The 7 passed in comes back as "rid". The version is given without its leading v, while
    // rawJson keeps the document as it was served, "v0.2.0" included.
    EXPECT_EQ(updateInfo(7, *update), (json{{"rid", 7}, {"currentVersion", "0.1.0"}, {"version", "0.2.0"},
        {"date", "2026-12-16T10:00:00Z"}, {"body", "Исправления"}, {"rawJson", document}}));

    auto options = readCheckOptions(
        {{"headers", json::array({json::array({"Accept", "application/vnd.tovik+json"}), json::array({"x-channel", "beta"})})}}, "check_for_update");
    // The outcome is of no interest here, only the request it causes. std::get throws if the
    // options were refused, which fails the test at this point.
    checkForUpdate(settingsFor({server.url("/latest.json")}), std::get<CheckOptions>(options));
    // The caller's Accept is what the server records now, in place of the default
    // application/json, and a header of the caller's own is sent along with it.
    request = server.requests().back();
    EXPECT_EQ(request.headers["accept"], "application/vnd.tovik+json");
    EXPECT_EQ(request.headers["x-channel"], "beta");

    // Headers of the wrong shape are refused as a whole, with the argument and the command named
    // in the text.
    EXPECT_EQ(std::get<std::string>(readCheckOptions({{"headers", "x"}}, "check_for_update")),
        "invalid args `headers` for command `check_for_update`: expected a list of [name, value] pairs");
}

TEST(UpdateCheck, FillsPlaceholdersEncodedFormsFirst)
{
    auto settings = settingsFor({}, "deb", "linux");
    // {{target}} stands here twice, in the path and in the query, and both places are filled.
    EXPECT_EQ(substitutePlaceholders("https://u.test/{{target}}/{{arch}}/{{current_version}}?k={{bundle_type}}&t={{target}}", settings),
        "https://u.test/linux/x86_64/0.1.0?k=deb&t=linux");
    // %7B%7B and %7D%7D are the percent-encoded {{ and }}, the form a placeholder has in an
    // address that was already encoded.
    EXPECT_EQ(substitutePlaceholders("https://u.test/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D-%7B%7Bbundle_type%7D%7D/%7B%7Bcurrent_version%7D%7D", settings),
        "https://u.test/linux-x86_64-deb/0.1.0");
    // A build without an installer kind puts nothing in the placeholder's place; the address is
    // still made, as "/.json".
    settings.installerKind.clear();
    EXPECT_EQ(substitutePlaceholders("https://u.test/{{bundle_type}}.json", settings), "https://u.test/.json");
}

TEST(UpdateCheck, AcceptsHttpsAnywhereAndHttpOnlyOnLoopback)
{
    // The scheme is matched without regard to case, and loopback means all of 127.x.x.x, the name
    // localhost and ::1, with or without a port.
    for (const char* allowed : {"https://updates.example.test/latest.json", "HTTPS://x.test/", "http://127.0.0.1:8787/updates/latest.json",
             "http://127.1.2.3/u", "http://localhost:9/u", "http://[::1]:9/u"})
        EXPECT_TRUE(isAllowedAddress(allowed)) << allowed;
    for (const char* refused : {"http://updates.example.test/latest.json", "http://127.0.0.1.evil.test/u", "http://localhost@evil.test/u",
             "http://128.0.0.1/u", "http://[::2]/u", "http://0.0.0.0/u", "ftp://127.0.0.1/u", "file:///tmp/latest.json", "https://", ""})
        EXPECT_FALSE(isAllowedAddress(refused)) << refused;
}

namespace {

struct Download {
    std::vector<json> events;
    // Empty when the download succeeded.
    std::optional<std::string> failure;
    std::string received;  // what reached the file
};

// Scripts "/installer", downloads it into a scratch folder and gathers what came of it. A given
// url replaces the address that is fetched, but not the one that is scripted.
Download download(LocalHttpServer& server, LocalHttpServer::Response response, UpdateLimits limits = {},
    std::optional<std::string> url = std::nullopt)
{
    server.answer("/installer", std::move(response));
    PendingUpdate update;
    update.installer.url = url.value_or(server.url("/installer"));
    update.limits = limits;
    ScratchFolder folder;
    const auto file = folder.path() / "installer";
    Download result;
    result.failure = downloadUpdate(update, {}, std::nullopt, file, [&](const json& event) { result.events.push_back(event); });
    // A download refused early may leave no file, and received then stays empty.
    if (std::filesystem::exists(file))
        result.received = tovik::testing::readText(file);
    return result;
}

// Adds up the chunk lengths, because how a body is split into chunks depends on the transfer and
// only the sum can be compared.
std::uint64_t progressTotal(const std::vector<json>& events)
{
    std::uint64_t total = 0;
    for (const auto& event : events) {
        if (event["event"] == "Progress")
            total += event["data"]["chunkLength"].get<std::uint64_t>();
    }
    return total;
}

}

TEST(UpdateDownload, ReportsStartedProgressAndFinishedInOrder)
{
    LocalHttpServer server;
    const std::string body(300'000, 'x');

    auto withLength = download(server, {200, body});
    EXPECT_EQ(server.requests().back().headers["accept"], "application/octet-stream");
    // Started, at least one Progress and Finished. The assertion stops the test here, before
    // front() and back() could be called on an empty list.
    ASSERT_GE(withLength.events.size(), 3u);
    EXPECT_EQ(withLength.events.front(), (json{{"event", "Started"}, {"data", {{"contentLength", 300000}}}}));
    EXPECT_EQ(withLength.events.back(), (json{{"event", "Finished"}}));
    // Looks at everything between the first and the last event; writing i + 1 < size avoids
    // subtracting from an unsigned size.
    for (std::size_t i = 1; i + 1 < withLength.events.size(); ++i)
        EXPECT_EQ(withLength.events[i]["event"], "Progress");
    EXPECT_EQ(progressTotal(withLength.events), body.size());
    EXPECT_EQ(withLength.failure, std::nullopt);
    EXPECT_EQ(withLength.received, body);

    auto withoutLength = download(server, {200, body, {}, false});
    // Without a Content-Length the total is unknown, and Started says so with null instead of a
    // number.
    EXPECT_EQ(withoutLength.events.front(), (json{{"event", "Started"}, {"data", {{"contentLength", nullptr}}}}));
    EXPECT_EQ(progressTotal(withoutLength.events), body.size());

    // An empty body brings no bytes, and so neither Started nor Progress, only Finished. Nothing
    // fails until the installation, which refuses the empty file.
    auto empty = download(server, {200, ""});
    EXPECT_EQ(empty.events, (std::vector<json>{{{"event", "Finished"}}}));
    ScratchFolder folder;
    tovik::testing::writeBytes(folder.path() / "empty", {});
    EXPECT_EQ(installUpdate(folder.path() / "empty", {}), "the download is not an installer format");

    // The body of an error answer is not taken for an installer: no event is sent, and the failure
    // carries the status.
    auto refused = download(server, {404, "gone"});
    EXPECT_TRUE(refused.events.empty());
    EXPECT_EQ(refused.failure, "the installer download answered status 404");
}

TEST(UpdateDownload, EndsAnInstallerPastItsLimitsAndRefusesPlainHttp)
{
    LocalHttpServer server;
    UpdateLimits small;
    small.installerBytes = 100'000;
    const std::string tooLong = "failed: the answer is longer than the 100000 bytes allowed";

    // The announced 300,000 bytes are already over the limit, so the download ends before anything
    // reaches the file.
    auto announced = download(server, {200, std::string(300'000, 'x')}, small);
    EXPECT_EQ(announced.failure, "request to " + server.url("/installer") + " " + tooLong);
    EXPECT_TRUE(announced.received.empty());
    auto unannounced = download(server, {200, std::string(300'000, 'x'), {}, false}, small);
    EXPECT_EQ(unannounced.failure, "request to " + server.url("/installer") + " " + tooLong);
    // Here the excess shows only on the way, so some bytes may have been written, but never more
    // than the limit.
    EXPECT_LE(unannounced.received.size(), small.installerBytes);
    // A listener must not take the cut-off file for a complete one.
    for (const auto& event : unannounced.events)
        EXPECT_NE(event["event"], "Finished");

    // 10,000 bytes at 20 ms each would take 200 seconds, far beyond the deadline of 300 ms set
    // below.
    LocalHttpServer::Response drip{200, std::string(10'000, 'd')};
    drip.dripEvery = 20ms;
    UpdateLimits quick;
    quick.downloadDeadline = 300ms;
    EXPECT_EQ(download(server, drip, quick).failure, "request to " + server.url("/installer") + " failed: the transfer took longer than 300 ms");

    // Taken before the call, so that the last check can show that the scripted server was not
    // asked for anything.
    const auto before = server.requests().size();
    const std::string plain = "http://updates.example.test/tovik_0.2.0_amd64.deb";
    EXPECT_EQ(download(server, {200, "x"}, {}, plain).failure,
        "request to " + plain + " failed: only https, or http to a loopback address, is fetched");
    EXPECT_EQ(server.requests().size(), before);
}
