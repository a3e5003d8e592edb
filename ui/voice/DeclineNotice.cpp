/*
 * Draws the notice from the store's declinedBy field: a name puts the status box into the layer,
 * and an empty field leaves the layer empty.
 */
#include "voice/DeclineNotice.h"

#include "dom/Builder.h"

namespace tovik {

using dom::el;
using dom::Node;

Node declineNotice(CallStore& calls)
{
    return el("div").cls("decline-notice-layer").choose([&calls] { return calls.declinedBy.get(); },
        [](const std::optional<std::string>& name) -> Node {
            if (!name)
                return {};
            return el("div").cls("decline-notice").attr("role", "status").text(*name + " отклонил звонок");
        });
}

}
