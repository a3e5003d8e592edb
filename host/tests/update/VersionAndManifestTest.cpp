/*
 * Checks the decisions behind an update without any network: how versions are read and ordered,
 * how a manifest is parsed and its installer chosen, and whether a signed release may be
 * installed. The functions under test report failure as a value, either a string in a variant or
 * an optional refusal, so the tests compare message text instead of catching exceptions. Most work
 * through tables or small lambdas that build a document and reduce the result to a string. They
 * share no state and can run in any order.
 */
#include "update/SemanticVersion.h"
#include "update/SignedRelease.h"
#include "update/UpdateManifest.h"

#include <gtest/gtest.h>

using namespace tovik::update;
using nlohmann::json;

namespace {

// A text that does not parse records a failure and yields a default version, so the test goes on
// instead of reading an empty optional.
SemanticVersion version(const char* text)
{
    auto parsed = SemanticVersion::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(SemanticVersion{});
}

}

// Numeric identifiers compare as numbers, so beta.2 is below beta.11, and they rank below words,
// so alpha.1 is below alpha.beta. Build metadata counts as well, unlike in the precedence rules of
// Semantic Versioning: 0.1.0 is below 0.1.0+1, and +10 is below +build.
TEST(SemanticVersion, OrdersByNumbersThenPreReleaseThenBuild)
{
    // Each is strictly below the next.
    const char* ascending[] = {
        "0.1.0-alpha", "0.1.0-alpha.1", "0.1.0-alpha.beta", "0.1.0-beta", "0.1.0-beta.2", "0.1.0-beta.11", "0.1.0-rc.1",
        "0.1.0", "0.1.0+1", "0.1.0+2", "0.1.0+10", "0.1.0+build", "0.1.1", "0.2.0", "0.10.0", "1.0.0",
    };
    // Neighbours are compared in both directions, which catches a comparison that is not
    // antisymmetric. Stopping at i + 1 keeps the last pair inside the array.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_LT(compare(version(ascending[i]), version(ascending[i + 1])), 0) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_GT(compare(version(ascending[i + 1]), version(ascending[i])), 0) << ascending[i + 1] << " > " << ascending[i];
    }
    EXPECT_EQ(compare(version("1.2.3-rc.1+b.5"), version("1.2.3-rc.1+b.5")), 0);
}

TEST(SemanticVersion, ReadsOnlyWellFormedVersionsAndWritesTheNormalForm)
{
    // Leading zeros are refused in the core numbers and in numeric pre-release identifiers, and so
    // are empty identifiers. The v prefix is refused here too; removing it is left to the manifest
    // reader.
    for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.3-a..b", "v1.2.3", "1.2.x", " 1.2.3"})
        EXPECT_FALSE(SemanticVersion::parse(bad)) << bad;
    EXPECT_EQ(version("1.22.333-rc.1+exp.sha.5114f85").toString(), "1.22.333-rc.1+exp.sha.5114f85");
    // Build identifiers may have leading zeros, and these survive the round trip: 001 is not
    // shortened to 1.
    EXPECT_EQ(version("0.1.0+001").toString(), "0.1.0+001");
}

TEST(UpdateManifest, ReadsTheVersionUnderEitherNameWithoutLeadingVs)
{
    // Fills in a URL and a signature, so a failure can only concern the version, and turns either
    // result into one string.
    const auto read = [](json document) {
        document["url"] = "https://example.test/a";
        document["signature"] = "c2ln";
        auto manifest = readManifest(document);
        return std::holds_alternative<UpdateManifest>(manifest) ? std::get<UpdateManifest>(manifest).version.toString()
                                                                 : "failed: " + std::get<std::string>(manifest);
    };
    EXPECT_EQ(read({{"version", "v0.2.0"}}), "0.2.0");
    EXPECT_EQ(read({{"version", "vvv1.0.0-beta"}}), "1.0.0-beta");
    EXPECT_EQ(read({{"name", "0.3.0"}}), "0.3.0");
    // When both names are present, version wins over name.
    EXPECT_EQ(read({{"version", "0.4.0"}, {"name", "9.9.9"}}), "0.4.0");
    EXPECT_EQ(read(json::object()), "failed: missing field `version`");
    EXPECT_EQ(read({{"version", "latest"}}), "failed: \"latest\" is not a semantic version");
}

