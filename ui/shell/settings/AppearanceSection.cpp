/*
 * Builds the controls for the theme and the chat text size directly on the preferences store.
 * Clicks and slider moves call the store's setters, and the selected card, slider position, size
 * labels and sample line are bound to its fields. The section keeps no copy of either choice, so
 * there is nothing to save or cancel.
 */
#include "shell/settings/AppearanceSection.h"

#include "dom/Builder.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace tovik {

using dom::el;
using dom::Node;

namespace {

Node themeCard(PreferencesStore& preferences, const std::string& theme, const std::string& caption)
{
    // A stored theme of another name shows the light palette, so the light card is the current one.
    auto current = [&preferences, theme] { return (preferences.theme.get() == "dark") == (theme == "dark"); };
    // With "dark" stored, the dark card compares true with true and is selected, and the light
    // card compares false with true and is not. Any other stored name turns that round, so exactly
    // one of the two cards is current.
    return el("button")
        .cls("theme-card theme-card-" + theme)
        .attr("type", "button")
        .bindClass("is-selected", current)
        .bindAttr("aria-pressed", [current] { return std::optional<std::string>(current() ? "true" : "false"); })
        .onClick([&preferences, theme] { preferences.setTheme(theme); })
        .child(el("div").cls("theme-card-preview"))
        .child(el("div").cls("theme-card-caption").text(caption));
}

// For reading only: CSS does not accept a length with a space in it, so the sample's font-size
// builds "16px" itself instead of using "16 px" from here.
std::string pixels(int size)
{
    return std::to_string(size) + " px";
}

// A slider over the sizes offered (arrow keys step it by a pixel), the size in words beside it, and
// a line of text drawn at that size.
Node chatTextSizeChoice(PreferencesStore& preferences)
{
    dom::El slider = el("input")
                         .cls("text-size-slider")
                         .attr("type", "range")
                         .attr("min", std::to_string(minChatTextSize))
                         .attr("max", std::to_string(maxChatTextSize))
                         .attr("step", "1")
                         .attr("aria-label", "Размер текста в чате")
                         .bindValue([&preferences] { return std::to_string(preferences.chatTextSize.get()); })
                         .bindAttr("aria-valuetext", [&preferences] { return std::optional<std::string>(pixels(preferences.chatTextSize.get())); });
    // The handler outlives the local `slider` builder, so it captures this node to read the
    // current value from.
    Node node = slider.node();
    slider.on("input", [&preferences, node](dom::Event&) {
        const std::string value = node.value();
        char* end = nullptr;
        const long size = std::strtol(value.c_str(), &end, 10);
        // Only a whole number is accepted: "18" passes, while an empty value leaves `end` at the
        // start and "18.5" stops at the point, and both are ignored. Clamping happens while the
        // value is still a long, so a huge number becomes the maximum before it is narrowed to
        // int.
        if (end != value.c_str() && *end == '\0')
            preferences.setChatTextSize(static_cast<int>(std::clamp<long>(size, minChatTextSize, maxChatTextSize)));
    });
    return el("div")
        .cls("text-size-choice")
        .child(el("div")
                   .cls("text-size-row")
                   .child(el("span").cls("text-size-edge").attr("aria-hidden", "true").text(pixels(minChatTextSize)))
                   .child(slider)
                   .child(el("span").cls("text-size-edge").attr("aria-hidden", "true").text(pixels(maxChatTextSize)))
                   .child(el("output").cls("text-size-value").bindText([&preferences] { return pixels(preferences.chatTextSize.get()); })))
        .child(el("p")
                   .cls("text-size-sample")
                   .bindStyle("font-size", [&preferences] { return std::to_string(preferences.chatTextSize.get()) + "px"; })
                   .text("Так будут выглядеть сообщения в чате"));
}

}

// The names passed here are what a click stores; the selected mark depends only on whether a name
// equals "dark".
Node appearanceSection(PreferencesStore& preferences)
{
    return el("div")
        .cls("appearance-section")
        .child(el("h3").cls("settings-heading").text("Тема оформления"))
        .child(el("div")
                   .cls("theme-cards")
                   .child(themeCard(preferences, "light", "Светлая"))
                   .child(themeCard(preferences, "dark", "Тёмная")))
        .child(el("h3").cls("settings-heading").text("Размер текста в чате"))
        .child(chatTextSizeChoice(preferences));
}

}
