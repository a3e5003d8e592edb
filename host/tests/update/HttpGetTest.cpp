/*
 * Checks the HTTP download against small servers on the loopback address: redirects, the
 * receiver's say, proxies, threads, permitted addresses and the limits on size and time. The tests
 * go through a helper that collects what the transfer hands over, except where only the refusal
 * matters. A transfer passes each block with the head of its answer to a callback and returns an
 * outcome once it is over. Failures come back as text in that outcome, starting with the address
 * first asked for, so the tests compare messages and also check what had been received by then.
 */
#include "LocalHttpServer.h"

#include "update/HttpGet.h"

#include <QNetworkProxyFactory>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace tovik::update;
using tovik::testing::LocalHttpServer;

namespace {

struct Fetched {
    HttpOutcome outcome;
    std::string body;
    std::vector<HttpHead> heads;  // the head handed over with each block
};

// Runs one transfer and keeps all it hands over; by default the receiver accepts every block. The
// callback may write to the local result by reference because httpGet returns only when the
// transfer has ended.
Fetched fetch(HttpRequest request, const std::function<bool(std::string_view)>& receive = [](std::string_view) { return true; })
{
    Fetched fetched;
    fetched.outcome = httpGet(request, [&](const HttpHead& head, std::span<const std::uint8_t> block) {
        EXPECT_FALSE(block.empty());
        const std::string_view text(reinterpret_cast<const char*>(block.data()), block.size());
        // Kept before the receiver is asked, so the block at which it stops the transfer is part
        // of the body too.
        fetched.body += text;
        fetched.heads.push_back(head);
        return receive(text);
    });
    return fetched;
}

bool startsWith(const std::optional<std::string>& text, const std::string& prefix)
{
    // Searching backwards from position 0 can match only at the start. With no error at all the
    // answer is false.
    return text && text->rfind(prefix, 0) == 0;
}

}

