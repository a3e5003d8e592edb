/*
 * Exercises the store behind incoming calls: showing an offer, ringing for it, and the ways an
 * offer ends. The store is built on the fixture's voice session, so accepting a call or ignoring
 * one for the current room goes through the real join path. Ring timers move with page.advance,
 * while the audio clock is a separate value set by hand. Tones pile up in the fake output's list,
 * so its length, two per burst, tells how often the ring has sounded.
 */
#include "voice/CallStore.h"
#include "voice/tests/VoiceFixture.h"

namespace tovik {
namespace {

using Step = ScheduledTone::GainStep;

// The third value is the one the accept test expects as the room's caption.
PublicUser anna()
{
    return { "u-anna", "anna", "Анна", std::nullopt, std::nullopt };
}

// The store is a member of the derived class, so it is destroyed before the voice session it was
// built on.
class CallStoreTest : public VoiceFixture {
protected:
    CallStore& calls()
    {
        if (!m_calls)
            m_calls = std::make_unique<CallStore>(voice());
        return *m_calls;
    }
    FakeAudioOutput& audio() { return page.platform.audioOutput; }

private:
    std::unique_ptr<CallStore> m_calls;
};

TEST_F(CallStoreTest, ARingShowsTheOfferAndPlaysTheTwoToneBurstEvery2400Ms)
{
    // A decline notice is set beforehand to show that a new ring clears it.
    calls().setDeclined("boris");
    audio().clock = 12.5;
    calls().ring("dm-1", anna());
    EXPECT_EQ(calls().incoming.peek(), (CallOffer { "dm-1", anna() }));
    EXPECT_EQ(calls().declinedBy.peek(), std::nullopt);
    EXPECT_EQ(audio().contextsMade, 1);
    EXPECT_EQ(audio().resumeCalls, 1);

    // Both tones are placed relative to the audio clock at the moment of the ring. The second
    // starts 0.45 s in, 0.05 s after the first has stopped at 0.40 s. Within a tone the gain
    // climbs to 0.18 over 40 ms, holds until 0.30 s and is back at zero by 0.38 s, before the
    // stop, so there is no abrupt cut.
    const double s0 = 12.5;
    const double s1 = 12.5 + 0.45;
    const std::vector<ScheduledTone> burst = {
        { 440, s0, s0 + 0.40,
            { { Step::Kind::SetAt, 0, s0 }, { Step::Kind::LinearRampTo, 0.18, s0 + 0.04 }, { Step::Kind::SetAt, 0.18, s0 + 0.30 },
                { Step::Kind::LinearRampTo, 0, s0 + 0.38 } } },
        { 480, s1, s1 + 0.40,
            { { Step::Kind::SetAt, 0, s1 }, { Step::Kind::LinearRampTo, 0.18, s1 + 0.04 }, { Step::Kind::SetAt, 0.18, s1 + 0.30 },
                { Step::Kind::LinearRampTo, 0, s1 + 0.38 } } },
    };
    EXPECT_EQ(audio().scheduled, burst);

    // One millisecond short of the period: still the first burst's two tones.
    page.advance(2399);
    EXPECT_EQ(audio().scheduled.size(), 2u);
    // The next burst must read the clock afresh: its first tone is expected at exactly this value.
    audio().clock = 14.9;
    page.advance(1);
    ASSERT_EQ(audio().scheduled.size(), 4u);
    EXPECT_DOUBLE_EQ(audio().scheduled[2].start, 14.9);
    EXPECT_EQ(audio().scheduled[2].frequency, 440);
    // Three more periods add three bursts of two tones: 4 + 6 = 10.
    page.advance(2400 * 3);
    EXPECT_EQ(audio().scheduled.size(), 10u);
    EXPECT_EQ(audio().contextsMade, 1) << "one context for the whole run";
}

TEST_F(CallStoreTest, ACallForTheRoomTheUserIsJoiningOrInIsIgnored)
{
    // Holding the connect keeps the session in the joining state for the first half; finishConnect
    // below then covers sitting in the room.
    rooms().script = [](FakeMediaRoom& room) { room.holdConnect = true; };
    voice().join("dm-1", "Анна");
    calls().setDeclined("boris");
    calls().ring("dm-1", anna());
    EXPECT_EQ(calls().incoming.peek(), std::nullopt);
    // An ignored ring changes nothing, so unlike a shown one it leaves the decline notice
    // standing.
    EXPECT_EQ(calls().declinedBy.peek(), "boris");
    EXPECT_TRUE(audio().scheduled.empty());
    EXPECT_FALSE(calls().ringing());

    rooms().last()->finishConnect();
    calls().ring("dm-1", anna());
    EXPECT_EQ(calls().incoming.peek(), std::nullopt);
}

TEST_F(CallStoreTest, ANewerOfferReplacesTheShownOneAndRestartsTheRingWithOneTimer)
{
    calls().ring("dm-1", anna());
    // The first ring's timer now has 1400 ms left. If the second ring did not cancel it, it would
    // fire within the 2400 ms below and the final count would be 8 instead of 6.
    page.advance(1000);
    PublicUser vera { "u-vera", "vera", "Вера", std::nullopt, std::nullopt };
    calls().ring("dm-2", vera);
    EXPECT_EQ(calls().incoming.peek(), (CallOffer { "dm-2", vera }));
    EXPECT_EQ(audio().scheduled.size(), 4u) << "the new ring starts from its first burst";
    EXPECT_EQ(page.platform.timers.pendingCount(), 1u);
    page.advance(2400);
    EXPECT_EQ(audio().scheduled.size(), 6u);
}

TEST_F(CallStoreTest, CancelRemovesOnlyTheOfferForItsRoom)
{
    calls().ring("dm-1", anna());
    // A cancel for another room must not silence the offer on screen.
    calls().cancel("dm-2");
    EXPECT_TRUE(calls().incoming.peek());
    EXPECT_TRUE(calls().ringing());
    calls().cancel("dm-1");
    EXPECT_EQ(calls().incoming.peek(), std::nullopt);
    EXPECT_FALSE(calls().ringing());
    // Ten seconds span four ring periods, so a timer left running would show up as extra tones.
    page.advance(10'000);
    EXPECT_EQ(audio().scheduled.size(), 2u);
}

TEST_F(CallStoreTest, DeclineStopsTheRingAndTellsTheServiceWhichRoom)
{
    openLink();
    // Declining with no offer shown must not send an event, since there is no room to name.
    calls().decline();
    EXPECT_TRUE(sent().empty()) << "nothing to decline";

    calls().ring("dm-1", anna());
    calls().decline();
    EXPECT_EQ(calls().incoming.peek(), std::nullopt);
    EXPECT_FALSE(calls().ringing());
    EXPECT_EQ(sent(), (std::vector<Sent> { Sent { "call:decline", { { "channelId", "dm-1" } } } }));

    // Without a link the offer still goes.
    closeRealtimeLink();
    // Declining is local first: the offer disappears even when the event cannot be delivered.
    calls().ring("dm-2", anna());
    calls().decline();
    EXPECT_EQ(calls().incoming.peek(), std::nullopt);
}

TEST_F(CallStoreTest, AcceptStopsTheRingBeforeJoiningTheRoomUnderTheCallersName)
{
    openLink();
    // The grant request stays unanswered, which freezes the join right after accept and lets the
    // test see the state in between.
    holdTokens = true;
    calls().ring("dm-1", anna());
    Future<Done> accepted = calls().accept();
    EXPECT_FALSE(calls().ringing()) << "silent before the join has even fetched its grant";
    EXPECT_EQ(calls().incoming.peek(), std::nullopt);
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Connecting);
    EXPECT_EQ(voice().channelName.peek(), "Анна");
    EXPECT_FALSE(accepted.isReady());

    // Clearing the flag affects later requests only; the one already pending has to be answered by
    // hand.
    holdTokens = false;
    ASSERT_EQ(page.platform.http.pending.size(), 1u);
    page.platform.http.respondNext(200, tokenBody);
    EXPECT_TRUE(accepted.isReady());
    EXPECT_EQ(voice().channelId.peek(), "dm-1");
    EXPECT_EQ(sent(), std::vector<Sent> { voiceJoin("dm-1") });

    // The offer was used up by the first accept, so a second one completes at once and opens no
    // further room.
    EXPECT_TRUE(calls().accept().isReady()) << "nothing to accept";
    EXPECT_EQ(rooms().rooms.size(), 1u);
}

TEST_F(CallStoreTest, WithoutAudioTheOfferIsShownSilently)
{
    // The ring needs an audio context. Without one neither tones nor the repeat timer are set up,
    // but the offer itself is still shown.
    audio().available = false;
    calls().ring("dm-1", anna());
    EXPECT_TRUE(calls().incoming.peek());
    EXPECT_TRUE(audio().scheduled.empty());
    EXPECT_EQ(page.platform.timers.pendingCount(), 0u) << "no repeat without a context";
}

TEST_F(CallStoreTest, EndingASignedInPeriodSilencesAndClearsEverything)
{
    calls().ring("dm-1", anna());
    calls().endPeriod();
    EXPECT_EQ(calls().incoming.peek(), std::nullopt);
    EXPECT_FALSE(calls().ringing());
    page.advance(10'000);
    EXPECT_EQ(audio().scheduled.size(), 2u);

    // The decline notice belongs to the signed-in period as well, even with no offer showing.
    calls().setDeclined("boris");
    calls().endPeriod();
    EXPECT_EQ(calls().declinedBy.peek(), std::nullopt);
}

}
}
