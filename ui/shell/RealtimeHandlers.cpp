#include "shell/RealtimeHandlers.h"

#include "realtime/Events.h"
#include "social/SocialStore.h"

namespace tovik {

namespace {

// Fetches friends, requests and spaces afresh; a failed reload leaves the lists as they were.
void reloadSocial(const nlohmann::json&)
{
    socialStore().load();
}

// Payloads are not validated: a member that is missing or not text reads as absent.
std::optional<std::string> textMember(const nlohmann::json& payload, const char* name)
{
    if (!payload.is_object())
        return std::nullopt;
    auto member = payload.find(name);
    if (member == payload.end() || !member->is_string())
        return std::nullopt;
    return member->get<std::string>();
}

void applyPresence(const nlohmann::json& payload)
{
    auto userId = textMember(payload, "userId");
    auto status = textMember(payload, "status");
    if (userId && status)
        socialStore().setPresence(*userId, *status);
}

}

std::vector<RealtimeHandler> realtimeHandlers()
{
    return {
        { events::presenceUpdate, applyPresence },
        { events::friendRequestNew, reloadSocial },
        { events::friendAccepted, reloadSocial },
        { events::friendRemoved, reloadSocial },
        { events::spaceUpdated, reloadSocial },
        { "connect", reloadSocial },
    };
}

}
