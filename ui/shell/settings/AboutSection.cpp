/*
 * Builds the about page around the update store's stage, which drives the status line, the
 * button's caption, its disabled state and what a click does. The bindings read the stage with
 * get() and so follow it, while the click handler peeks at its value at that moment. The store is
 * held by reference and must outlive the page.
 */
#include "shell/settings/AboutSection.h"

#include "dom/Builder.h"

namespace tovik {

using dom::el;

std::string aboutStatusText(UpdateStage stage, const std::optional<std::string>& version)
{
    switch (stage) {
    case UpdateStage::Checking:
        return "Проверяем обновления...";
    case UpdateStage::Available:
        // Version "1.2" gives "Доступна версия 1.2"; without a version the text ends after the
        // space.
        return "Доступна версия " + version.value_or("");
    case UpdateStage::Downloading:
        return "Загрузка обновления...";
    case UpdateStage::Failed:
        return "Не удалось проверить обновления";
    case UpdateStage::Idle:
        return "У вас последняя версия";
    case UpdateStage::Ready:
        return {};
    }
    // Reached only by a value outside the enumeration; having no default case lets a compiler warn
    // when a new stage is not handled.
    return {};
}

dom::Node aboutSection(UpdateStore& updates)
{
    return el("div")
        .cls("about-section")
        .child(el("div")
                   .cls("about-product")
                   .child(el("img").cls("about-logo").attr("src", "/logo.png").attr("alt", "").attr("width", "48").attr("height", "48"))
                   .child(el("div")
                              .child(el("div").cls("about-name").text("Tovik"))
                              .child(el("div").cls("about-version").text("Версия 0.1.0"))))
        .child(el("div")
                   .cls("about-update")
                   .child(el("div").cls("about-status").attr("role", "status").bindText([&updates] {
                       return aboutStatusText(updates.stage.get(), updates.version.get());
                   }))
                   .child(el("button")
                              .cls("about-update-button")
                              .attr("type", "button")
                              .bindText([&updates] {
                                  // This condition must match the one in the click handler, or the
                                  // caption would promise a different action from the one that
                                  // runs.
                                  return updates.stage.get() == UpdateStage::Available ? "Установить обновление" : "Проверить обновления";
                              })
                              .bindDisabled([&updates] {
                                  // No second check or install can be started from here while one
                                  // is running.
                                  const UpdateStage stage = updates.stage.get();
                                  return stage == UpdateStage::Checking || stage == UpdateStage::Downloading;
                              })
                              .onClick([&updates] {
                                  // Available installs; from Idle, Failed or Ready a click starts
                                  // a new check.
                                  if (updates.stage.peek() == UpdateStage::Available)
                                      updates.install();
                                  else
                                      updates.check();
                              })))
        .child(el("p").cls("about-text").text("Приложение для общения с друзьями: текстовые каналы, голосовые комнаты, "
                                              "демонстрация экрана. Обновления приходят автоматически."));
}

}
