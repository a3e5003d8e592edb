// The realtime link against the real `socket.io` server library (server.js beside this file),
// over real WebSockets on loopback and in real time.
#include "platform/fake/FakePlatform.h"
#include "realtime/RealtimeLink.h"
#include "realtime/ServiceAddress.h"
#include "realtime/tests/wire/PosixLoop.h"
#include "realtime/tests/wire/PosixWebSocket.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace tovik::wire {
namespace {

using nlohmann::json;
using State = RealtimeLink::State;

// The node server, started once for the suite.
class ServerProcess {
public:
    // Starts node with its input and output on pipes and blocks until its first output line names
    // the port. When a pipe cannot be made or no such line comes, m_port stays 0, which SetUp
    // turns into a failure.
    ServerProcess()
    {
        int out[2];
        int in[2];
        if (::pipe(out) != 0 || ::pipe(in) != 0)
            return;
        m_pid = ::fork();
        // In the child the pipe ends become stdin and stdout before exec. Its copy of in[1] has to
        // be closed: a process holding the write end of its own stdin would never see that input
        // end. _exit leaves after a failed exec without running the test program's exit handlers.
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            ::execlp("node", "node", TOVIK_WIRE_SERVER, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_stdin = in[1];
        // The parent has just closed its copy of out[1], so a child that dies early gives fgets an
        // end of file instead of an endless wait.
        FILE* output = ::fdopen(out[0], "r");
        char line[256];
        // "listening on 4321" sets m_port to 4321; a line that starts otherwise leaves it alone.
        if (std::fgets(line, sizeof line, output))
            std::sscanf(line, "listening on %d", &m_port);
        std::fclose(output);
    }
    ~ServerProcess()
    {
        if (m_stdin >= 0)
            ::close(m_stdin); // the server ends when its input closes
        if (m_pid > 0) {
            int status = 0;
            // At most 50 waits of 20 ms, so about one second for the server to end by itself;
            // waitpid gives 0 while it still runs.
            for (int i = 0; i < 50 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
                ::usleep(20'000);
            // A child already reaped in the loop makes this call return -1, not 0, so the kill is
            // reached only when the server outlived its second.
            if (::waitpid(m_pid, &status, WNOHANG) == 0) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
        }
    }
    int port() const { return m_port; }

private:
    pid_t m_pid { -1 };
    int m_stdin { -1 };
    int m_port { 0 };
};

// Runs the link on a real loop and real sockets, with fakes for the rest of the platform.
// Declaration order matters: sockets and m_platform are built from loop, and link, declared last,
// is destroyed first.
class WireTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new ServerProcess(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test tries to connect to
        // port 0.
        ASSERT_GT(server->port(), 0) << "the socket.io server did not start";
        installPlatform(&m_platform);
    }
    void TearDown() override
    {
        // The link goes while the loop and the platform still exist; the 20 ms then let the loop
        // work off what closing left behind.
        link.reset();
        loop.runFor(20);
    }

    void open(const std::string& token)
    {
        auto address = realtimeAddress("http://127.0.0.1:" + std::to_string(server->port()));
        link = std::make_unique<RealtimeLink>(*address, token);
        link->on("welcome", [this](const json& payload) { welcomes.push_back(payload); });
    }
    bool waitFor(const std::function<bool()>& done, std::int64_t limitMs = 5000) { return loop.runUntil(done, limitMs); }
    // An acknowledged emit, waited for.
    json ask(const std::string& event, const json& payload = json::object())
    {
        std::optional<json> answer;
        link->emitWithAck(event, payload, [&](const json& value) { answer = value; });
        // A gtest ASSERT cannot stand in a function that returns a value, so a missing ack is
        // recorded here and the caller gets a null json to compare.
        EXPECT_TRUE(waitFor([&] { return answer.has_value(); })) << "no ack for " << event;
        return answer.value_or(json());
    }

    static ServerProcess* server;
    PosixLoop loop;
    PosixWebSocketFactory sockets { loop };
    FakePlatform fake;
    Platform m_platform { fake.http, sockets, loop, fake.storage, fake.hostBridge, fake.random, fake.network, fake.mediaRooms, fake.audioOutput, fake.clipboard, fake.files };
    std::vector<json> welcomes;
    std::unique_ptr<RealtimeLink> link;
};

ServerProcess* WireTest::server = nullptr;

TEST_F(WireTest, AcceptedTokenConnectsAndAcksCarryAnswers)
{
    open("good-token");
    ASSERT_TRUE(waitFor([&] { return link->connected() && !welcomes.empty(); }));
    EXPECT_EQ(welcomes[0]["recovered"], false);
    EXPECT_EQ(ask("echo", json { { "text", "привет" } }), json({ { "echo", { { "text", "привет" } } } }));
    EXPECT_EQ(ask("refuse"), json({ { "error", "NOT_A_MEMBER" } }));
}

TEST_F(WireTest, RefusedTokenClosesForGood)
{
    open("stale-token");
    ASSERT_TRUE(waitFor([&] { return link->state() == State::Closed; }));
    EXPECT_TRUE(welcomes.empty());
    loop.runFor(1600); // longer than the first reconnection wait can be
    EXPECT_EQ(sockets.opened, 1);
}

TEST_F(WireTest, ServerDisconnectClosesForGood)
{
    open("good-token");
    ASSERT_TRUE(waitFor([&] { return link->connected(); }));
    // Without a renewal callback a disconnect by the server is final; the next test passes one and
    // sees the link come back.
    link->emit("kick", json::object());
    ASSERT_TRUE(waitFor([&] { return link->state() == State::Closed; }));
    loop.runFor(1600);
    EXPECT_EQ(sockets.opened, 1);
}

TEST_F(WireTest, ServerDisconnectWithATokenRenewalComesBack)
{
    int renewals = 0;
    auto address = realtimeAddress("http://127.0.0.1:" + std::to_string(server->port()));
    link = std::make_unique<RealtimeLink>(*address, "good-token", [&] {
        ++renewals;
        return Future<std::optional<std::string>>::ready(std::string("good-token"));
    });
    int connects = 0;
    link->onConnect([&] { ++connects; });
    ASSERT_TRUE(waitFor([&] { return link->connected(); }));
    link->emit("kick", json::object());
    ASSERT_TRUE(waitFor([&] { return !link->connected(); }));
    EXPECT_EQ(link->state(), State::Reconnecting);
    ASSERT_TRUE(waitFor([&] { return link->connected(); }, 10'000));
    EXPECT_EQ(renewals, 1);
    // onConnect runs for the first connection and again after the reconnection, hence 2, with one
    // renewal between them.
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(sockets.opened, 2);
}

TEST_F(WireTest, DroppedTransportReconnectsAndSendsQueuedEmitsBeforeConnect)
{
    open("good-token");
    int connects = 0;
    // The first connect only raises the count to 1; the reconnection makes it 2 and sends a note
    // of its own.
    link->onConnect([&] {
        if (++connects > 1)
            link->emit("note", json { { "from", "connect" } });
    });
    ASSERT_TRUE(waitFor([&] { return link->connected(); }));
    link->emit("drop", json::object());
    ASSERT_TRUE(waitFor([&] { return !link->connected(); }));
    EXPECT_EQ(link->state(), State::Reconnecting);
    // Both notes are emitted while the link is down, so they have to wait for the new connection.
    // The server must then see them in this order, ahead of the note sent from onConnect.
    link->emit("note", json { { "n", 1 } });
    link->emit("note", json { { "n", 2 } });
    ASSERT_TRUE(waitFor([&] { return connects == 2; }));
    EXPECT_EQ(sockets.opened, 2);

    auto received = ask("received");
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received[0], json({ { "event", "note" }, { "payload", { { "n", 1 } } } }));
    EXPECT_EQ(received[1], json({ { "event", "note" }, { "payload", { { "n", 2 } } } }));
    EXPECT_EQ(received[2], json({ { "event", "note" }, { "payload", { { "from", "connect" } } } }));
}

TEST_F(WireTest, SilentServerIsDetectedByPingTimeout)
{
    open("good-token");
    ASSERT_TRUE(waitFor([&] { return link->connected(); }));
    link->emit("silence", json::object());
    // The 700 ms count from the last ping, which may have come before this moment, so the measured
    // time can fall short of 700; the check accepts 600.
    auto silencedAt = loop.now();
    ASSERT_TRUE(waitFor([&] { return !link->connected(); }));
    // pingInterval + pingTimeout of the server: 700 ms without a ping.
    EXPECT_GE(loop.now() - silencedAt, 600);
    ASSERT_TRUE(waitFor([&] { return link->connected(); }));
    EXPECT_EQ(sockets.opened, 2);
}

TEST_F(WireTest, ReconnectionRecoversSessionAndMissedBroadcasts)
{
    open("good-token");
    std::vector<int> ticks;
    // A tick without a number is recorded as -1, which fails the final comparison.
    link->on("tick", [&](const json& payload) { ticks.push_back(payload.value("n", -1)); });
    ASSERT_TRUE(waitFor([&] { return link->connected(); }));
    ask("broadcast", json { { "n", 1 } });
    ASSERT_TRUE(waitFor([&] { return ticks.size() == 1; }));

    link->emit("drop", json { { "thenTick", 2 } });
    // The new welcome and the missed tick are separate events, so both are waited for. Ticks of
    // exactly 1 and 2 show that the missed one arrived and the first was not repeated.
    ASSERT_TRUE(waitFor([&] { return welcomes.size() == 2 && ticks.size() == 2; }));
    EXPECT_EQ(welcomes[1]["recovered"], true);
    EXPECT_EQ(ticks, (std::vector<int> { 1, 2 }));
}

}
}
