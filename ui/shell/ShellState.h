#pragma once

#include "api/Records.h"
#include "base/Reactive.h"

#include <optional>
#include <string>

namespace tovik {

// Which space dialog the rail opened; the overlay layer draws it and sets it back to None when
// it closes.
enum class SpaceDialogMode { None, CreateSpace, JoinSpace };

// The root shell's own state: made once with the shell; what of it belongs to the signed-in user
// (the open conversation, an open dialog) is reset when the signed-in period ends.
struct ShellState {
    Field<SpaceDialogMode> dialogMode { SpaceDialogMode::None };
    // The friend whose direct-message channel is open, handed to the conversation view.
    Field<std::optional<PublicUser>> peer;
    // The open conversation's name for its header: the friend's display name, or "канал".
    Field<std::string> channelName;
    // The code the join dialog opens with: an invite link's, or none when the rail opened it.
    Field<std::string> joinCode;
    // The tray's "Не беспокоить" is on: notifications are held.
    Field<bool> doNotDisturb { false };
};

// Opens the join dialog with the code in its field, afresh when one is open with another code.
inline void openJoinDialog(ShellState& state, const std::string& code)
{
    batch([&] {
        state.joinCode.set(code);
        state.dialogMode.set(SpaceDialogMode::JoinSpace);
    });
}

}
