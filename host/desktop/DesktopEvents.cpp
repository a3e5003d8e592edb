/*
 * Turns desktop happenings into JSON messages for the one listening document. Without a listener,
 * an invite waits, the quiet state is remembered, and a quit goes ahead at once.
 */
#include "desktop/DesktopEvents.h"

#include <nlohmann/json.hpp>

namespace tovik::desktop {

void DesktopEvents::listen(std::uint32_t channel)
{
    listener_ = channel;
    // Message indexes count per listener, so a new one starts again at 0.
    next_ = 0;
    if (doNotDisturb_)
        doNotDisturb(true);
    if (keptInvite_) {
        auto code = std::move(*keptInvite_);
        keptInvite_.reset();
        invite(std::move(code));
    }
}

void DesktopEvents::documentGone()
{
    listener_.reset();
    // Nobody is left to answer.
    if (quitting_)
        readyToQuit();
}

void DesktopEvents::invite(std::string code)
{
    if (!listener_) {
        keptInvite_ = std::move(code);
        return;
    }
    sendToListener(nlohmann::json{{"event", "invite"}, {"code", std::move(code)}}.dump());
}

void DesktopEvents::doNotDisturb(bool on)
{
    doNotDisturb_ = on;
    if (listener_)
        sendToListener(nlohmann::json{{"event", "doNotDisturb"}, {"on", on}}.dump());
}

void DesktopEvents::quit(std::function<void()> proceed)
{
    if (quitting_)
        return;
    quitting_ = true;
    proceed_ = std::move(proceed);
    if (!listener_) {
        readyToQuit();
        return;
    }
    sendToListener(R"({"event":"quit"})");
}

void DesktopEvents::readyToQuit()
{
    if (!quitting_ || !proceed_)
        return;
    // Emptying proceed_ before the call makes it run once: an answer and a timeout may both
    // arrive, and the second finds nothing to run. quitting_ stays true.
    auto proceed = std::move(proceed_);
    proceed_ = nullptr;
    proceed();
}

void DesktopEvents::sendToListener(const std::string& payloadJson)
{
    send_(*listener_, next_++, payloadJson);
}

}
