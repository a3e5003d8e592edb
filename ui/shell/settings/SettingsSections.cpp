/*
 * Defines the table behind the settings dialog's section list and placeholder headings.
 */
#include "shell/settings/SettingsSections.h"

#include "shell/settings/SettingsIcons.h"

namespace tovik {

// The dialog picks content by these ids, so renaming "about" here alone would turn that section
// into a placeholder.
const std::array<SettingsSection, 8> settingsSections { {
    { "profile", "Мой профиль", personIcon },
    { "settings", "Настройки", gearIcon },
    { "appearance", "Внешний вид", monitorIcon },
    { "notifications", "Уведомления", bellIcon },
    { "privacy", "Конфиденциальность", padlockIcon },
    { "hotkeys", "Горячие клавиши", keyboardIcon },
    { "language", "Язык", globeIcon },
    { "about", "О программе", infoIcon },
} };

}
