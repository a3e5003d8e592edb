#pragma once

#include "credentials/CredentialStore.h"

#include <functional>
#include <optional>
#include <string>

namespace tovik::credentials {

// The refresh-token commands' cases, run in order against every credential store backend: the
// in-memory store, the Linux keyring and the Windows Credential Manager. A backend's probe goes
// around the commands: it reads the stored blob back (nothing when there is no entry) and plants a
// blob the way another program writing the same entry would. Blobs are byte strings.
struct CredentialProbe {
    std::function<std::optional<std::string>()> storedBlob;
    std::function<void(const std::string& blob)> plant;
};

// Reports each failed case through GoogleTest, named by the case.
void runCredentialCommandTable(CredentialStore& store, const CredentialProbe& probe);

}
