#include "realtime/RealtimeLink.h"
#include "realtime/tests/ServiceFixture.h"

namespace tovik {
namespace {

using nlohmann::json;
using State = RealtimeLink::State;

const std::string address = "ws://service.test/socket.io/?EIO=4&transport=websocket";

class LinkTest : public ServiceFixture {
protected:
    std::unique_ptr<RealtimeLink> link;
    std::vector<std::string> log;

    void open(std::optional<std::string> token = std::string("access-1"))
    {
        link = std::make_unique<RealtimeLink>(address, std::move(token));
    }
    void logEvent(const std::string& event)
    {
        link->on(event, [this, event](const json& payload) { log.push_back(event + " " + payload.dump()); });
    }
    // Lets the reconnection wait run out and serves the next attempt.
    // The delay of the reconnection timer (released connections go first).
    std::int64_t reconnectWait()
    {
        fake.timers.runDue();
        return fake.timers.nextDelay();
    }
    void reconnect(const std::string& pid = {})
    {
        auto before = socketCount();
        fake.timers.advance(ReconnectBackoff::ceilingMs);
        ASSERT_EQ(socketCount(), before + 1);
        serve(pid);
    }
};

TEST_F(LinkTest, AuthenticatesInConnectAndFiresConnectOnAnswer)
{
    open();
    link->onConnect([this] { log.push_back("connect"); });
    ASSERT_EQ(socketCount(), 1u);
    EXPECT_EQ(peer()->url, address);
    EXPECT_EQ(link->state(), State::Connecting);

    openEngine(peer());
    ASSERT_EQ(peer()->sent.size(), 1u);
    EXPECT_EQ(peer()->sent[0], R"(40{"token":"access-1"})");
    // No limit on the CONNECT answer: hours later the link is still waiting, not connected.
    fake.timers.advance(pingInterval);
    peer()->deliver("2");
    fake.timers.advance(pingInterval);
    EXPECT_FALSE(link->connected());
    EXPECT_TRUE(log.empty());

    peer()->deliver(R"(40{"sid":"socket-1"})");
    EXPECT_TRUE(link->connected());
    EXPECT_EQ(log, std::vector<std::string> { "connect" });
}

TEST_F(LinkTest, NoTokenIsSentAsNull)
{
    open(std::nullopt);
    openEngine(peer());
    EXPECT_EQ(peer()->sent.at(0), R"(40{"token":null})");
}

TEST_F(LinkTest, EarlyEventsAreDroppedQueuedEmitsGoBeforeConnectHandlers)
{
    open();
    logEvent("message:new");
    link->onConnect([this] {
        log.push_back("connect");
        link->emit("channel:join", json { { "channelId", "c1" } });
    });
    link->emit("typing:start", json { { "channelId", "c1" } });
    link->emit("typing:stop", json { { "channelId", "c1" } });
    openEngine(peer());
    // Queued packets wait for the service's answer. Events before it are not the protocol's, however
    // many come: a service that never answers must not make the link hold anything.
    EXPECT_EQ(peer()->sent.size(), 1u);
    for (int i = 0; i < 1000; ++i)
        peer()->deliver(R"(42["message:new",{"id":"m0"}])");
    peer()->deliver(R"(42["message:new",)"); // not even read
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(peer()->closedByClient);

    peer()->deliver(R"(40{"sid":"socket-1"})");
    EXPECT_EQ(log, (std::vector<std::string> { "connect" }));
    EXPECT_EQ(sentAfterConnect(), (std::vector<std::string> {
        R"(42["typing:start",{"channelId":"c1"}])",
        R"(42["typing:stop",{"channelId":"c1"}])",
        R"(42["channel:join",{"channelId":"c1"}])",
    }));
}

TEST_F(LinkTest, ReconnectsAfterDropAndSendsOutageEmitsBeforeConnect)
{
    open();
    int connects = 0;
    link->onConnect([&] {
        ++connects;
        link->emit("channel:join", json { { "channelId", "c1" } });
    });
    serve();
    link->emitWithAck("message:send", json { { "n", 1 } }, [](const json&) { });
    auto first = peer();
    first->drop();
    EXPECT_EQ(link->state(), State::Reconnecting);
    EXPECT_FALSE(link->connected());

    link->emit("typing:stop", json { { "channelId", "c1" } });
    // The first wait after a loss is 500..1500 ms: no attempt before 500 ms.
    fake.timers.advance(499);
    EXPECT_EQ(socketCount(), 1u);
    reconnect();
    EXPECT_TRUE(link->connected());
    EXPECT_EQ(connects, 2);
    link->emitWithAck("message:send", json { { "n", 2 } }, [](const json&) { });
    // Acknowledgement ids carry on across reconnections.
    EXPECT_EQ(sentAfterConnect(), (std::vector<std::string> {
        R"(42["typing:stop",{"channelId":"c1"}])",
        R"(42["channel:join",{"channelId":"c1"}])",
        R"(421["message:send",{"n":2}])",
    }));
}

TEST_F(LinkTest, AckArrivesOnceAndIsDroppedWithItsTransport)
{
    open();
    serve();
    std::vector<json> answers;
    link->emitWithAck("a", json::object(), [&](const json& v) { answers.push_back(v); });
    link->emitWithAck("b", json::object(), [&](const json& v) { answers.push_back(v); });
    peer()->deliver(R"(431[{"ok":true}])");
    peer()->deliver(R"(431[{"ok":"again"}])"); // a repeated id is nobody's any more
    peer()->deliver("437[1]");                 // an id never used
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], json({ { "ok", true } }));