TEST(HttpGet, FollowsRedirectsToHttpsOrLoopbackHttpOnlyAndAtMostTen)
{
    LocalHttpServer server;
    const std::string final = "the final answer";
    server.answer("/final", {200, final});
    server.answer("/moved", {302, "moved elsewhere, a longer body", {{"Location", server.url("/final")}}});
    // A Location without a host is resolved against the address that sent it.
    server.answer("/relative", {301, "", {{"Location", "/final"}}});
    server.answer("/to-ftp", {302, "", {{"Location", "ftp://127.0.0.1/final"}}});
    server.answer("/to-file", {302, "", {{"Location", "file:///etc/hostname"}}});
    // Plain http is for loopback development only: away from it, a hop to http is refused before
    // it is made, as the hop down from an https endpoint is.
    server.answer("/to-plain-http", {302, "", {{"Location", "http://updates.example.test/final"}}});
    server.answer("/to-loopback-name", {302, "", {{"Location", "http://localhost:" + server.url("").substr(17) + "/final"}}});
    // /hop/n is n redirects away from /final.
    server.answer("/hop/1", {302, "", {{"Location", "/final"}}});
    // Each hop leads to the one below it: /hop/2 goes to /hop/1 and from there to /final. So
    // /hop/10 takes exactly the ten redirects allowed and /hop/11 one more.
    for (int n = 2; n <= 11; ++n)
        server.answer("/hop/" + std::to_string(n), {307, "", {{"Location", "/hop/" + std::to_string(n - 1)}}});

    struct Case {
        const char* path;
        bool followed;
        const char* reason;  // part of the transport error when not followed
    };
    const Case cases[] = {
        {"/moved", true, ""},
        {"/relative", true, ""},
        {"/hop/10", true, ""},
        {"/hop/11", false, "more than 10 redirects"},
        {"/to-ftp", false, "ftp://127.0.0.1/final"},
        {"/to-file", false, "file:///etc/hostname"},
        {"/to-plain-http", false, "the redirect to http://updates.example.test/final was refused: only https, or http to a loopback address, is followed"},
        {"/to-loopback-name", true, ""},
    };
    for (const auto& c : cases) {
        // The server lives through all the cases and its list of requests keeps growing, so each
        // case counts from here.
        const auto before = server.requests().size();
        const auto fetched = fetch({server.url(c.path), {}, std::nullopt, std::nullopt});
        if (c.followed) {
            EXPECT_EQ(fetched.outcome.transportError, std::nullopt) << c.path;
            // Only the final answer is handed over; the longer text sent along with the redirect
            // from /moved must not show up.
            EXPECT_EQ(fetched.body, final) << c.path;
            // Status and length are those of the final answer, from its first block on.
            ASSERT_FALSE(fetched.heads.empty()) << c.path;
            EXPECT_EQ(fetched.heads.front().status, 200) << c.path;
            EXPECT_EQ(fetched.heads.front().contentLength, final.size()) << c.path;
            EXPECT_EQ(fetched.outcome.head.status, 200) << c.path;
        } else {
            EXPECT_TRUE(startsWith(fetched.outcome.transportError, "request to " + server.url(c.path) + " failed: "))
                << c.path << ": " << fetched.outcome.transportError.value_or("no error");
            EXPECT_NE(fetched.outcome.transportError.value_or("").find(c.reason), std::string::npos) << c.path;
            EXPECT_EQ(fetched.body, "") << c.path;
        }
        // Shows where the chain ended. From /hop/11 the ten redirects lead to /hop/1, whose own
        // redirect is not followed. The other refused targets are never asked for, so the first
        // path is also the last. The std::string makes this a comparison of text and not of
        // pointers.
        EXPECT_EQ(server.requests().back().path, c.followed ? "/final" : c.path == std::string("/hop/11") ? "/hop/1" : c.path) << c.path;
        // The first request and ten redirects make eleven.
        EXPECT_LE(server.requests().size() - before, 11u) << c.path;
    }

    // Credentials meant for the first server are not handed to another one.
    LocalHttpServer other;
    // Both servers are on the loopback address and differ in their port, which is enough to make
    // this another server.
    other.answer("/final", {200, final});
    server.answer("/away", {302, "", {{"Location", other.url("/final")}}});
    const auto fetched = fetch({server.url("/away"), {{"Authorization", "Bearer secret"}, {"Cookie", "a=b"}, {"X-Channel", "beta"}},
        std::nullopt, std::nullopt});
    EXPECT_EQ(fetched.body, final);
    EXPECT_EQ(server.requests().back().headers["authorization"], "Bearer secret");
    auto seenAway = other.requests().back().headers;
    EXPECT_EQ(seenAway.count("authorization") + seenAway.count("cookie"), 0u);
    // Other headers do travel along, so only the credentials are held back.
    EXPECT_EQ(seenAway["x-channel"], "beta");
}

TEST(HttpGet, EndsAHeldTransferAsItsReceiverAndItsTimeLimitSay)
{
    const std::string body(64 * 1024, 'b');
    // The server sends this many bytes of the 65536 and then holds the rest until it is released.
    const std::size_t first = 1000;
    enum class Receiver { Stops, LetsTheRestCome, Waits };
    struct Case {
        const char* name;
        Receiver receiver;
        std::chrono::milliseconds timeout;
        const char* reason;  // the transport error's reason, or empty for none
    };
    const Case cases[] = {
        {"the receiver stops it", Receiver::Stops, std::chrono::minutes(5), "the transfer was stopped by its receiver"},
        // The first block arrives while the server still holds the rest back: the body is
        // handed over as it comes, not at the end.
        {"the receiver lets the rest come", Receiver::LetsTheRestCome, std::chrono::minutes(5), ""},
        {"the time limit ends it", Receiver::Waits, std::chrono::milliseconds(200), "the transfer took longer than 200 ms"},
    };
    for (const auto& c : cases) {
        LocalHttpServer server;
        LocalHttpServer::Response held{200, body};
        held.holdAfter = first;
        server.answer("/installer", held);
        std::size_t blocks = 0;
        const auto fetched = fetch({server.url("/installer"), {}, c.timeout, std::nullopt}, [&](std::string_view) {
            // The release depends on the first block having arrived. If the body were handed over
            // only at the end, the server would never be released and the five minutes would run
            // out.
            if (++blocks == 1 && c.receiver == Receiver::LetsTheRestCome)
                server.release();
            return c.receiver != Receiver::Stops;
        });
        if (c.reason[0]) {
            EXPECT_EQ(fetched.outcome.transportError, "request to " + server.url("/installer") + " failed: " + c.reason) << c.name;
            // What came before the end has been delivered in full: the 1000 bytes sent before the
            // hold, and nothing after them.
            EXPECT_EQ(fetched.body, body.substr(0, first)) << c.name;
        } else {
            EXPECT_EQ(fetched.outcome.transportError, std::nullopt) << c.name;
            EXPECT_EQ(fetched.body, body) << c.name;
        }
        // Once the receiver has said no it must not be called again.
        if (c.receiver == Receiver::Stops)
            EXPECT_EQ(blocks, 1u) << c.name;
        ASSERT_FALSE(fetched.heads.empty()) << c.name;
        // The head announces the full length although only a part may ever arrive.
        EXPECT_EQ(fetched.heads.front().contentLength, body.size()) << c.name;
    }
}

