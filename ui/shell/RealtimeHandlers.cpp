#include "shell/RealtimeHandlers.h"

#include "api/ApiClient.h"
#include "chat/ChannelStore.h"
#include "realtime/Events.h"
#include "realtime/LinkSlot.h"

namespace tovik {

namespace {

// Payloads that do not have the record's shape change nothing.
template<class T, class Apply>
RealtimeHandler::Handle decoded(Apply apply)
{
    return [apply](const nlohmann::json& payload) {
        ApiResult<T> value = decode<T>(payload);
        if (value.ok())
            apply(value.value());
    };
}

}

std::vector<RealtimeHandler> realtimeHandlers()
{
    return {
        { "connect", [](const nlohmann::json&) {
             // Back from an outage (or a first connection): the open channel's live feed again.
             RealtimeLink* link = currentRealtimeLink();
             if (link && channelStore().channelId.peek())
                 link->emit(events::channelJoin, ChannelRef { *channelStore().channelId.peek() });
         } },
        { events::messageNew, decoded<Message>([](const Message& m) { channelStore().applyIncoming(m); }) },
        { events::messageUpdated, decoded<Message>([](const Message& m) { channelStore().applyIncoming(m); }) },
        { events::messageDeleted, decoded<MessageDeleted>([](const MessageDeleted& d) { channelStore().applyDeleted(d.id); }) },
        { events::typingUpdate, decoded<TypingUpdate>([](const TypingUpdate& t) { channelStore().setTyping(t.userId, t.typing); }) },
    };
}

}
