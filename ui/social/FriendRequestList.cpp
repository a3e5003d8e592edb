/*
 * Builds the sidebar's section of incoming friend requests, whose buttons hand the request's id to
 * the store. The rows follow the store's `incoming` field and nothing is removed here: a row goes
 * when the store drops its request.
 */
#include "social/FriendRequestList.h"

#include "dom/Builder.h"
#include "look/CutName.h"
#include "social/SocialIcons.h"

namespace tovik {

using dom::el;
using dom::Node;

Node sectionCaption(const std::string& text)
{
    return el("div").cls("group-caption section-caption").text(text);
}

// Rows are keyed by the request's id, so when one request goes the rows of the others can stay as
// they are.
Node friendRequestList(SocialStore& social)
{
    return el("section")
        .cls("friend-requests")
        .child(sectionCaption("Заявки в друзья"))
        .child(el("div").cls("friend-request-rows").keyedList([&social] { return social.incoming.get(); },
            [](const FriendRequest& request) { return request.id; },
            [&social](const FriendRequest& request) -> Node {
                // Copied because the click handlers run long after this builder has returned, when
                // the reference to the request may no longer hold.
                const std::string id = request.id;
                return el("div")
                    .cls("friend-request")
                    .child(cutName("span", "friend-request-name", [name = request.user.displayName] { return name; }))
                    .child(el("button")
                               .cls("friend-request-accept")
                               .attr("type", "button")
                               .attr("title", "Принять")
                               .attr("aria-label", "Принять")
                               .child(checkIcon(15))
                               .onClick([&social, id] { social.acceptRequest(id); }))
                    .child(el("button")
                               .cls("friend-request-decline")
                               .attr("type", "button")
                               .attr("title", "Отклонить")
                               .attr("aria-label", "Отклонить")
                               .child(crossIcon(15))
                               .onClick([&social, id] { social.declineRequest(id); }));
            }));
}

}