TEST(HttpGet, GoesThroughAProxyOnlyWhenGivenOne)
{
    LocalHttpServer proxy;
    // A loopback address (plain http is fetched from nowhere else) that nothing listens on.
    const std::string away = "http://127.0.0.2:1/latest.json";
    // A client sends an http proxy the whole address in its request line, not just the path, so
    // the answer is stored under the full address.
    proxy.answer(away, {200, "through the proxy"});

    auto fetched = fetch({away, {}, std::nullopt, proxy.url("")});
    EXPECT_EQ(fetched.outcome.transportError, std::nullopt);
    EXPECT_EQ(fetched.body, "through the proxy");

    // The system's proxy settings are not the program's, even where something in the process has
    // told Qt to use them: asked directly, nothing answers.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    ::setenv("http_proxy", proxy.url("").c_str(), 1);
    fetched = fetch({away, {}, std::nullopt, std::nullopt});
    ::unsetenv("http_proxy");
    // This setting holds for the whole process, so it is taken back before the other tests run.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    EXPECT_TRUE(startsWith(fetched.outcome.transportError, "request to " + away + " failed: "));
    EXPECT_EQ(fetched.body, "");
    // Still the one request from the first fetch: the direct one did not pass through the proxy.
    EXPECT_EQ(proxy.requests().size(), 1u);

    // A proxy of an unusable kind ends the fetch with an error; it does not fall back to a direct
    // connection.
    fetched = fetch({away, {}, std::nullopt, std::string("ftp://127.0.0.1:1")});
    EXPECT_EQ(fetched.outcome.transportError, "request to " + away + " failed: the proxy ftp://127.0.0.1:1 is neither http nor socks5");
}

TEST(HttpGet, RunsOnThreadsOfItsCallersThatThenEnd)
{
    // As the program calls it: on plain threads, side by side, each ending after its transfer.
    LocalHttpServer server;
    server.answer("/latest.json", {200, "manifest"});
    // Given its full size before the threads start, so the slots stay where they are while each
    // thread writes to its own.
    std::vector<Fetched> fetched(3);
    std::vector<std::thread> threads;
    for (auto& slot : fetched)
        threads.emplace_back([&server, &slot] { slot = fetch({server.url("/latest.json"), {}, std::chrono::minutes(5), std::nullopt}); });
    // Joined before the results are read, and before the server and the slots that the threads
    // refer to go away.
    for (auto& thread : threads)
        thread.join();
    for (const auto& one : fetched) {
        EXPECT_EQ(one.outcome.transportError, std::nullopt);
        EXPECT_EQ(one.body, "manifest");
    }
}

