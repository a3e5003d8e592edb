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
            // The name is isolated so that direction marks inside it cannot turn the sentence round.
            return el("div").cls("decline-notice").attr("role", "status").child(el("bdi").text(*name)).child(dom::text(" отклонил звонок"));
        });
}

}
