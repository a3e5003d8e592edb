#pragma once

#include "dom/Node.h"
#include "update/UpdateStore.h"

namespace tovik {

// The floating notice of the update flow: the offer ("Обновить"), the download's progress, or the
// failure ("Повторить"); "Позже" closes it for the rest of the process. Draws nothing unless
// an update is offered, downloading or failed. Build inside a view.
dom::Node updateBanner(UpdateStore& store);

}
