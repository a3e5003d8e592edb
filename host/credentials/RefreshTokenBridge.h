#pragma once

#include "bridge/CommandDispatcher.h"
#include "credentials/CredentialStore.h"

namespace tovik::credentials {

// Registers save_refresh_token, load_refresh_token and clear_refresh_token. They run to completion
// inside the call, on the thread that dispatches (the main thread), one at a time.
void addRefreshTokenCommands(bridge::CommandDispatcher& dispatcher, CredentialStore& store);

}
