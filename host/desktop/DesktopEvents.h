#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tovik::desktop {

// What the desktop tells the interface, on the one channel its document listens on
// (listen_desktop_events): {"event": "invite", "code": text} for an invite link the program was
// started with or handed, {"event": "doNotDisturb", "on": bool} when the tray's "Не беспокоить"
// changes (the interface holds its notifications while it is on), and {"event": "quit"} when the
// program is about to end, so the interface leaves the voice room as a sign-out does and then
// says it is ready (ready_to_quit).
//
// The page never ends the program by itself: ready_to_quit only lets a quit that the host began
// go on. An invite that comes before a document listens is kept (the latest one) until one does;
// a listener learns at once that "Не беспокоить" is on.
class DesktopEvents {
public:
    using Send = std::function<void(std::uint32_t channel, std::uint32_t index, std::string payloadJson)>;

    explicit DesktopEvents(Send send) : send_(std::move(send)) {}

    // The document's listener; a kept invite is sent to it at once. A later listener replaces it.
    void listen(std::uint32_t channel);
    // The document went: nobody listens until the next one asks.
    void documentGone();

    void invite(std::string code);
    void doNotDisturb(bool on);

    // Asks the interface to get ready and runs `proceed` once it is, at once when nobody listens.
    // A quit already under way keeps its own `proceed`.
    void quit(std::function<void()> proceed);
    // The interface is ready. Nothing happens unless a quit is under way.
    void readyToQuit();
    // The interface did not answer in time: the quit goes on without it.
    void stopWaiting() { readyToQuit(); }
    bool quitting() const { return quitting_; }

private:
    void sendToListener(const std::string& payloadJson);

    Send send_;
    std::optional<std::uint32_t> listener_;
    std::uint32_t next_ = 0;
    std::optional<std::string> keptInvite_;
    bool doNotDisturb_ = false;
    bool quitting_ = false;
    std::function<void()> proceed_;
};

}
