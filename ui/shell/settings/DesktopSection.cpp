/*
 * Shows the desktop host's settings as two toggles and sends changes back to the host. Opening the
 * section starts a load, whose answer chooses between the rows and an error note. A toggle updates
 * the shared state at once, then the host's reply confirms or reverts it. Load and save replies
 * can arrive after the section is gone, so both check a flag held in that state.
 */
#include "shell/settings/DesktopSection.h"

#include "desktop/DesktopHost.h"
#include "dom/Builder.h"
#include "platform/Platform.h"
#include "shell/settings/ToggleRow.h"

#include <memory>

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

enum class Loading { Waiting, Loaded, Failed };

struct SectionState {
    Field<Loading> loading { Loading::Waiting };
    Field<DesktopSettings> settings;
    Field<bool> saving { false };
    Field<bool> failed { false };
    // Cleared when the section is taken down. Pending replies share ownership of the state, so
    // they can still read this flag and then leave the fields alone.
    bool alive { true };
};

using StatePtr = std::shared_ptr<SectionState>;

void change(const StatePtr& state, DesktopSetting setting, bool on)
{
    // One save runs at a time. A second change is dropped, because a reply replaces the whole
    // settings record and an earlier one could overwrite a later choice.
    if (state->saving.peek())
        return;
    // Shown at once; the host's answer settles it.
    DesktopSettings shown = state->settings.peek();
    (setting == DesktopSetting::CloseToTray ? shown.closeToTray : shown.startWithSession) = on;
    const DesktopSettings before = state->settings.peek();
    batch([&] {
        state->settings.set(shown);
        state->saving.set(true);
        state->failed.set(false);
    });
    saveDesktopSetting(setting, on).then([state, before](const std::optional<DesktopSettings>& saved) {
        if (!state->alive)
            return;
        batch([&] {
            // Turning a setting from off to on shows it on immediately. If the host returns a
            // record, that record is used even where it differs; if it returns nothing, `before`
            // puts the setting back to off and the error line appears.
            state->settings.set(saved.value_or(before));
            state->failed.set(!saved);
            state->saving.set(false);
        });
    });
}

Node rows(const StatePtr& state)
{
    auto settings = [state] { return state->settings.get(); };
    // Closing to the tray needs both a tray and no save under way; starting with the session needs
    // only the latter, and without a tray just its description changes.
    return el("div")
        .cls("toggle-rows")
        .child(toggleRow({
            "Сворачивать в трей при закрытии",
            [settings] {
                return settings().trayAvailable ? std::string("Tovik останется в трее и продолжит получать сообщения и звонки")
                                                : std::string("Недоступно: рабочий стол не показывает значки в трее");
            },
            [settings] { return settings().closeToTray; },
            [state](bool on) { change(state, DesktopSetting::CloseToTray, on); },
            [state, settings] { return settings().trayAvailable && !state->saving.get(); },
        }))
        .child(toggleRow({
            "Запускать при входе в систему",
            [settings] {
                return settings().trayAvailable ? std::string("Tovik запустится свёрнутым в трей") : std::string("Tovik запустится свёрнутым");
            },
            [settings] { return settings().startWithSession; },
            [state](bool on) { change(state, DesktopSetting::StartWithSession, on); },
            [state] { return !state->saving.get(); },
        }))
        .show([state] { return state->failed.get(); },
            [] { return Node(el("p").cls("desktop-section-error").attr("role", "alert").text("Не удалось сохранить")); });
}

}

Node desktopSection()
{
    El section = el("div").cls("desktop-section").child(el("h3").cls("settings-heading").text("Настройки"));
    // Returns before creating any state, so no load is requested where there is no host to answer
    // it.
    if (!platform().hostBridge.present())
        return section.child(el("p").cls("desktop-section-note").text("Эти настройки есть в приложении Tovik для компьютера."));

    auto state = std::make_shared<SectionState>();
    onCleanup([state] { state->alive = false; });
    loadDesktopSettings().then([state](const std::optional<DesktopSettings>& loaded) {
        if (!state->alive)
            return;
        batch([&] {
            // The settings and the stage change in one batch, so the rows are not drawn from
            // default values. A failed load leaves the defaults in place, but the rows are never
            // built then.
            if (loaded)
                state->settings.set(*loaded);
            state->loading.set(loaded ? Loading::Loaded : Loading::Failed);
        });
    });
    return section.choose([state] { return state->loading.get(); }, [state](Loading loading) -> Node {
        switch (loading) {
        case Loading::Waiting:
            // Nothing is drawn below the heading while the host has yet to answer.
            return {};
        case Loading::Loaded:
            return rows(state);
        case Loading::Failed:
            break;
        }
        return el("p").cls("desktop-section-note").text("Не удалось загрузить настройки");
    });
}

}
