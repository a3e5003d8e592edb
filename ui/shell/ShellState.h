#pragma once

#include "base/Reactive.h"

namespace tovik {

// Which space dialog the rail opened; the overlay layer draws it and sets it back to None when
// it closes.
enum class SpaceDialogMode { None, CreateSpace, JoinSpace };

// The root shell's own state: made once with the shell and kept across sign-outs.
struct ShellState {
    Field<SpaceDialogMode> dialogMode { SpaceDialogMode::None };
};

}
