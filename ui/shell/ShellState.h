#pragma once

#include "api/Records.h"
#include "base/Reactive.h"

#include <optional>
#include <string>

namespace tovik {

// Which space dialog the rail opened; the overlay layer draws it and sets it back to None when
// it closes.
enum class SpaceDialogMode { None, CreateSpace, JoinSpace };

// The root shell's own state: made once with the shell and kept across sign-outs.
struct ShellState {
    Field<SpaceDialogMode> dialogMode { SpaceDialogMode::None };
    // The friend whose direct-message channel is open, handed to the conversation view.
    Field<std::optional<PublicUser>> peer;
    // The open conversation's name for its header: the friend's display name, or "канал".
    Field<std::string> channelName;
    // The channel chosen in the sidebar, until the channel store holds the open channel.
    Field<std::optional<std::string>> openChannelId;
};

}