    peer()->drop();
    reconnect();
    peer()->deliver("430[{}]"); // "a" went out on the lost transport
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(LinkTest, MissingHeartbeatDeclaresTransportDead)
{
    open();
    serve();
    fake.timers.advance(pingInterval + pingTimeout - 1);
    peer()->deliver("2");
    EXPECT_EQ(peer()->sent.back(), "3");
    fake.timers.advance(pingInterval + pingTimeout - 1);
    EXPECT_TRUE(link->connected());
    fake.timers.advance(1);
    EXPECT_EQ(link->state(), State::Reconnecting);
    EXPECT_TRUE(peer()->closedByClient);
    reconnect();
    EXPECT_TRUE(link->connected());
}

// The page was hidden and its timers held back: the heartbeat ran out on the clock, but its timer
// has not fired. An emit then must not go out on the dead transport; it waits for the next one.
TEST_F(LinkTest, EmitAfterAnUnnoticedHeartbeatTimeoutWaitsForTheNextTransport)
{
    open();
    serve();
    auto first = peer();
    auto sentBefore = first->sent.size();
    fake.timers.skipAhead(pingInterval + pingTimeout + 1);
    link->emit("typing:start", json { { "channelId", "c1" } });
    EXPECT_EQ(first->sent.size(), sentBefore);
    EXPECT_TRUE(first->closedByClient);
    EXPECT_EQ(link->state(), State::Reconnecting);
    reconnect();
    EXPECT_EQ(sentAfterConnect(), (std::vector<std::string> { R"(42["typing:start",{"channelId":"c1"}])" }));
}

TEST_F(LinkTest, UndecodablePacketCountsAsLostTransport)
{
    open();
    logEvent("x");
    for (const char* frame : { "", "9", "b4AAEC", R"(42["x",)", R"(42{"x":1})", R"(42["connect"])", "45-[\"x\"]",
             R"(43{"a":1})", R"(40[1])" }) {
        SCOPED_TRACE(frame);
        serve();
        ASSERT_TRUE(link->connected());
        peer()->deliver(frame);
        EXPECT_EQ(link->state(), State::Reconnecting);
        EXPECT_TRUE(peer()->closedByClient);
        fake.timers.advance(ReconnectBackoff::ceilingMs);
    }
    // A CONNECT answer without a session id is not a Socket.IO 5 service either.
    auto p = peer();
    openEngine(p);
    p->deliver(R"(40{})");
    EXPECT_EQ(link->state(), State::Reconnecting);
    EXPECT_TRUE(log.empty());
}

TEST_F(LinkTest, RefusalOrServerDisconnectClosesForGood)
{
    for (const char* ending : { R"(44{"message":"UNAUTHORIZED"})", "41" }) {
        SCOPED_TRACE(ending);
        auto before = socketCount();
        open();
        logEvent("x");
        openEngine(peer());
        if (std::string(ending) == "41")
            peer()->deliver(R"(40{"sid":"socket-1"})");
        peer()->deliver(ending);
        EXPECT_EQ(link->state(), State::Closed);
        EXPECT_TRUE(peer()->closedByClient);
        link->emit("typing:start", json::object());
        peer()->deliver(R"(42["x",1])");
        fake.timers.advance(10 * 60'000);
        EXPECT_EQ(socketCount(), before + 1);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(fake.network.listenerCount(), 0u);
    }
}

TEST_F(LinkTest, ARefusalRenewsTheTokenOnceAndConnectsAgainWithTheNewOne)
{
    std::vector<Promise<std::optional<std::string>>> renewals;
    link = std::make_unique<RealtimeLink>(address, std::string("expired"), [&] {
        renewals.emplace_back();
        return renewals.back().future();
    });
    logEvent("x");
    link->emit("typing:start", json::object());
    openEngine(peer());
    peer()->deliver(R"(44{"message":"TOKEN_EXPIRED","data":{"code":"TOKEN_EXPIRED"}})");
    ASSERT_EQ(renewals.size(), 1u);
    EXPECT_EQ(link->state(), State::Reconnecting);
    EXPECT_TRUE(peer()->closedByClient);

    auto before = socketCount();
    renewals[0].resolve(std::string("fresh"));
    ASSERT_EQ(socketCount(), before + 1);
    openEngine(peer());
    EXPECT_EQ(peer()->sent.at(0), R"(40{"token":"fresh"})");
    peer()->deliver(R"(40{"sid":"socket-1"})");
    ASSERT_TRUE(link->connected());
    EXPECT_EQ(peer()->sent.at(1), R"(42["typing:start",{}])") << "the queued emit waited for the new session";

    // After a session a later refusal renews again; a refusal right after a renewal is final.
    peer()->drop();
    fake.timers.advance(ReconnectBackoff::ceilingMs);
    openEngine(peer());
    peer()->deliver(R"(44{"message":"TOKEN_EXPIRED"})");
    ASSERT_EQ(renewals.size(), 2u);
    renewals[1].resolve(std::string("fresher"));
    openEngine(peer());
    EXPECT_EQ(peer()->sent.at(0), R"(40{"token":"fresher"})");
    peer()->deliver(R"(44{"message":"INVALID_TOKEN"})");
    EXPECT_EQ(renewals.size(), 2u);
    EXPECT_EQ(link->state(), State::Closed);
}

// A restart or an administrator's kick must not leave the messenger deaf: it renews the token and
// comes back after the usual wait, reporting each state on the way.
TEST_F(LinkTest, AServiceDisconnectRenewsTheTokenAndReconnectsAfterTheUsualWait)
{
    fake.random.scripted = { 0.5, 0.5 }; // waits of 1250 ms
    std::vector<Promise<std::optional<std::string>>> renewals;
    link = std::make_unique<RealtimeLink>(address, std::string("access-1"), [&] {
        renewals.emplace_back();
        return renewals.back().future();
    });
    std::vector<State> states;
    link->onStateChange([&](State state) { states.push_back(state); });
    logEvent("x");
    serve("pid-1");
    peer()->deliver("41");
    EXPECT_EQ(link->state(), State::Reconnecting);
    EXPECT_TRUE(peer()->closedByClient);
    link->emit("typing:start", json::object());

    EXPECT_EQ(reconnectWait(), 1250);
    fake.timers.advance(1249);
    EXPECT_TRUE(renewals.empty());
    fake.timers.advance(1);
    ASSERT_EQ(renewals.size(), 1u);
    auto before = socketCount();
    renewals[0].resolve(std::string("fresh"));
    ASSERT_EQ(socketCount(), before + 1);
    openEngine(peer());
    // A session the service ended is not offered for restoration.
    EXPECT_EQ(peer()->sent.at(0), R"(40{"token":"fresh"})");
    peer()->deliver(R"(40{"sid":"socket-2"})");
    EXPECT_TRUE(link->connected());
    EXPECT_EQ(sentAfterConnect(), std::vector<std::string> { R"(42["typing:start",{}])" });
    peer()->deliver(R"(42["x",1])");
    EXPECT_EQ(log, std::vector<std::string> { "x 1" });

    // Signed out meanwhile: the renewal yields nothing, and the link stays closed.
    peer()->deliver("41");
    fake.timers.advance(ReconnectBackoff::ceilingMs);
    ASSERT_EQ(renewals.size(), 2u);
    before = socketCount();
    renewals[1].resolve(std::nullopt);
    EXPECT_EQ(link->state(), State::Closed);
    fake.timers.advance(10 * 60'000);
    EXPECT_EQ(socketCount(), before);
    EXPECT_EQ(states, (std::vector<State> { State::Connected, State::Reconnecting, State::Connected, State::Reconnecting, State::Closed }));
}

TEST_F(LinkTest, AFrameLargerThanTheCapDropsTheTransportAndTheLinkComesBack)
{
    open();
    logEvent("message:new");
    serve();
    std::string big = R"(42["message:new",{"content":")" + std::string(maxWebSocketFrameBytes, 'x') + R"("}])";
    peer()->deliver(big);
    EXPECT_TRUE(peer()->closedByClient);
    EXPECT_EQ(link->state(), State::Reconnecting);
    reconnect();
    EXPECT_TRUE(link->connected());
    EXPECT_TRUE(log.empty());
}

// A service restoring a session may replay what was missed before it answers CONNECT; what it may
// replay is bounded, and past the bound a fresh session is taken instead.
TEST_F(LinkTest, AReplayBeyondItsBoundGivesUpTheRestoration)
{
    open();
    logEvent("message:new");
    serve("pid-1");
    peer()->deliver(R"(42["message:new",{"id":"m1"},"off-1"])");
    peer()->drop();
    fake.timers.advance(ReconnectBackoff::ceilingMs);
    auto p = peer();
    openEngine(p);
    EXPECT_NE(p->sent.at(0).find("pid-1"), std::string::npos);
    std::string frame = R"(42["message:new",{"content":")" + std::string(64 * 1024, 'y') + R"("},"off-2"])";
    for (std::size_t sent = 0; sent <= RealtimeLink::replayLimitBytes && !p->closedByClient; sent += frame.size())
        p->deliver(frame);
    EXPECT_TRUE(p->closedByClient);
    EXPECT_EQ(link->state(), State::Reconnecting);
    fake.timers.advance(ReconnectBackoff::ceilingMs);
    openEngine(peer());
    EXPECT_EQ(peer()->sent.at(0), R"(40{"token":"access-1"})");
    peer()->deliver(R"(40{"sid":"socket-2"})");
    EXPECT_EQ(log.size(), 1u) << "nothing of the abandoned replay was delivered";
}

TEST_F(LinkTest, ARenewalThatYieldsNoTokenClosesTheLink)
{
    Promise<std::optional<std::string>> renewal;
    link = std::make_unique<RealtimeLink>(address, std::string("expired"), [&] { return renewal.future(); });
    openEngine(peer());
    auto before = socketCount();
    peer()->deliver(R"(44{"message":"TOKEN_EXPIRED"})");
    renewal.resolve(std::nullopt);
    EXPECT_EQ(link->state(), State::Closed);
    fake.timers.advance(10 * 60'000);
    EXPECT_EQ(socketCount(), before);
}

TEST_F(LinkTest, OfflineSignalDropsTransportAtOnce)
{
    open();
    serve();
    fake.network.goOffline();
    EXPECT_EQ(link->state(), State::Reconnecting);
    EXPECT_TRUE(peer()->closedByClient);
    // While waiting, a second signal changes nothing.
    fake.network.goOffline();
    reconnect();
    EXPECT_TRUE(link->connected());
}

TEST_F(LinkTest, FailedAttemptsGrowTheWaitAndSuccessResetsIt)
{
    // floor(r*10) odd lengthens: r=0.5 gives base*1.25, capped at 5000.
    for (int i = 0; i < 8; ++i)
        fake.random.scripted.push_back(0.5);
    open();
    peer()->drop(); // the first attempt fails: wait 1250
    EXPECT_EQ(reconnectWait(), 1250);
    fake.timers.advance(1250);
    ASSERT_EQ(socketCount(), 2u);
    peer()->accept(); // the socket opens but no open packet comes: abandoned at 20,000 ms
    fake.timers.advance(EngineConnection::attemptLimitMs - 1);
    EXPECT_FALSE(peer()->closedByClient);
    fake.timers.advance(1);
    EXPECT_TRUE(peer()->closedByClient);
    EXPECT_EQ(reconnectWait(), 2500);
    fake.timers.advance(2500);
    ASSERT_EQ(socketCount(), 3u);
    peer()->deliver("0{\"broken\""); // an unreadable open packet fails the attempt too
    EXPECT_EQ(reconnectWait(), 5000);
    fake.timers.advance(5000);
    serve();
    peer()->drop(); // a loss after success starts from the first delay again
    EXPECT_EQ(reconnectWait(), 1250);
}

TEST_F(LinkTest, ReconnectionOffersRecoveryIdAndLastOffset)
{
    open();
    logEvent("message:new");
    serve("pid-1");
    peer()->deliver(R"(42["message:new",{"id":"m1"},"off-1"])");
    peer()->deliver(R"(42["message:new",{"id":"m2"},"off-2"])");
    peer()->drop();
    fake.timers.advance(ReconnectBackoff::ceilingMs);
    auto p = peer();
    openEngine(p);
    EXPECT_EQ(json::parse(p->sent.at(0).substr(2)), json({ { "token", "access-1" }, { "pid", "pid-1" }, { "offset", "off-2" } }));
    // The service replays what was missed before it answers CONNECT; it reaches the handlers once connected.
    p->deliver(R"(42["message:new",{"id":"m3"},"off-3"])");
    p->deliver(R"(40{"sid":"socket-1","pid":"pid-1"})");
    EXPECT_EQ(log.back(), R"(message:new {"id":"m3"})");
    EXPECT_EQ(log.size(), 3u);

    // A service answer without a recovery id ends recovery.
    p->drop();
    reconnect();
    peer()->drop();
    fake.timers.advance(ReconnectBackoff::ceilingMs);
    openEngine(peer());
    EXPECT_EQ(peer()->sent.at(0), R"(40{"token":"access-1"})");
}

TEST_F(LinkTest, RemovedHandlersStopAtOnceEvenMidDispatch)
{
    open();
    serve();
    RealtimeLink::HandlerId second = 0;
    link->on("x", [&](const json&) {
        log.push_back("first");
        link->off(second);
        link->on("x", [&](const json&) { log.push_back("added"); });
    });
    second = link->on("x", [&](const json&) { log.push_back("second"); });
    peer()->deliver(R"(42["x"])");
    EXPECT_EQ(log, std::vector<std::string> { "first" });
    link->offAll();
    peer()->deliver(R"(42["x"])");
    EXPECT_EQ(log.size(), 1u);
}


// Each packet is decoded into the room of the one before: successive events of other shapes
// must reach their handlers whole, and an event delivered from inside a handler must leave the
// payload that handler is still reading untouched.
TEST_F(LinkTest, EventsOfOtherShapesAndEventsDeliveredFromAHandlerArriveWhole)
{
    open();
    serve();
    logEvent("message:new");
    logEvent("typing");
    std::vector<std::string> outer;
    link->on("outer", [&](const json& payload) {
        std::string before = payload.dump();
        peer()->deliver(R"(42["message:new",{"id":"inner","content":"другое"}])");
        outer.push_back(before);
        outer.push_back(payload.dump());
    });
    peer()->deliver(R"(42["message:new",{"id":"m1","content":"первое","tags":[1,2]}])");
    peer()->deliver(R"(42["typing",{"userId":"u1"}])");
    peer()->deliver(R"(42["message:new",{"content":"","id":"m2"}])");
    peer()->deliver(R"(42["message:new"])");
    peer()->deliver(R"(42["outer",{"id":"o1","content":"внешнее","tags":[3]}])");
    peer()->deliver(R"(42["message:new",{"id":"m3","content":"x"}])");
    EXPECT_EQ(log, (std::vector<std::string> {
                       R"(message:new {"content":"первое","id":"m1","tags":[1,2]})",
                       R"(typing {"userId":"u1"})",
                       R"(message:new {"content":"","id":"m2"})",
                       "message:new null",
                       R"(message:new {"content":"другое","id":"inner"})",
                       R"(message:new {"content":"x","id":"m3"})",
                   }));
    const std::string outerPayload = R"({"content":"внешнее","id":"o1","tags":[3]})";
    EXPECT_EQ(outer, (std::vector<std::string> { outerPayload, outerPayload }));
}

}
}
