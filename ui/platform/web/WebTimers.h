/*
 * Keeps pending timers under ids of its own, apart from the browser's.
 */
#pragma once

#include "platform/Timers.h"
#include "platform/web/JsCallback.h"

#include <map>
#include <memory>

namespace tovik::web {

// setTimeout/clearTimeout and Date.now().
class WebTimers final : public Timers {
public:
    std::int64_t now() const override;
    TimerId setTimeout(std::int64_t delayMs, std::function<void()> callback) override;
    void clearTimeout(TimerId id) override;

private:
    struct Pending {
        // The browser's id, needed to cancel there; callers only see the TimerId key.
        int browserId { 0 };
        // Owns the function the browser will call, so it must outlast the wait.
        std::unique_ptr<JsCallback> fire;
        std::function<void()> callback;
    };
    TimerId m_nextId { 1 };
    std::map<TimerId, Pending> m_pending;
};

}
