/*
 * Pins down the text side of HTTP: finding where a request head ends, parsing it, matching its
 * host, and building the answers. The tests work on strings alone, with no socket. Framing decides
 * whether the bytes hold a whole head within a limit, parsing then yields an optional that is
 * empty for a refused head, and the host and entity tag taken from it feed the later checks.
 */
#include "assets/HttpExchange.h"

#include <gtest/gtest.h>

using namespace tovik::assets;

TEST(HttpExchange, ParsesTheRequestHead)
{
    const auto head = parseRequestHead("GET /assets/tovik.js?x=1 HTTP/1.1\r\nHost: tovik.localhost\r\nAccept: */*\r\n\r\n");
    // ASSERT stops the test here, because the lines below dereference the optional.
    ASSERT_TRUE(head);
    EXPECT_EQ(head->method, "GET");
    EXPECT_EQ(head->target, "/assets/tovik.js?x=1");
    EXPECT_EQ(head->host, "tovik.localhost");
    EXPECT_TRUE(head->keepAlive);
    // HTTP/1.0 closes by default and HTTP/1.1 stays open unless Connection: close is sent.
    EXPECT_FALSE(parseRequestHead("GET /x HTTP/1.0\r\nHost: a\r\n\r\n")->keepAlive);
    EXPECT_FALSE(parseRequestHead("GET /x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n")->keepAlive);
}

// Each head carries a fault that must make the whole parse fail rather than yield a partly filled
// result. Repeated Host or Content-Length lines are refused even when the values agree, so no
// choice between them is ever needed.
TEST(HttpExchange, RefusesMalformedAndAmbiguousHeads)
{
    EXPECT_FALSE(parseRequestHead("GET /x HTTP/1.1\r\n\r\n"));                                 // no Host
    EXPECT_FALSE(parseRequestHead("GET /x HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n"));          // two Hosts
    EXPECT_FALSE(parseRequestHead("GET http://evil/x HTTP/1.1\r\nHost: a\r\n\r\n"));           // not origin-form
    EXPECT_FALSE(parseRequestHead("garbage\r\n\r\n"));
    EXPECT_FALSE(parseRequestHead("GET /x SPDY/3\r\nHost: a\r\n\r\n"));
    EXPECT_FALSE(parseRequestHead("GET /a b c HTTP/1.9garbage\r\nHost: a\r\n\r\n"));
    EXPECT_FALSE(parseRequestHead("GET /x HTTP/1.1x\r\nHost: a\r\n\r\n"));
    EXPECT_FALSE(parseRequestHead("GET /x\x7f HTTP/1.1\r\nHost: a\r\n\r\n"));
    EXPECT_FALSE(parseRequestHead("GET /x HTTP/1.1\r\nHost : a\r\n\r\n"));
    EXPECT_FALSE(parseRequestHead("GET /x HTTP/1.1\r\nHost: a\r\nX: a\rb\r\n\r\n"));
    EXPECT_FALSE(parseRequestHead("GET /x HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\n"));
    EXPECT_FALSE(parseRequestHead("GET /x HTTP/1.1\r\nHost: a\r\nContent-Length: -1\r\n\r\n"));
    EXPECT_FALSE(parseRequestHead("GET /x HTTP/1.1\r\nHost: a\r\n"));  // no blank line
}

TEST(HttpExchange, BodiesAreRecognisedSoTheyAreNeverReadAsRequests)
{
    // The length is read as a number, so 000 is zero and means no body; a test for the header's
    // mere presence would get this wrong.
    EXPECT_FALSE(parseRequestHead("GET /x HTTP/1.1\r\nHost: a\r\nContent-Length: 000\r\n\r\n")->hasBody);
    EXPECT_TRUE(parseRequestHead("GET /x HTTP/1.1\r\nHost: a\r\nContent-Length: 12\r\n\r\n")->hasBody);
    EXPECT_TRUE(parseRequestHead("GET /x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n")->hasBody);
}

TEST(HttpExchange, TheHeadLimitHoldsHoweverTheBytesArrive)
{
    const std::string head = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
    EXPECT_EQ(frameRequestHead(head + "GET /next", 64).status, HeadFraming::Complete);
    // The length covers the head with its blank line, 16 + 9 + 2 = 27 bytes here, so the 9 bytes
    // of the next request stay outside it.
    EXPECT_EQ(frameRequestHead(head + "GET /next", 64).length, head.size());
    EXPECT_EQ(frameRequestHead("GET / HTTP/1.1\r\n", 64).status, HeadFraming::Incomplete);
    // The whole head in one write, its end beyond the limit.
    EXPECT_EQ(frameRequestHead("GET / HTTP/1.1\r\nX: " + std::string(100, 'a') + "\r\n\r\n", 64).status, HeadFraming::TooLarge);
    // At 64 bytes with no end in sight the head can no longer fit, so waiting for more is
    // pointless. One byte fewer would still leave the question open only if the end could fit.
    EXPECT_EQ(frameRequestHead(std::string(64, 'a'), 64).status, HeadFraming::TooLarge);
    // The limit is inclusive: a head of exactly that size is complete.
    EXPECT_EQ(frameRequestHead(head, head.size()).status, HeadFraming::Complete);
}

