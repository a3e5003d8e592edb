/*
 * Gathers live events between paints and hands them to the stores in one callback per frame.
 * Presence and typing keep one value per user, while message events wait in a queue, because their
 * order matters. A frame applies presence and typing first, then messages until its time budget is
 * spent, and asks for another frame if some remain. Clearing starts a new generation, which makes
 * callbacks already asked for do nothing.
 */
#include "shell/RealtimeIntake.h"

#include "base/Reactive.h"
#include "chat/ChannelStore.h"
#include "dom/Document.h"
#include "platform/Platform.h"
#include "social/SocialStore.h"

#include <utility>
#include <vector>

namespace tovik {

void RealtimeIntake::presence(std::string userId, std::string status)
{
    // A later status for the same user replaces the waiting one, so only the last reaches the
    // store.
    m_presence[std::move(userId)] = std::move(status);
    askForFrame();
}

void RealtimeIntake::typing(std::string userId, bool typing)
{
    m_typing[std::move(userId)] = typing;
    askForFrame();
}

void RealtimeIntake::incoming(Message message)
{
    queue(MessageEvent { MessageChange::New, std::move(message) });
}

void RealtimeIntake::updated(Message message)
{
    queue(MessageEvent { MessageChange::Updated, std::move(message) });
}

void RealtimeIntake::deleted(std::string messageId)
{
    MessageEvent event { MessageChange::Deleted, {} };
    event.message.id = std::move(messageId);
    queue(std::move(event));
}

void RealtimeIntake::queue(MessageEvent event)
{
    m_waitingBytes += messageFootprint(event.message);
    // The newest event stays even if it alone exceeds the byte limit; older ones are dropped from
    // the front, unapplied.
    m_messages.push_back(std::move(event));
    // While no frame is drawn, no more waits than the list would hold.
    while (m_messages.size() > 1 && (m_messages.size() > heldMessageLimit || m_waitingBytes > heldMessageBytes)) {
        m_waitingBytes -= messageFootprint(m_messages.front().message);
        m_messages.pop_front();
    }
    askForFrame();
}

void RealtimeIntake::clear()
{
    // A callback asked for under generation 3 finds 4 and returns. Lowering the flag as well lets
    // the next event ask for its own frame.
    ++m_generation;
    m_frameAsked = false;
    m_presence.clear();
    m_typing.clear();
    std::deque<MessageEvent>().swap(m_messages);
    m_waitingBytes = 0;
}

void RealtimeIntake::askForFrame()
{
    if (std::exchange(m_frameAsked, true))
        return;
    dom::document().beforeNextPaint([this, generation = m_generation] { applyFrame(generation); });
}

void RealtimeIntake::applyFrame(std::uint64_t generation)
{
    if (generation != m_generation)
        return;
    // Lowered before the stores are called, so an event that arrives meanwhile can ask for a new
    // frame.
    m_frameAsked = false;
    auto presence = std::exchange(m_presence, {});
    auto typing = std::exchange(m_typing, {});
    batch([&] {
        if (!presence.empty())
            socialStore().setPresence(presence);
        if (!typing.empty())
            channelStore().setTyping(typing);
    });
    applyMessages();
    if (!m_messages.empty())
        askForFrame();
}

// New messages are applied as a run. With New, New, Updated, New waiting, and room in the chunk,
// the first pass applies two together and stops; the second applies the update, then the last
// message.
void RealtimeIntake::applyMessages()
{
    if (m_messages.empty())
        return;
    Timers& timers = platform().timers;
    const std::int64_t start = timers.now();
    // At least one chunk a frame, so that a slow page still gets through the queue.
    do {
        std::vector<Message> run;
        std::size_t taken = 0;
        batch([&] {
            while (!m_messages.empty() && taken < messageChunk) {
                MessageEvent& event = m_messages.front();
                // An update or a deletion applies after the messages that came before it.
                if (event.change != MessageChange::New && !run.empty())
                    break;
                // Subtracted before the move below, which would leave the message without the
                // contents being measured.
                m_waitingBytes -= messageFootprint(event.message);
                if (event.change == MessageChange::Deleted)
                    channelStore().applyDeleted(event.message.id);
                else if (event.change == MessageChange::Updated)
                    channelStore().applyUpdated({ event.message });
                else
                    run.push_back(std::move(event.message));
                m_messages.pop_front();
                ++taken;
            }
            if (!run.empty())
                channelStore().applyIncoming(run);
        });
    } while (!m_messages.empty() && timers.now() - start < messageSliceBudgetMs);
    // A burst's queue gives its memory back.
    if (m_messages.empty()) {
        std::deque<MessageEvent>().swap(m_messages);
        m_waitingBytes = 0;
    }
}

RealtimeIntake& realtimeIntake()
{
    static RealtimeIntake intake;
    return intake;
}

}