TEST(HttpGet, FetchesOnlyHttpsOrLoopbackHttp)
{
    for (const char* refused : {"http://updates.example.test/latest.json", "http://10.0.0.1/installer.deb", "ftp://127.0.0.1/x"}) {
        // Stays false only if the refusal comes without a single block being handed over.
        bool received = false;
        const auto outcome = httpGet({refused, {}, std::nullopt, std::nullopt}, [&](const HttpHead&, std::span<const std::uint8_t>) {
            received = true;
            return true;
        });
        EXPECT_EQ(outcome.transportError, "request to " + std::string(refused) + " failed: only https, or http to a loopback address, is fetched");
        EXPECT_FALSE(received) << refused;
    }
}

TEST(HttpGet, EndsAnAnswerLongerThanAllowed)
{
    LocalHttpServer server;
    const std::string body(5000, 'm');
    server.answer("/announced", {200, body});
    // With its length not announced, the excess shows only while the bytes are counted, so up to
    // 1000 of the 5000 may already have been handed over.
    server.answer("/unannounced", {200, body, {}, false});
    // An answer of exactly the allowed size still fits.
    server.answer("/exact", {200, body.substr(0, 1000)});
    // A redirect's own body falls under the limit as well: the target would fit, but the 5000
    // bytes sent on the way there end the transfer.
    server.answer("/long-redirect", {302, body, {{"Location", "/exact"}}, false});
    struct Case {
        const char* path;
        bool fits;
        std::size_t mostReceived;
    };
    const Case cases[] = {
        // Refused on its Content-Length, before any of the body is handed over.
        {"/announced", false, 0},
        {"/unannounced", false, 1000},
        {"/exact", true, 1000},
        {"/long-redirect", false, 0},
    };
    for (const auto& c : cases) {
        HttpRequest request{server.url(c.path), {}, std::nullopt, std::nullopt};
        request.maxBodyBytes = 1000;
        const auto fetched = fetch(request);
        if (c.fits)
            EXPECT_EQ(fetched.outcome.transportError, std::nullopt) << c.path;
        else
            EXPECT_EQ(fetched.outcome.transportError, "request to " + server.url(c.path) + " failed: the answer is longer than the 1000 bytes allowed")
                << c.path;
        // An upper bound and not an exact size, because how much is handed over before the limit
        // is met depends on how the bytes arrive.
        EXPECT_LE(fetched.body.size(), c.mostReceived) << c.path;
    }
}

TEST(HttpGet, EndsASilentServerByItsIdleLimitAndADripByTheDeadline)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        LocalHttpServer::Response response;
        // In each case the limit that is not meant to act is set to ten minutes, so the message
        // tells which of the two ended the transfer.
        std::chrono::milliseconds idle;
        std::chrono::milliseconds deadline;
        const char* reason;
    };
    LocalHttpServer::Response silent;
    silent.silent = true;
    LocalHttpServer::Response drip{200, std::string(100'000, 'd')};
    // At one byte every 20 ms the 100,000 bytes would take 2000 seconds, so the deadline of 300 ms
    // comes long before the body is complete.
    drip.dripEvery = 20ms;
    LocalHttpServer::Response stalls{200, std::string(1000, 's')};
    // Ten of the 1000 bytes are sent and the rest is never released, so the silence begins in the
    // middle of the body.
    stalls.holdAfter = 10;
    const Case cases[] = {
        {"silent from the start", silent, 200ms, 10min, "the server sent nothing for 200 ms"},
        {"stalled mid-way", stalls, 200ms, 10min, "the server sent nothing for 200 ms"},
        // Each byte keeps the idle limit away; only the deadline ends it.
        {"dripping", drip, 10min, 300ms, "the transfer took longer than 300 ms"},
    };
    for (const auto& c : cases) {
        LocalHttpServer server;
        server.answer("/latest.json", c.response);
        HttpRequest request{server.url("/latest.json"), {}, c.deadline, std::nullopt};
        request.idleTimeout = c.idle;
        const auto fetched = fetch(request);
        EXPECT_EQ(fetched.outcome.transportError, "request to " + server.url("/latest.json") + " failed: " + c.reason) << c.name;
    }
}
