#pragma once

#include "chat/ChannelStore.h"
#include "chat/MessageActions.h"
#include "dom/Node.h"

namespace tovik {

// "Удалить сообщение?" while the actions ask about a message: "Удалить" deletes it for everyone,
// "Отмена", Escape or a press beside the dialog keeps it. Either way the focus goes back to the
// message's row. Build inside a view.
dom::Node deleteMessageDialog(ChannelStore& channels, MessageActionState& actions);

}
