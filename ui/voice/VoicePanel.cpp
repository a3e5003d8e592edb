/*
 * Shows the voice session's state and sends the user's presses back to it. The session's status is
 * first reduced to a look, which picks an empty node, the error box or the room box; inside a box,
 * separate bindings read the session's fields for text, classes and icons. Clicks call the
 * session's methods and change nothing here directly, so the view follows only through those
 * fields. The callbacks keep a reference to the session, which must outlive the view.
 */
#include "voice/VoicePanel.h"

#include "dom/Builder.h"
#include "look/IconButton.h"
#include "look/NamedIcon.h"
#include "voice/VoiceIcons.h"

namespace tovik {

using dom::el;
using dom::Node;

// Only text codes have messages of their own. No code, a numeric code from a failed connect, or a
// text not listed here, which the session passes on from the service unchanged, ends at the
// general message.
std::string voiceErrorText(const std::optional<VoiceErrorCode>& code)
{
    if (code) {
        if (const std::string* text = std::get_if<std::string>(&*code)) {
            if (*text == "NOT_A_MEMBER")
                return "Нет доступа к этому каналу";
            if (*text == "CHANNEL_NOT_FOUND")
                return "Канал не найден";
            if (*text == "NOT_A_VOICE_CHANNEL")
                return "Это не голосовой канал";
            if (*text == "CONNECT_FAILED")
                return "Не удалось подключиться. Сервер голоса запущен?";
        }
    }
    return "Ошибка подключения";
}

namespace {

enum class PanelLook { None, Error, Room };

PanelLook lookOf(VoiceStatus status)
{
    switch (status) {
    case VoiceStatus::Idle:
        return PanelLook::None;
    case VoiceStatus::Error:
        return PanelLook::Error;
    // Connecting, Connected and Reconnecting share one look, so a short loss of the link keeps the
    // room box; the header tells the three apart.
    default:
        return PanelLook::Room;
    }
}

Node header(VoiceSession& voice)
{
    // True for every status but Connected. Within the room box that means Connecting or
    // Reconnecting, both shown with the spinning loader.
    auto settling = [&voice] { return voice.status.get() != VoiceStatus::Connected; };
    return el("div")
        .cls("voice-panel-header")
        .child(el("span").cls("voice-panel-state-icon").choose(settling, [](bool waiting) -> Node {
            if (waiting)
                return el("span").cls("voice-panel-loader spin").child(voiceLoaderIcon(14));
            return el("span").cls("voice-panel-live").child(voiceSpeakerIcon(14));
        }))
        .child(el("div")
                   .cls("voice-panel-caption")
                   .child(el("div").cls("voice-panel-state").bindText([&voice] {
                       switch (voice.status.get()) {
                       case VoiceStatus::Connecting:
                           return "Подключение...";
                       case VoiceStatus::Reconnecting:
                           return "Переподключение...";
                       default:
                           return "В голосовом канале";
                       }
                   }))
                   .child(el("div").cls("voice-panel-channel").bindText([&voice] { return voice.channelName.get(); })))
        .child(el("button")
                   .cls("voice-panel-leave")
                   .attr("type", "button")
                   .attr("title", "Отключиться")
                   .attr("aria-label", "Отключиться")
                   .child(phoneOffIcon(15))
                   .onClick([&voice] { voice.leave(); }));
}

// The row reads its participant through the field each time, so a change of speech, name or mute
// reaches the existing elements. The bindings hold the field by reference: it has to live as long
// as the row.
Node participantRow(const Field<VoiceParticipant>& participant)
{
    return el("li")
        .cls("voice-participant")
        .bindClass("is-speaking", [&participant] { return participant.get().speaking; })
        .child(el("span").cls("voice-participant-dot"))
        .child(el("span").cls("voice-participant-name").bindText([&participant] { return participant.get().name; }))
        .show([&participant] { return participant.get().muted; },
            [] { return namedIcon("Микрофон выключен", microphoneOffIcon(11)).cls("voice-participant-muted"); });
}

// The microphone button is disabled while the microphone is blocked: `toggleMute` would then flip
// and store the preference without switching the device. The sound button affects both switches,
// because deafening also mutes: from both off, one press sets `deafened` and `muted`, and the next
// restores the two.
Node switches(VoiceSession& voice)
{
    // Being blocked counts as off by itself. A failed microphone sets `muted` too, but ending
    // deafen can put `muted` back to false while the block remains. The lambda is copied into the
    // bindings, since this local is gone when they run.
    auto micOff = [&voice] { return voice.muted.get() || voice.micBlocked.get(); };
    return el("div")
        .cls("voice-panel-switches")
        .child(el("button")
                   .cls("voice-switch voice-switch-microphone")
                   .attr("type", "button")
                   .bindClass("is-off", micOff)
                   .bindDisabled([&voice] { return voice.micBlocked.get(); })
                   .bindAttr("title", [&voice]() -> std::optional<std::string> {
                       return voice.muted.get() ? "Включить микрофон" : "Выключить микрофон";
                   })
                   .choose(micOff, [](bool off) -> Node { return off ? microphoneOffIcon(14) : microphoneIcon(14); })
                   .child(el("span").cls("voice-switch-label").bindText([micOff] { return micOff() ? "Выкл" : "Микрофон"; }))
                   .onClick([&voice] { voice.toggleMute(); }))
        .child(el("button")
                   .cls("voice-switch voice-switch-sound")
                   .attr("type", "button")
                   .bindClass("is-off", [&voice] { return voice.deafened.get(); })
                   .bindAttr("title", [&voice]() -> std::optional<std::string> {
                       return voice.deafened.get() ? "Включить звук" : "Отключить звук";
                   })
                   .choose([&voice] { return voice.deafened.get(); },
                       [](bool off) -> Node { return off ? headphonesOffIcon(14) : headphonesIcon(14); })
                   .child(el("span").cls("voice-switch-label").bindText([&voice] { return voice.deafened.get() ? "Тихо" : "Звук"; }))
                   .onClick([&voice] { voice.toggleDeafen(); }));
}

// The participant list is absent until the room is up, because the session leaves `participants`
// empty while connecting. A change to Reconnecting alone does not clear it, so the rows stay
// through the interruption.
Node roomBox(VoiceSession& voice)
{
    return el("div")
        .cls("voice-panel")
        .child(header(voice))
        .show([&voice] { return !voice.participants.get().empty(); },
            [&voice] {
                // The session replaces the whole vector even when only the active speaker changes.
                // The identity is the key because it stays the same while name, speech and mute
                // vary; keying on one of those would make the same person look like a new row.
                return el("ul").cls("voice-panel-participants").keyedList([&voice] { return voice.participants.get(); },
                    [](const VoiceParticipant& p) { return p.identity; }, participantRow);
            })
        .show([&voice] { return voice.micBlocked.get(); },
            [] { return el("div").cls("voice-panel-blocked").text("Микрофон недоступен — проверьте разрешения в системе"); })
        .child(switches(voice));
}

}

Node voicePanel(VoiceSession& voice)
{
    // The selector returns the look rather than the status, so going from Connecting to Connected
    // yields `Room` both times.
    return el("div").cls("voice-panel-slot").choose([&voice] { return lookOf(voice.status.get()); }, [&voice](PanelLook look) -> Node {
        switch (look) {
        case PanelLook::None:
            return {};
        case PanelLook::Error:
            // Until the user puts it away (or the next join or leave): then the session is idle.
            return el("div")
                .cls("voice-panel voice-panel-error")
                .attr("role", "alert")
                .child(el("div").cls("voice-panel-error-text").bindText([&voice] { return voiceErrorText(voice.error.get()); }))
                .child(iconButton("Закрыть", crossIcon(14)).cls("voice-panel-dismiss").onClick([&voice] { voice.dismissError(); }));
        case PanelLook::Room:
            return roomBox(voice);
        }
        // Each look has returned above; this covers a value outside the enumeration and gives
        // every path a result.
        return {};
    });
}

}
