/*
 * Hands out ids for offline callbacks and owns each browser-side function until removeListener()
 * is called with its id.
 */
#pragma once

#include "platform/Network.h"
#include "platform/web/JsCallback.h"

#include <map>
#include <memory>

namespace tovik::web {

// The window's "offline" event.
class WebNetwork final : public NetworkStatus {
public:
    ListenerId onOffline(std::function<void()> callback) override;
    void removeListener(ListenerId id) override;

private:
    ListenerId m_next { 1 };
    std::map<ListenerId, std::unique_ptr<JsCallback>> m_listeners;
};

}