TEST(HttpExchange, OnlyTheAppHostIsServed)
{
    EXPECT_TRUE(isAppHost("tovik.localhost", "tovik.localhost"));
    // Case is ignored and port 80 is accepted, being the default for http; 8080 below names
    // another origin.
    EXPECT_TRUE(isAppHost("Tovik.LocalHost:80", "tovik.localhost"));
    EXPECT_FALSE(isAppHost("127.0.0.1:41234", "tovik.localhost"));
    EXPECT_FALSE(isAppHost("evil.example", "tovik.localhost"));
    EXPECT_FALSE(isAppHost("tovik.localhost.evil.example", "tovik.localhost"));
    EXPECT_FALSE(isAppHost("tovik.localhost:8080", "tovik.localhost"));
}

TEST(HttpExchange, AnswerCarriesTypeLengthAndTheAppOriginWithoutAPolicy)
{
    const auto bytes = assetResponseBytes({200, "text/html", "<p>hi</p>"}, "http://tovik.localhost", true, true);
    EXPECT_TRUE(bytes.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_NE(bytes.find("Content-Type: text/html\r\n"), std::string::npos);
    // The body <p>hi</p> is 3 + 2 + 4 = 9 bytes.
    EXPECT_NE(bytes.find("Content-Length: 9\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("Access-Control-Allow-Origin: http://tovik.localhost\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find("Content-Security-Policy"), std::string::npos);
    EXPECT_NE(bytes.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos);
    EXPECT_NE(refusalBytes(400, "bad").find("X-Content-Type-Options: nosniff\r\n"), std::string::npos);
    EXPECT_TRUE(bytes.ends_with("\r\n\r\n<p>hi</p>"));
    // With false as the third argument the body is left out but Content-Length still gives its
    // size, as the answer to a HEAD request needs.
    const auto head = assetResponseBytes({200, "text/html", "<p>hi</p>"}, "http://tovik.localhost", false, true);
    EXPECT_TRUE(head.ends_with("\r\n\r\n"));
    EXPECT_NE(head.find("Content-Length: 9\r\n"), std::string::npos);
}

TEST(HttpExchange, TaggedAnswersAreKeptButRevalidatedAndOthersAreNeverKept)
{
    // The fourth field is the entity tag. With it the answer may be stored but must be checked
    // again before use (no-cache); without it nothing may be stored (no-store).
    const auto tagged = assetResponseBytes({200, "text/html", "x", "0123abcd"}, "http://tovik.localhost", true, true);
    EXPECT_NE(tagged.find("Cache-Control: no-cache\r\n"), std::string::npos);
    EXPECT_NE(tagged.find("ETag: \"0123abcd\"\r\n"), std::string::npos);
    const auto untagged = assetResponseBytes({404, "text/plain", "asset not found: x"}, "http://tovik.localhost", true, true);
    EXPECT_NE(untagged.find("Cache-Control: no-store\r\n"), std::string::npos);
    EXPECT_EQ(untagged.find("ETag"), std::string::npos);

    const auto current = notModifiedBytes("0123abcd", "http://tovik.localhost", true);
    EXPECT_TRUE(current.starts_with("HTTP/1.1 304 Not Modified\r\n"));
    EXPECT_NE(current.find("ETag: \"0123abcd\"\r\n"), std::string::npos);
    EXPECT_EQ(current.find("Content-Length"), std::string::npos);
    EXPECT_TRUE(current.ends_with("\r\n\r\n"));

    // The header may hold a list, a weak tag or a star. Quotes are part of the syntax, so the bare
    // or half-quoted value does not match, and 0123abcde shows that a shared prefix is not enough.
    const struct {
        const char* ifNoneMatch;
        const char* tag;
        bool current;
    } cases[] = {
        {"\"0123abcd\"", "0123abcd", true},
        {"W/\"0123abcd\"", "0123abcd", true},
        {"\"old\", \"0123abcd\"", "0123abcd", true},
        {"*", "0123abcd", true},
        {"\"0123abcd\"", "", false},  // an untagged answer is never current
        {"\"0123abcde\"", "0123abcd", false},
        {"0123abcd", "0123abcd", false},  // unquoted is not a tag
        {"\"0123abcd", "0123abcd", false},
        {"", "0123abcd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesEntityTag(c.ifNoneMatch, c.tag), c.current) << c.ifNoneMatch << " / " << c.tag;

    // Two header lines, spelled in different case, have to be combined: if the first one won, "b"
    // would not be found.
    const auto head = parseRequestHead("GET / HTTP/1.1\r\nHost: h\r\nIf-None-Match: \"a\"\r\nif-none-match: \"b\"\r\n\r\n");
    ASSERT_TRUE(head);
    EXPECT_TRUE(namesEntityTag(head->ifNoneMatch, "b"));
}
