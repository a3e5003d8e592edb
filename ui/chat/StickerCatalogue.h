#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tovik {

// A sticker's id is also its picture's file name: "/stickers/" + id + ".png".
struct Sticker {
    std::string_view id;
    std::string_view label;
};

// The twenty built-in stickers, in the order the picker shows them.
inline constexpr std::array<Sticker, 20> stickerCatalogue { {
    { "privet", "Привет!" },
    { "kak-dela", "Как дела?" },
    { "otlichno", "Отлично!" },
    { "podumayu", "Подумаю..." },
    { "muzyka", "Слушаю музыку" },
    { "rabotayu", "Работаю" },
    { "est-ideya", "Есть идея!" },
    { "wow", "Вау!" },
    { "spasibo", "Спасибо!" },
    { "sekundu", "Секунду..." },
    { "okey", "Окей!" },
    { "ponyal", "Понял" },
    { "pognali", "Погнали!" },
    { "ura", "Ура!" },
    { "splyu", "Сплю" },
    { "vopros", "Вопрос" },
    { "izvini", "Извини" },
    { "nravitsya", "Нравится!" },
    { "zhal", "Жаль" },
    { "poka", "Пока!" },
} };

// The catalogue entry with this id, or null: a message may carry an id this build does not know.
const Sticker* findSticker(std::string_view id);

std::string stickerImagePath(std::string_view id);

}
