/*
 * Carries an incoming call from its offer to its end. An offer is stored while the tone repeats;
 * accepting, declining, cancelling or the end of the period stops the tone and clears the offer.
 * Accepting then hands the room to the voice session, and declining goes out over the realtime
 * link.
 */
#include "voice/CallStore.h"

#include "realtime/Events.h"
#include "realtime/LinkSlot.h"

namespace tovik {

void CallStore::ring(const std::string& channelId, const PublicUser& caller)
{
    if (m_voice.channelId.peek() == channelId)
        return;
    batch([&] {
        incoming.set(CallOffer { channelId, caller });
        declinedBy.set(std::nullopt);
    });
    m_tone.start();
}

Future<Done> CallStore::accept()
{
    // Copied before the field is cleared, since the join below still needs the room and the name.
    std::optional<CallOffer> offer = incoming.peek();
    if (!offer)
        co_return Done {};
    m_tone.stop();
    incoming.set(std::nullopt);
    co_await m_voice.join(offer->channelId, offer->from.displayName);
    co_return Done {};
}

void CallStore::decline()
{
    std::optional<CallOffer> offer = incoming.peek();
    if (!offer)
        return;
    m_tone.stop();
    incoming.set(std::nullopt);
    if (RealtimeLink* link = currentRealtimeLink())
        link->emit(events::callDecline, ChannelRef { offer->channelId });
}

void CallStore::cancel(const std::string& channelId)
{
    if (!incoming.peek() || incoming.peek()->channelId != channelId)
        return;
    m_tone.stop();
    incoming.set(std::nullopt);
}

void CallStore::endPeriod()
{
    m_tone.stop();
    batch([&] {
        incoming.set(std::nullopt);
        declinedBy.set(std::nullopt);
    });
}

CallStore& callStore()
{
    static CallStore store(voiceSession());
    return store;
}

}
