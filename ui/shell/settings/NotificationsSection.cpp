/*
 * Builds three toggle rows over the preferences store. Each row reads its state from a store field
 * and hands a click back to the store's setter, so the rows keep no copy. The store is captured by
 * reference and must outlive the view.
 */
#include "shell/settings/NotificationsSection.h"

#include "dom/Builder.h"
#include "shell/settings/ToggleRow.h"

namespace tovik {

using dom::el;

namespace {

// Wraps a constant in the function type that a row's hint needs; the text is moved into the
// closure, as the parameter ends with the call.
std::function<std::string()> fixed(std::string text)
{
    return [text = std::move(text)] { return text; };
}

}

dom::Node notificationsSection(PreferencesStore& preferences)
{
    // Serves twice: as the state of the first row and as the enabled condition of the two rows
    // that depend on it.
    auto notifying = [&preferences] { return preferences.notifications.get(); };
    return el("div")
        .cls("notifications-section")
        .child(el("h3").cls("settings-heading").text("Уведомления"))
        .child(el("div")
                   .cls("toggle-rows")
                   .child(toggleRow({ "Показывать уведомления", fixed("О новых сообщениях и звонках, пока окно Tovik не на виду"),
                       notifying, [&preferences](bool on) { preferences.setNotifications(on); }, {} }))
                   .child(toggleRow({ "Звук уведомлений", fixed("Короткий сигнал при новом сообщении"),
                       [&preferences] { return preferences.notificationSound.get(); },
                       [&preferences](bool on) { preferences.setNotificationSound(on); }, notifying }))
                   .child(toggleRow({ "Показывать текст сообщения", fixed("Иначе в уведомлении будет только «Новое сообщение»"),
                       [&preferences] { return preferences.notificationText.get(); },
                       [&preferences](bool on) { preferences.setNotificationText(on); }, notifying })));
}

}
