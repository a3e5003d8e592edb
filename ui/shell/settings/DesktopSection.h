#pragma once

#include "dom/Node.h"

namespace tovik {

// "Настройки": what the desktop program does with its window and the session, kept by the host
// and read afresh each time the section opens: "Сворачивать в трей при закрытии" (dimmed and off
// where the desktop has no tray) and "Запускать при входе в систему". A change the host refuses
// falls back with "Не удалось сохранить". In the interface without the host (a plain web page)
// the section says these settings belong to the desktop program. Build inside a view.
dom::Node desktopSection();

}
