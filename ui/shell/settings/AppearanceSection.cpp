/*
 * Draws the theme choice as two cards that hold no state of their own: a click writes the theme
 * into the preferences store, and each card reads its selected look back from there. The store is
 * captured by reference and must outlive the view.
 */
#include "shell/settings/AppearanceSection.h"

#include "dom/Builder.h"

namespace tovik {

using dom::el;
using dom::Node;

namespace {

Node themeCard(PreferencesStore& preferences, const std::string& theme, const std::string& caption)
{
    // A stored theme of another name shows the light palette, so the light card is the current one.
    auto current = [&preferences, theme] { return (preferences.theme.get() == "dark") == (theme == "dark"); };
    // aria-pressed says "true" or "false" in both states, so the card that is not chosen is still
    // announced as a toggle.
    return el("button")
        .cls("theme-card theme-card-" + theme)
        .attr("type", "button")
        .bindClass("is-selected", current)
        .bindAttr("aria-pressed", [current] { return std::optional<std::string>(current() ? "true" : "false"); })
        .onClick([&preferences, theme] { preferences.setTheme(theme); })
        .child(el("div").cls("theme-card-preview"))
        .child(el("div").cls("theme-card-caption").text(caption));
}

}

Node appearanceSection(PreferencesStore& preferences)
{
    return el("div")
        .cls("appearance-section")
        .child(el("h3").cls("settings-heading").text("Тема оформления"))
        .child(el("div")
                   .cls("theme-cards")
                   .child(themeCard(preferences, "light", "Светлая"))
                   .child(themeCard(preferences, "dark", "Тёмная")));
}

}
