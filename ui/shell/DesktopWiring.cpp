#include "shell/DesktopWiring.h"

#include "desktop/DesktopHost.h"
#include "platform/Platform.h"
#include "session/TextRules.h"
#include "voice/VoiceSession.h"

#include <memory>

namespace tovik {

void wireDesktop(SessionStore& session, ShellState& state)
{
    if (!platform().hostBridge.present())
        return;
    // An invite that came while nobody was signed in waits for the next sign-in.
    auto waiting = std::make_shared<Field<std::optional<std::string>>>();
    listenToDesktop([waiting, &state](const DesktopEvent& event) {
        if (event.kind == DesktopEvent::Kind::Quit) {
            voiceSession().leave().then([](const Done&) { readyToQuit(); });
            return;
        }
        if (event.kind == DesktopEvent::Kind::DoNotDisturb) {
            state.doNotDisturb.set(event.on);
            return;
        }
        if (!trimText(event.code).empty())
            waiting->set(event.code);
    });
    effect([waiting, &session, &state] {
        const std::optional<std::string> code = waiting->get();
        if (!code || session.status.get() != SessionStatus::Authenticated)
            return;
        untrack([&] {
            waiting->set(std::nullopt);
            openJoinDialog(state, *code);
        });
    });
}

}
