/*
 * Builds the settings dialog from a section list and a content pane joined by one shared field,
 * the id of the selected section. A click in the list sets the id, and the pane reacts by building
 * the matching section through sectionContent. Closing goes the other way, through the preferences
 * store: the dialog only turns its open flag off and does not remove itself. The three stores are
 * passed by reference and must outlive the dialog.
 */
#include "shell/settings/SettingsDialog.h"

#include "dom/Builder.h"
#include "keyboard/ArrowNavigation.h"
#include "keyboard/EscapeLayers.h"
#include "look/DimmingLayer.h"
#include "look/IconButton.h"
#include "look/ModalDialog.h"
#include "shell/settings/AboutSection.h"
#include "shell/settings/AppearanceSection.h"
#include "shell/settings/DesktopSection.h"
#include "shell/settings/HotkeysSection.h"
#include "shell/settings/NotificationsSection.h"
#include "shell/settings/ProfileSection.h"
#include "shell/settings/SettingsIcons.h"
#include "shell/settings/SettingsSections.h"
#include "social/SocialIcons.h"

#include <memory>

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

using Selected = std::shared_ptr<Field<std::string>>;

Node sectionList(const Selected& selected)
{
    El list = el("nav").cls("settings-nav").child(el("div").cls("settings-nav-heading").text("Профиль"));
    arrowsThroughList(list, "settings-nav-item");
    for (const SettingsSection& section : settingsSections) {
        // Copied into a std::string so that the closures below own it and compare text, not
        // pointers.
        const std::string id = section.id;
        El item = el("button");
        // The dialog opens on its first section, which takes the focus: the keyboard starts there.
        if (&section == &settingsSections.front())
            item.autofocus();
        list.child(item
                       .cls("settings-nav-item")
                       .attr("type", "button")
                       .bindClass("is-selected", [selected, id] { return selected->get() == id; })
                       .bindAttr("aria-current", [selected, id] {
                           // Assistive technology learns the selected entry from this attribute;
                           // the others carry no value for it.
                           return selected->get() == id ? std::optional<std::string>("page") : std::nullopt;
                       })
                       .onClick([selected, id] { selected->set(id); })
                       .child(section.icon(16))
                       .child(el("span").text(section.label)));
    }
    return list;
}

Node sectionContent(SessionStore& session, PreferencesStore& preferences, UpdateStore& updates, const std::string& id)
{
    // The ids must match those in settingsSections. A section that gains content needs its branch
    // here, above the loop, or it keeps showing the placeholder.
    if (id == "profile")
        return profileSection(session);
    if (id == "settings")
        return desktopSection();
    if (id == "appearance")
        return appearanceSection(preferences);
    if (id == "notifications")
        return notificationsSection(preferences);
    if (id == "hotkeys")
        return hotkeysSection();
    if (id == "about")
        return aboutSection(updates);
    // Reached by ids without a branch above: a listed one gets the placeholder under its own
    // label, an unknown one an empty node.
    for (const SettingsSection& section : settingsSections) {
        if (section.id == id)
            return sectionPlaceholder(section.label);
    }
    return {};
}

}

Node sectionPlaceholder(const std::string& label)
{
    return el("div")
        .cls("section-placeholder")
        .child(el("h3").cls("settings-heading").text(label))
        .child(el("p").cls("section-placeholder-text").text("Раздел появится на следующих этапах разработки."));
}

Node settingsDialog(SessionStore& session, PreferencesStore& preferences, UpdateStore& updates)
{
    // Made on each call and shared by the list and the pane, so the choice is forgotten when the
    // dialog closes. The value must be one of the ids sectionContent knows.
    auto selected = std::make_shared<Field<std::string>>("profile");
    // The one way out, used by Escape, the cross and the dimming layer alike.
    auto close = [&preferences] { preferences.setProfileOpen(false); };
    closeOnEscape(close);

    // The section scrolls, and takes the focus for its keys to scroll it when it has no control.
    El content = el("div").cls("settings-content").attr("tabindex", "0");
    // sectionContent builds its section anew on each call, so coming back to the profile starts
    // with a new ProfileEditor and no open draft.
    content.choose([selected] { return selected->get(); },
        [&session, &preferences, &updates](const std::string& id) { return sectionContent(session, preferences, updates, id); });

    El panel = modalDialog("Настройки")
                   .cls("settings-panel")
                   .child(sectionList(selected))
                   .child(content)
                   // Beside the scrolling content, not in it: it stays in the corner while the
                   // section scrolls.
                   .child(iconButton("Закрыть", crossIcon(18)).cls("settings-close").onClick(close));
    return dimmingLayer(panel, close).cls("settings-layer");
}

}
