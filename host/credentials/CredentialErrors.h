#pragma once

#include "credentials/CredentialStore.h"

#include <string>

namespace tovik::credentials {

// The English text a failing command rejects with. The interface shows none of these texts; they
// exist for whoever reads the page's console.
std::string credentialErrorText(const StoreError& error);

}
