/*
 * Drives the link slot and emitAcked through a RealtimeLink whose socket and clock are fakes. The
 * tests play the service by hand: they open the engine, answer CONNECT, deliver frames or drop the
 * socket, and move time forward explicitly. Frames carry the Engine.IO message digit 4 before the
 * Socket.IO packet, so "42" starts an event and "43" an ack.
 */
#include "realtime/LinkSlot.h"
#include "realtime/ServiceAddress.h"
#include "realtime/tests/ServiceFixture.h"

namespace tovik {
namespace {

using nlohmann::json;
using Outcome = Result<json, std::string>;

class LinkSlotTest : public ServiceFixture {
protected:
    // The slot is shared by the whole program, so a link left in it would leak into the next test.
    // Running the due timers afterwards carries out the zero-delay releases that closing has
    // scheduled.
    void TearDown() override
    {
        closeRealtimeLink();
        fake.timers.runDue();
    }

    // Turns the outcome into text, so one comparison tells pending, success and each error apart.
    // The future is peeked at only once it is ready.
    static std::string failureOf(const Future<Outcome>& outcome)
    {
        if (!outcome.isReady())
            return "(pending)";
        return outcome.peek().ok() ? "(ok)" : outcome.peek().error();
    }
};

TEST_F(LinkSlotTest, OpensToCompiledServiceOrigin)
{
    EXPECT_EQ(currentRealtimeLink(), nullptr);
    RealtimeLink& link = openRealtimeLink("access-1");
    EXPECT_EQ(currentRealtimeLink(), &link);
    EXPECT_EQ(peer()->url, realtimeAddress(serviceOrigin()));
}

TEST_F(LinkSlotTest, AckedEmitRefusesWithoutConnectedLink)
{
    auto noLink = emitAcked("message:send", json::object());
    EXPECT_EQ(failureOf(noLink), "SOCKET_DISCONNECTED");

    openRealtimeLink("access-1");
    auto connecting = emitAcked("message:send", json::object());
    EXPECT_EQ(failureOf(connecting), "SOCKET_DISCONNECTED");
    serve();
    peer()->drop();
    auto reconnecting = emitAcked("message:send", json::object());
    EXPECT_EQ(failureOf(reconnecting), "SOCKET_DISCONNECTED");
    // No reconnection delay exceeds the 5000 ms ceiling, so the next attempt has started by now
    // whatever the random spread was.
    fake.timers.advance(5000);
    serve();
    // Nothing of those attempts was queued for the new connection.
    EXPECT_TRUE(sentAfterConnect().empty());
}

TEST_F(LinkSlotTest, AckedEmitSettlesWithTheServiceAnswer)
{
    // A case with a value expects success with that value; one without expects the failure text in
    // `error`.
    struct Case {
        const char* ack;
        std::optional<json> value;
        const char* error;
    };
    const Case cases[] = {
        { R"([{"message":{"id":"m1"}}])", json { { "message", { { "id", "m1" } } } }, nullptr },
        { R"([{"error":"NOT_A_MEMBER"}])", std::nullopt, "NOT_A_MEMBER" },
        { R"([{"error":""}])", json { { "error", "" } }, nullptr },
        { R"([{"error":null,"x":1}])", json { { "error", nullptr }, { "x", 1 } }, nullptr },
        { "[]", json(), nullptr },
    };
    openRealtimeLink("access-1");
    serve();
    // Ack ids start at 0 on a new link and grow by one per acked emit, so the first case sends
    // "420[...]" and is answered with "430[...]".
    std::int64_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ack);
        auto outcome = emitAcked("message:send", json { { "channelId", "c1" } });
        EXPECT_EQ(peer()->sent.back(), "42" + std::to_string(id) + R"(["message:send",{"channelId":"c1"}])");
        EXPECT_FALSE(outcome.isReady());
        peer()->deliver("43" + std::to_string(id++) + c.ack);
        ASSERT_TRUE(outcome.isReady());
        if (c.value) {
            ASSERT_TRUE(outcome.peek().ok());
            EXPECT_EQ(outcome.peek().value(), *c.value);
        } else {
            EXPECT_EQ(failureOf(outcome), c.error);
        }
    }
    EXPECT_EQ(fake.timers.pendingCount(), 1u) << "only the heartbeat remains; limits were cleared";
}