TEST(UpdateManifest, FailsOnAMissingInstallerFieldOrABadDate)
{
    struct Case {
        json document;
        std::string failureContains;  // empty: the manifest is valid
    };
    // Dates need a real calendar day and an offset: Z and +03:00 pass, while 30 February and a
    // time without an offset fail. One platform entry without a signature makes the whole manifest
    // invalid.
    const Case cases[] = {
        {{{"version", "0.2.0"}, {"url", "https://e.test/i"}, {"signature", "s"}}, ""},
        {{{"version", "0.2.0"}, {"url", "https://e.test/i"}}, "signature"},
        {{{"version", "0.2.0"}, {"signature", "s"}}, "url"},
        {{{"version", "0.2.0"}, {"platforms", {{"linux-x86_64", {{"url", "u"}}}}}}, "signature"},
        {{{"version", "0.2.0"}, {"platforms", {{"linux-x86_64", {{"url", "u"}, {"signature", "s"}}}}}}, ""},
        {{{"version", "0.2.0"}, {"platforms", "linux"}}, "platforms"},
        {{{"version", "0.2.0"}, {"url", "u"}, {"signature", "s"}, {"pub_date", "2026-12-16T10:00:00Z"}}, ""},
        {{{"version", "0.2.0"}, {"url", "u"}, {"signature", "s"}, {"pub_date", "2026-12-16T10:00:00.123+03:00"}}, ""},
        {{{"version", "0.2.0"}, {"url", "u"}, {"signature", "s"}, {"pub_date", "16.12.2026"}}, "pub_date"},
        {{{"version", "0.2.0"}, {"url", "u"}, {"signature", "s"}, {"pub_date", "2026-02-30T10:00:00Z"}}, "pub_date"},
        {{{"version", "0.2.0"}, {"url", "u"}, {"signature", "s"}, {"pub_date", "2026-12-16T10:00:00"}}, "pub_date"},
        {{{"version", "0.2.0"}, {"url", "u"}, {"signature", "s"}, {"notes", 5}}, "notes"},
        {json::array(), "object"},
    };
    for (const auto& c : cases) {
        const auto manifest = readManifest(c.document);
        if (c.failureContains.empty()) {
            // The streamed std::get is evaluated only when the expectation fails, which is when
            // the variant holds the string. On a valid manifest it would throw.
            EXPECT_TRUE(std::holds_alternative<UpdateManifest>(manifest)) << c.document.dump() << ": " << std::get<std::string>(manifest);
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(manifest)) << c.document.dump();
            EXPECT_NE(std::get<std::string>(manifest).find(c.failureContains), std::string::npos) << std::get<std::string>(manifest);
        }
    }
}

