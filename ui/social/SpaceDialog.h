#pragma once

#include "dom/Node.h"
#include "social/SocialStore.h"

#include <functional>
#include <string>

namespace tovik {

enum class SpaceDialogKind {
    CreateSpace,   // "Новое пространство"
    JoinSpace,     // "Присоединиться" with an invite code
    CreateChannel, // "Новый канал" in the space `channelIn`
};

// The dialog's line for the store's shared failure: the three invite refusals by code, one
// generic text for everything else.
std::string spaceDialogErrorText(const RequestError& error);

// The modal dialog that creates a space, joins one by invite code, or adds a text or voice
// channel to a space. Enter anywhere in its form submits it. It closes by its cross, by a press on
// the dimmed backdrop, or after a submission (create-space and join stay open on failure, and join
// also when the code leads into a space the user is in already: "Вы уже в этом пространстве");
// never by a key. `close` is called at most once, and never after the dialog is gone; `joined`,
// when given, just before the dialog closes after a join, with the space joined into. The field
// starts with `initialText` (an invite link's code), which the user still submits.
// Build inside a view.
dom::Node spaceDialog(SocialStore& social, SpaceDialogKind kind, std::string channelIn, std::function<void()> close,
    std::function<void(const Space&)> joined = nullptr, std::string initialText = {});

}
