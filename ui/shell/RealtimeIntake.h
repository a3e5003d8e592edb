#pragma once

#include "api/Records.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace tovik {

// How long the messages that came since the last frame may take to be applied before the frame is
// let go: the rest wait for the next one. Half a frame leaves the other half to input, painting and
// the link's heartbeat.
inline constexpr std::int64_t messageSliceBudgetMs = 8;
// Messages waiting beyond the channel store's bounds (heldMessageLimit, heldMessageBytes): the
// oldest go, as the store would trim them anyway once the newer ones are listed.
// How many waiting messages are applied in one change; the slice's budget is checked between.
inline constexpr std::size_t messageChunk = 100;

// Live events on their way from the link into the stores. Each event costs its decoding and a
// place in a queue; the stores and the screen change at most once a frame however many came:
// presence and typing updates are coalesced per user (the latest wins), and new, updated and
// deleted messages are applied in the order they came, in slices bounded by messageSliceBudgetMs.
// Nothing waits while the page is not drawn beyond what the stores would keep anyway.
class RealtimeIntake {
public:
    RealtimeIntake() = default;
    RealtimeIntake(const RealtimeIntake&) = delete;
    RealtimeIntake& operator=(const RealtimeIntake&) = delete;

    void presence(std::string userId, std::string status);
    void typing(std::string userId, bool typing);
    // "message:new", "message:updated" and "message:deleted".
    void incoming(Message message);
    void updated(Message message);
    void deleted(std::string messageId);

    // Drops whatever is still waiting: run when a signed-in period ends.
    void clear();

private:
    enum class MessageChange { New, Updated, Deleted };
    struct MessageEvent {
        MessageChange change { MessageChange::New };
        Message message; // for a deletion, only its id
    };

    void queue(MessageEvent event);

    void askForFrame();
    void applyFrame(std::uint64_t generation);
    void applyMessages();

    std::map<std::string, std::string> m_presence;
    std::map<std::string, bool> m_typing;
    std::deque<MessageEvent> m_messages;
    std::size_t m_waitingBytes { 0 };
    bool m_frameAsked { false };
    // Bumped by clear(): a frame asked for before finds nothing of its own to do.
    std::uint64_t m_generation { 0 };
};

// The process's intake.
RealtimeIntake& realtimeIntake();

}
