/*
 * Makes an invite code for a space and copies it. One InviteState is shared by the bindings, the
 * click handler and the pending answers: while it has no code a press asks the store for one, and
 * once it has, a press writes to the clipboard.
 */
#include "social/InviteButton.h"

#include "dom/Builder.h"
#include "platform/Platform.h"
#include "social/SocialIcons.h"

#include <memory>
#include <optional>

namespace tovik {

using dom::el;

namespace {

struct InviteState {
    Field<std::optional<std::string>> code;
    Field<bool> copied { false };
    // Plain flags, not fields, because nothing on the page follows them.
    bool creating { false };
    bool alive { true };
    Timer copiedTimer;
};

}

std::string inviteClipboardText(const std::string& code)
{
    return code + "\ntovik://invite/" + code;
}

dom::Node inviteButton(SocialStore& social, const std::string& spaceId)
{
    auto state = std::make_shared<InviteState>();
    // Pending answers keep the state in memory after the button is gone, so its end has to be
    // marked; they test `alive` before touching the fields or starting the timer.
    onCleanup([state] {
        state->alive = false;
        state->copiedTimer.stop();
    });

    auto press = [&social, spaceId, state] {
        if (const auto& code = state->code.peek()) {
            platform().clipboard.writeText(inviteClipboardText(*code)).then([state](const bool& written) {
                if (!written || !state->alive)
                    return;
                state->copied.set(true);
                state->copiedTimer.start(inviteCopiedMs, [state] { state->copied.set(false); });
            });
            return;
        }
        // One invite per button: presses while it is being made wait for it.
        if (state->creating)
            return;
        state->creating = true;
        social.createInvite(spaceId).then([state](const std::optional<std::string>& code) {
            // Reset on failure too: without a code the next press tries again.
            state->creating = false;
            if (code && state->alive)
                state->code.set(*code);
        });
    };

    return el("button")
        .cls("invite-button")
        .attr("type", "button")
        .bindAttr("title", [state]() -> std::optional<std::string> {
            return state->code.get() ? "Скопировать код и ссылку" : "Создать приглашение";
        })
        .bindClass("is-copied", [state] { return state->copied.get(); })
        .choose([state] { return state->copied.get(); }, [](bool copied) { return copied ? checkIcon(12) : copyIcon(12); })
        .child(el("span").cls("invite-button-label").bindText([state] { return state->code.get().value_or("Пригласить"); }))
        .onClick(press);
}

}
