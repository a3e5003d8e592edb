/*
 * Builds the list of keyboard shortcuts and looks a key press up in it. A row carries the text for
 * the sheet and, where the window itself acts, the chord to match, so both uses read one list. The
 * list is built on first use and only read afterwards.
 */
#include "shell/Shortcuts.h"

namespace tovik {

namespace {

KeyChord chord(bool ctrl, bool alt, bool shift, std::vector<std::string> keys, std::vector<std::string> codes = {})
{
    KeyChord made;
    made.ctrl = ctrl;
    made.alt = alt;
    made.shift = shift;
    made.keys = std::move(keys);
    made.codes = std::move(codes);
    return made;
}

// Ctrl with a key that some layouts type with Shift (Ctrl++ is Ctrl+Shift+= on most), or the keypad.
KeyChord ctrlAnyShift(std::vector<std::string> keys, std::vector<std::string> codes)
{
    KeyChord made = chord(true, false, false, std::move(keys), std::move(codes));
    made.anyShift = true;
    return made;
}

std::vector<Shortcut> makeTable()
{
    // The sheet starts a new section wherever the group text changes, so a row placed away from
    // its group would produce a second heading with the same words.
    const std::string navigation = "Навигация";
    const std::string messages = "Сообщения";
    const std::string voice = "Голос";
    const std::string window = "Окно";
    using A = ShortcutAction;
    // The printed keys and the chord are separate values: changing a shortcut means changing both.
    // Letter chords list both cases and the physical code, since on a Russian layout the M key
    // types neither "M" nor "m" while its code is still KeyM.
    return {
        { navigation, { "Ctrl", "K" }, "Найти беседу или сообщение", A::None, {} },
        { navigation, { "Alt", "↑" }, "Предыдущая беседа", A::PreviousConversation, chord(false, true, false, { "ArrowUp" }) },
        { navigation, { "Alt", "↓" }, "Следующая беседа", A::NextConversation, chord(false, true, false, { "ArrowDown" }) },
        { navigation, { "Alt", "Shift", "↑" }, "Предыдущая непрочитанная беседа", A::PreviousUnread,
            chord(false, true, true, { "ArrowUp" }) },
        { navigation, { "Alt", "Shift", "↓" }, "Следующая непрочитанная беседа", A::NextUnread, chord(false, true, true, { "ArrowDown" }) },
        { navigation, { "↑ ↓" }, "Перейти по списку бесед, каналов или стикеров", A::None, {} },
        { navigation, { "Enter" }, "Открыть выбранное", A::None, {} },
        { navigation, { "Esc" }, "Закрыть окно, панель или форму", A::None, {} },
        // The regions of the window go round by themselves (look/Landmarks).
        { navigation, { "F6" }, "Следующая область окна", A::None, {} },
        { navigation, { "Shift", "F6" }, "Предыдущая область окна", A::None, {} },
        { messages, { "Ctrl", "F" }, "Найти в открытой беседе", A::None, {} },
        { messages, { "Enter" }, "Отправить сообщение", A::None, {} },
        { messages, { "↑" }, "Изменить своё последнее сообщение (в пустом поле)", A::None, {} },
        { messages, { "R" }, "Ответить на выбранное сообщение", A::None, {} },
        { messages, { "E" }, "Изменить выбранное сообщение", A::None, {} },
        { messages, { "Delete" }, "Удалить выбранное сообщение", A::None, {} },
        { voice, { "Ctrl", "Shift", "M" }, "Включить или выключить микрофон", A::ToggleMute, chord(true, false, true, { "M", "m" }, { "KeyM" }) },
        { voice, { "Ctrl", "Shift", "D" }, "Включить или отключить звук", A::ToggleDeafen, chord(true, false, true, { "D", "d" }, { "KeyD" }) },
        { window, { "Ctrl", "=" }, "Увеличить масштаб", A::ZoomIn, ctrlAnyShift({ "=", "+" }, { "Equal", "NumpadAdd" }) },
        { window, { "Ctrl", "-" }, "Уменьшить масштаб", A::ZoomOut, ctrlAnyShift({ "-", "_" }, { "Minus", "NumpadSubtract" }) },
        { window, { "Ctrl", "0" }, "Обычный масштаб", A::ZoomReset, chord(true, false, false, { "0" }, { "Digit0", "Numpad0" }) },
        // "/" is typed with Shift on some layouts; on the Russian one the key types ".".
        { window, { "Ctrl", "/" }, "Горячие клавиши", A::ShortcutSheet, ctrlAnyShift({ "/" }, { "Slash", "NumpadDivide" }) },
    };
}

}

const std::vector<Shortcut>& shortcutTable()
{
    // Built once and kept until the program exits, so the references callers hold into its rows
    // stay valid.
    static const std::vector<Shortcut> table = makeTable();
    return table;
}

std::optional<ShortcutAction> shortcutFor(const dom::Event& event)
{
    // The first matching row wins, so order matters if two chords ever overlap. The None test
    // comes first and keeps the empty chord of a display-only row from being compared.
    // Ctrl+Shift+M goes past the sixteen navigation and message rows and returns ToggleMute.
    for (const Shortcut& shortcut : shortcutTable()) {
        if (shortcut.action != ShortcutAction::None && shortcut.chord.matches(event))
            return shortcut.action;
    }
    return std::nullopt;
}

}
