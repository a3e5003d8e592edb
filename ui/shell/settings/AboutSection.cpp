#include "shell/settings/AboutSection.h"

#include "dom/Builder.h"

namespace tovik {

using dom::el;

dom::Node aboutSection()
{
    return el("div")
        .cls("about-section")
        .child(el("div")
                   .cls("about-product")
                   .child(el("img").cls("about-logo").attr("src", "/logo.png").attr("alt", "").attr("width", "48").attr("height", "48"))
                   .child(el("div")
                              .child(el("div").cls("about-name").text("Tovik"))
                              .child(el("div").cls("about-version").text("Версия 0.1.0"))))
        .child(el("p").cls("about-text").text("Приложение для общения с друзьями: текстовые каналы, голосовые комнаты, "
                                              "демонстрация экрана. Обновления приходят автоматически."));
}

}
