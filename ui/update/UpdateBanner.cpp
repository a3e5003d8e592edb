/*
 * Shows the state of an update as a banner in a layer that stays on the page and is empty when
 * there is nothing to say. The stage and the dismissal decide whether a banner is built and which
 * one; the progress and the version are bound inside it and follow the store by themselves. The
 * handlers and bindings hold the store by reference, so it has to outlive the nodes.
 */
#include "update/UpdateBanner.h"

#include "dom/Builder.h"
#include "look/IconButton.h"
#include "look/IconShapes.h"
#include "look/LineIcon.h"

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

// The default is the icon for Available: updateBanner() lets no stage through but that one and the
// two named here.
Node stageIcon(UpdateStage stage)
{
    switch (stage) {
    case UpdateStage::Downloading:
        // A loader circle, turned by the stylesheet.
        return lineIcon(18, { iconPath("M21 12a9 9 0 1 1-6.219-8.56") }).cls("update-banner-icon is-spinning").node();
    case UpdateStage::Failed:
        // Two circular arrows.
        return lineIcon(18, { iconPath("M21 12a9 9 0 0 0-9-9 9.75 9.75 0 0 0-6.74 2.74L3 8"), iconPath("M3 3v5h5"),
                            iconPath("M3 12a9 9 0 0 0 9 9 9.75 9.75 0 0 0 6.74-2.74L21 16"), iconPath("M16 16h5v5") })
            .cls("update-banner-icon is-failed")
            .node();
    default:
        // An arrow pointing down onto a line.
        return lineIcon(18, { iconPath("M12 17V3"), iconPath("m6 11 6 6 6-6"), iconPath("M19 21H5") }).cls("update-banner-icon").node();
    }
}

Node stageText(UpdateStore& store, UpdateStage stage)
{
    El block = el("div").cls("update-banner-text");
    switch (stage) {
    // The bar's width and the value told to assistive technology read the same progress, on a
    // scale of 0 to 100, so they cannot drift apart.
    case UpdateStage::Downloading:
        return block.child(el("div").cls("update-banner-title").text("Загрузка обновления"))
            .child(el("div")
                       .cls("update-banner-track")
                       .attr("role", "progressbar")
                       .attr("aria-valuemin", "0")
                       .attr("aria-valuemax", "100")
                       .bindAttr("aria-valuenow", [&store] { return std::to_string(store.progress.get()); })
                       .child(el("div").cls("update-banner-fill").bindStyle("width", [&store] {
                           return std::to_string(store.progress.get()) + "%";
                       })))
            .node();
    case UpdateStage::Failed:
        return block.child(el("div").cls("update-banner-title").text("Не удалось обновиться"))
            .child(el("div").cls("update-banner-note").text("Попробуйте позже"))
            .node();
    default:
        return block.child(el("div").cls("update-banner-title").bindText([&store] {
                   // Without a known version the sentence simply ends after its fixed words.
                   return "Доступно обновление " + store.version.get().value_or("");
               }))
            .child(el("div").cls("update-banner-note").text("Приложение перезапустится после установки"))
            .node();
    }
}

Node bannerFor(UpdateStore& store, UpdateStage stage)
{
    El banner = el("div").cls("update-banner").attr("role", "status").child(stageIcon(stage)).child(stageText(store, stage));
    // A running download offers neither button, so it cannot be started twice or put off from
    // here. In the other stages the action calls install() whatever its label: trying again is the
    // same call as the first attempt.
    if (stage != UpdateStage::Downloading) {
        banner.child(el("button")
                         .cls("update-banner-action")
                         .attr("type", "button")
                         .text(stage == UpdateStage::Failed ? "Повторить" : "Обновить")
                         .onClick([&store] { store.install(); }))
            .child(iconButton("Позже", lineIcon(15, { iconPath("M18 6 6 18"), iconPath("m6 6 12 12") })).onClick([&store] { store.dismiss(); }));
    }
    return banner.node();
}

}

Node updateBanner(UpdateStore& store)
{
    return el("div")
        .cls("update-banner-layer")
        .choose(
            [&store] {
                // Both fields are read on each run, before the stage is judged, so a change of
                // either one is noticed. A dismissal hides all three stages, a failure included.
                const auto stage = store.stage.get();
                const bool shown = !store.dismissed.get() &&
                    (stage == UpdateStage::Available || stage == UpdateStage::Downloading || stage == UpdateStage::Failed);
                return shown ? std::optional<UpdateStage>(stage) : std::nullopt;
            },
            [&store](const std::optional<UpdateStage>& stage) -> Node {
                if (!stage)
                    return {};
                return bannerFor(store, *stage);
            })
        .node();
}

}
