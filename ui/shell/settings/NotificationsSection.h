#pragma once

#include "dom/Node.h"
#include "shell/PreferencesStore.h"

namespace tovik {

// "Уведомления": whether the program raises system notifications of new messages and calls while
// the user is not looking, whether a tone sounds with them, and whether they show the message's
// text ("Показывать текст сообщения"). The tone and the text are choices of the notifications, so
// they are dimmed while those are off. Each choice is kept at once. Build inside a view.
dom::Node notificationsSection(PreferencesStore& preferences);

}
