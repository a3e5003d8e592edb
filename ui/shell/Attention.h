#pragma once

#include "session/SessionStore.h"
#include "shell/PreferencesStore.h"
#include "shell/RealtimeHandlers.h"
#include "shell/ShellState.h"

#include <vector>

namespace tovik {

// What tells the user of what they have not seen yet.
//
// The live events: "message:new" counts a message of someone else as unread unless its
// conversation is being read, and raises a notification when the user is not looking at that
// conversation (another one is open, or the window is not focused); "message:deleted" takes a
// counted message back; "read:updated" applies a position read in another program; "call:incoming"
// that rings raises a notification while the window is not focused. Registered after the rows of
// realtimeHandlers.
std::vector<RealtimeHandler> attentionHandlers(SessionStore& session);

// For as long as the current scope lives: the window's title and the tray's icon count the unread
// conversations ("(3) Tovik", "Tovik" when none); notifications follow the user's choices and are
// held while the tray's "Не беспокоить" is on, go when their conversation is read or their call is
// over, and a click on one opens its conversation.
void followAttention(SessionStore& session, PreferencesStore& preferences, ShellState& state);

// The window's title for this many unread conversations.
std::string windowTitle(int unreadConversations);

}
