#pragma once

#include "credentials/CredentialStore.h"

#include <string>

namespace tovik::credentials {

// What a command answers: the JSON text of its result, or its rejection text.
struct CommandOutcome {
    bool ok;
    std::string text;
};

// The three refresh-token commands over one generic credential, "refresh-token.com.tovik.app",
// holding the token as UTF-16LE without terminator. Nothing is kept between calls.
class RefreshTokenCommands {
public:
    explicit RefreshTokenCommands(CredentialStore& store) : store_(store) {}

    // null, or the rejection text. A token over 1,280 UTF-16 code units is refused and the stored
    // entry stays as it was.
    CommandOutcome save(std::string_view token);
    // Always answers: the token as a JSON string, or null on any failure or corrupt entry.
    // The caller wipes the answer once it has been delivered.
    CommandOutcome load();
    // null when deleted or when nothing was stored; the rejection text otherwise.
    CommandOutcome clear();

private:
    CredentialStore& store_;
};

}
