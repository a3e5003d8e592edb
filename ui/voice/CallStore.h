#pragma once

#include "api/Records.h"
#include "base/Future.h"
#include "base/Reactive.h"
#include "voice/RingTone.h"
#include "voice/VoiceSession.h"

#include <optional>
#include <string>

namespace tovik {

// A call offered to the user: the voice channel to join and who calls.
struct CallOffer {
    std::string channelId;
    PublicUser from;

    bool operator==(const CallOffer&) const = default;
};

// The incoming call on screen with its ring tone, and the notice that somebody declined the
// user's own call.
class CallStore {
public:
    explicit CallStore(VoiceSession& voice) : m_voice(voice) { }
    CallStore(const CallStore&) = delete;
    CallStore& operator=(const CallStore&) = delete;

    Field<std::optional<CallOffer>> incoming;
    Field<std::optional<std::string>> declinedBy;

    // "call:incoming": shows the offer and rings, unless the user is already in (or joining)
    // that very room. A newer offer replaces the one shown.
    void ring(const std::string& channelId, const PublicUser& caller);
    // Stops the ring and joins the offered room, captioned with the caller's name.
    Future<Done> accept();
    // Stops the ring and tells the service (skipped without a realtime link).
    void decline();
    // "call:cancelled": only the offer for that room goes.
    void cancel(const std::string& channelId);
    void setDeclined(std::optional<std::string> name) { declinedBy.set(std::move(name)); }
    // End of a signed-in period: no offer, no ring and no notice is left for the next person.
    void endPeriod();

    bool ringing() const { return m_tone.ringing(); }

private:
    VoiceSession& m_voice;
    RingTone m_tone;
};

// The process's call store, on the process's voice session.
CallStore& callStore();

}
