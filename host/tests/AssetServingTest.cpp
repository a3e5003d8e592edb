/*
 * Checks how a request target becomes an answer from the asset table: the path is decoded and
 * cleaned, looked up directly or through fallbacks, and the entry is decompressed and given a
 * content type. The parameterised cases and the cache test share one fixture table; tests that
 * need a misleading extension, an absent document or a corrupt entry build small tables of their
 * own.
 */
#include "AssetFixture.h"
#include "assets/AssetCache.h"
#include "assets/AssetServing.h"

#include <gtest/gtest.h>

using namespace tovik;

namespace {

// Just the signature is genuine; the rest is filler, so an image/png answer must come from the
// leading bytes.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR rest of picture";

fixtures::AssetFixture& fixture()
{
    // Static, because the entries point into the fixture's storage and so must not outlive it.
    static fixtures::AssetFixture table({
        {"/index.html", "<!doctype html><title>Tovik</title>"},
        {"/assets/tovik.js", "console.log(1)"},
        {"/assets/tovik.wasm", std::string("\0asm\1\0\0\0", 8)},
        {"/assets/tovik.css", ":root{}"},
        {"/logo.png", kPng},
        {"/stickers/ura.png", kPng},
        {"/data.json", "{}"},
        {"/icon.svg", "<svg/>"},
        {"/favicon.ico", "ico"},
        {"/notes.txt", "plain"},
        {"/docs/index.html", "<p>docs</p>"},
        {"/about.html", "<p>about</p>"},
        {"/fake.png", "not a picture"},
        {"/привет.js", "unicode"},
    });
    return table;
}

// servedFrom is the table path expected to answer; it differs from the target where a query, an
// escape or a fallback is involved.
struct Case {
    const char* target;
    const char* servedFrom;
    const char* contentType;
};

// GoogleTest finds this overload through the argument's namespace and prints the target instead of
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << '"' << c.target << '"';
}

class AssetServingCases : public ::testing::TestWithParam<Case> {};

}

TEST_P(AssetServingCases, AnswersFromTheTable)
{
    const auto& c = GetParam();
    const auto table = fixture().table();
    const auto response = assets::serveAsset(table, c.target);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.contentType, c.contentType);
    // The lookup takes a cleaned path without the leading slash, while entries keep theirs.
    // Comparing the entry's path with servedFrom then proves that the lookup did not land on
    // another file.
    const auto* expected = assets::findAsset(table, assets::requestedAssetPath(c.servedFrom));
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(expected->path, c.servedFrom);
    EXPECT_EQ(response.body.size(), expected->originalSize);
}

// In "/assets/tovik.js#frag?not-a-query" the question mark belongs to the fragment, so it starts
// no query. "/fake.png" lacks the PNG signature and therefore gets the generic byte type in spite
// of its extension.
INSTANTIATE_TEST_SUITE_P(Lookup, AssetServingCases, ::testing::Values(
    Case{"/", "/index.html", "text/html"},
    Case{"", "/index.html", "text/html"},
    Case{"/index", "/index.html", "text/html"},
    Case{"/index.html", "/index.html", "text/html"},
    Case{"/assets/tovik.js?v=3#top", "/assets/tovik.js", "text/javascript"},
    Case{"/assets/tovik.js#frag?not-a-query", "/assets/tovik.js", "text/javascript"},
    Case{"/assets/tovik.wasm", "/assets/tovik.wasm", "application/wasm"},
    Case{"/assets/tovik.css", "/assets/tovik.css", "text/css"},
    Case{"/stickers/ura.png", "/stickers/ura.png", "image/png"},
    Case{"/data.json", "/data.json", "application/json"},
    Case{"/icon.svg", "/icon.svg", "image/svg+xml"},
    Case{"/favicon.ico", "/favicon.ico", "image/vnd.microsoft.icon"},
    Case{"/notes.txt", "/notes.txt", "application/octet-stream"},
    Case{"/about", "/about.html", "text/html"},
    Case{"/docs", "/docs/index.html", "text/html"},
    Case{"/docs/", "/docs/index.html", "text/html"},
    Case{"/fake.png", "/fake.png", "application/octet-stream"},
    Case{"/%D0%BF%D1%80%D0%B8%D0%B2%D0%B5%D1%82.js", "/привет.js", "text/javascript"},
    // No entry, directly or through the fallbacks: the document, as a document, never typed by
    // the extension that was asked for.
    Case{"/nowhere", "/index.html", "text/html"},
    Case{"/missing/script.js", "/index.html", "text/html"},
    Case{"/%FF%FE.png", "/index.html", "text/html"}));