TEST(UpdateManifest, TriesThePlatformKeysInOrder)
{
    // The key with the installer kind comes before the general one. An empty kind leaves just the
    // general key, and a custom target replaces them all.
    EXPECT_EQ(platformKeys("windows", "x86_64", "nsis", std::nullopt), (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
    EXPECT_EQ(platformKeys("linux", "x86_64", "", std::nullopt), (std::vector<std::string>{"linux-x86_64"}));
    EXPECT_EQ(platformKeys("linux", "x86_64", "deb", std::string("custom")), (std::vector<std::string>{"custom"}));

    const auto manifestWith = [](json platforms) {
        // std::get throws if the manifest was refused, so a mistake in the test's own document
        // shows up here.
        return std::get<UpdateManifest>(readManifest({{"version", "0.2.0"}, {"platforms", platforms}}));
    };
    const auto entry = [](const char* url) { return json{{"url", url}, {"signature", "s"}}; };
    const std::vector<std::string> keys{"windows-x86_64-nsis", "windows-x86_64"};

    // The order of the keys decides, not that of the manifest: the nsis entry is chosen although
    // the plain one is listed first.
    auto both = choosePlatform(manifestWith({{"windows-x86_64", entry("plain")}, {"windows-x86_64-nsis", entry("nsis")}}), keys);
    EXPECT_EQ(std::get<ManifestPlatformEntry>(both).url, "nsis");
    auto fallback = choosePlatform(manifestWith({{"windows-x86_64", entry("plain")}}), keys);
    EXPECT_EQ(std::get<ManifestPlatformEntry>(fallback).url, "plain");
    // With no matching entry, the message lists the keys that were tried, in order.
    auto other = choosePlatform(manifestWith({{"darwin-aarch64", entry("mac")}}), keys);
    ASSERT_TRUE(std::holds_alternative<std::string>(other));
    EXPECT_NE(std::get<std::string>(other).find("windows-x86_64-nsis, windows-x86_64"), std::string::npos);

    // A manifest with a top-level URL and signature instead of platforms serves whichever keys are
    // asked for.
    auto everywhere = choosePlatform(std::get<UpdateManifest>(readManifest({{"version", "0.2.0"}, {"url", "all"}, {"signature", "s"}})), keys);
    EXPECT_EQ(std::get<ManifestPlatformEntry>(everywhere).url, "all");
}

TEST(UpdateManifest, ReadsTheAnswerAsJsonUpToItsNestingLimit)
{
    // The outer object counts as one level, so the arrays supply levels - 1. With levels = 3, x
    // holds [[]].
    const auto nested = [](int levels) {
        return R"({"version":"0.2.0","url":"u","signature":"s","x":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
    };
    const auto outcome = [](const std::string& body) {
        auto parsed = parseManifestText(body);
        return std::holds_alternative<json>(parsed) ? "read " + std::get<json>(parsed).at("version").get<std::string>()
                                                   : std::get<std::string>(parsed);
    };
    EXPECT_EQ(outcome(nested(kMaxManifestDepth)), "read 0.2.0");
    EXPECT_EQ(outcome(nested(kMaxManifestDepth + 1)), "answered JSON nested deeper than 64 levels");
    // Far beyond the limit the answer must still be the ordinary message, so the depth has to be
    // caught without recursing through all the levels.
    EXPECT_EQ(outcome(nested(1'000'000)), "answered JSON nested deeper than 64 levels");
    // Without its opening brace the text breaks right after the string "version", long before the
    // deep part, so the syntax error is what gets reported.
    EXPECT_EQ(outcome(nested(1'000'000).substr(1)), "did not answer JSON");
    EXPECT_EQ(outcome("<html>not json</html>"), "did not answer JSON");
    EXPECT_EQ(outcome(""), "did not answer JSON");
}

TEST(SignedRelease, InstallsOnlyTheSignedVersionAndOnlyForward)
{
    struct Case {
        const char* comment;
        const char* offered;
        bool allowDowngrades;
        const char* refusal;  // empty when it may be installed
    };
    // The signed version must equal the offered one, build metadata included, so 0.2.0+1 does not
    // match 0.2.0. It must also be above the running 0.1.0, so the same version is refused, unless
    // downgrades are allowed, as for 0.0.9. The comment has to start with the word tovik, a space
    // and a bare version; what follows a further space is ignored, and a v prefix is not accepted
    // here.
    const Case cases[] = {
        {"tovik 0.2.0 tovik_0.2.0_amd64.deb", "0.2.0", false, ""},
        {"tovik 0.2.0", "0.2.0", false, ""},
        {"tovik 0.2.0-rc.1+7 x", "0.2.0-rc.1+7", false, ""},
        // An old package offered again under a newer manifest.
        {"tovik 9.9.9 tovik_9.9.9_amd64.deb", "99.0.0", false, "the installer is signed as version 9.9.9, but the manifest offers 99.0.0"},
        {"tovik 0.2.0+1", "0.2.0", false, "the installer is signed as version 0.2.0+1, but the manifest offers 0.2.0"},
        {"tovik 0.1.0 x", "0.1.0", false, "the installer is signed as version 0.1.0, which is not newer than the running 0.1.0"},
        {"tovik 0.0.9 x", "0.0.9", false, "the installer is signed as version 0.0.9, which is not newer than the running 0.1.0"},
        {"tovik 0.0.9 x", "0.0.9", true, ""},
        {"timestamp:1765886400 file:tovik_0.2.0_amd64.deb", "0.2.0", false,
            "the signature's trusted comment names no version (\"tovik VERSION\"): \"timestamp:1765886400 file:tovik_0.2.0_amd64.deb\""},
        {"tovik v0.2.0", "0.2.0", false, "the signature's trusted comment names no version (\"tovik VERSION\"): \"tovik v0.2.0\""},
        {"tovik0.2.0", "0.2.0", false, "the signature's trusted comment names no version (\"tovik VERSION\"): \"tovik0.2.0\""},
        {"other 0.2.0", "0.2.0", false, "the signature's trusted comment names no version (\"tovik VERSION\"): \"other 0.2.0\""},
    };
    // An empty optional means the release may be installed, and value_or turns it into the empty
    // refusal used in the table.
    for (const auto& c : cases)
        EXPECT_EQ(refuseSignedRelease(c.comment, version(c.offered), version("0.1.0"), c.allowDowngrades).value_or(""), c.refusal) << c.comment;
}