TEST_F(LinkSlotTest, AckTimeoutWinsOverLateAck)
{
    openRealtimeLink("access-1");
    serve();
    auto outcome = emitAcked("message:send", json::object());
    fake.timers.advance(defaultAckTimeoutMs - 1);
    EXPECT_FALSE(outcome.isReady());
    fake.timers.advance(1);
    EXPECT_EQ(failureOf(outcome), "ACK_TIMEOUT");
    // Id 0 belongs to the emit that has just timed out.
    peer()->deliver(R"(430[{"message":{"id":"m1"}}])");
    EXPECT_EQ(failureOf(outcome), "ACK_TIMEOUT");

    // A transport lost after the emit surfaces only when the limit runs out.
    auto lost = emitAcked("message:send", json::object(), 3000);
    // Losing the transport erases the callback of a packet already sent without calling it, which
    // leaves the time limit as the one thing that can settle this future.
    peer()->drop();
    fake.timers.advance(2999);
    EXPECT_FALSE(lost.isReady());
    fake.timers.advance(1);
    EXPECT_EQ(failureOf(lost), "ACK_TIMEOUT");
}

TEST_F(LinkSlotTest, ReopenSaysGoodbyeAndRestartsAckIds)
{
    RealtimeLink& first = openRealtimeLink("access-1");
    int oldEvents = 0;
    first.on("message:new", [&](const json&) { ++oldEvents; });
    serve();
    emitAcked("message:send", json::object());
    emitAcked("message:send", json::object());
    // Kept because peer() gives the new link's socket after the reopening.
    auto old = peer();

    RealtimeLink& second = openRealtimeLink("access-2");
    EXPECT_EQ(old->sent.back(), "41");
    EXPECT_TRUE(old->closedByClient);
    // A frame may still arrive on the old socket after the switch, and it must not reach the first
    // link's handler.
    old->deliver(R"(42["message:new",{}])");
    EXPECT_EQ(oldEvents, 0);

    EXPECT_EQ(currentRealtimeLink(), &second);
    openEngine(peer());
    EXPECT_EQ(peer()->sent.at(0), R"(40{"token":"access-2"})");
    peer()->deliver(R"(40{"sid":"socket-2"})");
    emitAcked("message:send", json::object());
    // The id is 0 again although the first link had used 0 and 1: the counter belongs to the link
    // object, not to the slot.
    EXPECT_EQ(peer()->sent.back(), R"(420["message:send",{}])");
}

TEST_F(LinkSlotTest, CloseIsIdempotentAndSilencesPlainEmits)
{
    openRealtimeLink("access-1");
    // Closing before the service answered sends no DISCONNECT.
    openEngine(peer());
    closeRealtimeLink();
    // The one packet sent is the CONNECT that answered the engine's opening.
    EXPECT_EQ(peer()->sent.size(), 1u);
    EXPECT_TRUE(peer()->closedByClient);
    closeRealtimeLink();
    EXPECT_EQ(currentRealtimeLink(), nullptr);
    // A minute is far beyond the longest reconnection delay, so a retry timer that survived the
    // close would show up as a second socket.
    fake.timers.advance(60'000);
    EXPECT_EQ(socketCount(), 1u);
}

TEST_F(LinkSlotTest, RefusedLinkStaysClosedInTheSlot)
{
    RealtimeLink& link = openRealtimeLink("expired");
    openEngine(peer());
    peer()->deliver(R"(44{"message":"UNAUTHORIZED"})");
    // A refusal closes the link but does not empty the slot, so a non-null link says nothing about
    // being connected. Senders get the disconnected failure from its state.
    EXPECT_EQ(currentRealtimeLink(), &link);
    EXPECT_EQ(link.state(), RealtimeLink::State::Closed);
    EXPECT_EQ(failureOf(emitAcked("message:send", json::object())), "SOCKET_DISCONNECTED");
    // A closed link drops a plain emit instead of queueing it, so the count of sent packets below
    // stays at the single CONNECT.
    link.emit("typing:start", json::object());
    fake.timers.advance(10 * 60'000);
    EXPECT_EQ(socketCount(), 1u);
    EXPECT_EQ(peer()->sent.size(), 1u);
}

// The handler closes the link while dispatch is still on the stack. Dispatch reads the link's
// state and handler list after the handler returns, so the link object has to outlive that call.
TEST_F(LinkSlotTest, CloseFromInsideHandlerIsSafe)
{
    RealtimeLink& link = openRealtimeLink("access-1");
    int calls = 0;
    link.on("session:end", [&](const json&) {
        ++calls;
        closeRealtimeLink();
    });
    link.on("session:end", [&](const json&) { ++calls; });
    serve();
    peer()->deliver(R"(42["session:end",{}])");
    // Dispatch checks the state before each handler, so the second one, though registered for the
    // same event, is not reached once the first has closed the link.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(currentRealtimeLink(), nullptr);
    // Runs the postponed releases inside the test body, after the delivery has fully unwound.
    fake.timers.runDue();
}

}
}