TEST(AssetServing, PngIsRecognisedByItsBytesBeforeTheExtension)
{
    fixtures::AssetFixture table({{"/index.html", "x"}, {"/picture.js", kPng}});
    EXPECT_EQ(assets::serveAsset(table.table(), "/picture.js").contentType, "image/png");
}

TEST(AssetServing, RequestedPathIsDecodedAndCleaned)
{
    EXPECT_EQ(assets::requestedAssetPath("/"), "index.html");
    EXPECT_EQ(assets::requestedAssetPath("/a/b/?q=1"), "a/b");
    EXPECT_EQ(assets::requestedAssetPath("/a%20b"), "a b");
    // "zz" is not a pair of hex digits, so the percent sign stays as ordinary text and the path is
    // not rejected.
    EXPECT_EQ(assets::requestedAssetPath("/bad%zz"), "bad%zz");
    // Bytes that are not UTF-8 become replacement characters.
    EXPECT_EQ(assets::requestedAssetPath("/x%FFy"), "x\xEF\xBF\xBDy");
    // E2 82 begins a three-byte sequence that is cut short; the two bytes together give one
    // replacement character, not two.
    EXPECT_EQ(assets::requestedAssetPath("/%E2%82"), "\xEF\xBF\xBD");
}

TEST(AssetServing, WithoutTheDocumentAMissingPathIsAnErrorNamingIt)
{
    // With no index.html in the table the usual fallback has nothing to serve, which is what
    // brings out the 404.
    fixtures::AssetFixture table({{"/logo.png", kPng}});
    const auto response = assets::serveAsset(table.table(), "/nowhere");
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.contentType, "text/plain");
    EXPECT_NE(response.body.find("nowhere"), std::string::npos);
}

TEST(AssetServing, CorruptEntryIsAnErrorNotGarbage)
{
    static const unsigned char junk[] = {1, 2, 3, 4, 5};
    // The entry claims that five junk bytes unpack to ten, so the failure shows up at
    // decompression and not at lookup.
    const assets::EmbeddedAsset entries[] = {{"/index.html", junk, sizeof junk, 10}};
    EXPECT_EQ(assets::serveAsset(entries, "/").status, 500);
}

TEST(AssetServing, TheCacheDecompressesEachEntryOnceAndAnswersLikeTheTable)
{
    assets::AssetCache cache(fixture().table());
    const auto first = cache.serve("/assets/tovik.js?v=1");
    // Equal addresses show that both requests share one stored response, whatever their query or
    // fragment. Holding first keeps its address from being reused by a later response.
    EXPECT_EQ(cache.serve("/assets/tovik.js#x").get(), first.get());
    // A path that falls back shares the document's own response instead of holding a second copy.
    EXPECT_EQ(cache.serve("/nowhere").get(), cache.serve("/").get());
    for (const char* target : {"/", "/about", "/stickers/ura.png", "/notes.txt", "/%D0%BF%D1%80%D0%B8%D0%B2%D0%B5%D1%82.js"}) {
        const auto cached = cache.serve(target);
        const auto direct = assets::serveAsset(fixture().table(), target);
        EXPECT_EQ(cached->body, direct.body) << target;
        EXPECT_EQ(cached->contentType, direct.contentType) << target;
    }
}
