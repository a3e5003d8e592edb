#pragma once

#include "base/Future.h"
#include "base/Result.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tovik {

// Keeps the refresh token across restarts: in the host's credential store when the host bridge is
// present, otherwise in local storage under "tovik-refresh". A cache in memory answers get() at
// once; save() and clear() update it before persisting without waiting, so get() always reflects
// the latest call. Persistence failures are swallowed.
class TokenKeeper {
public:
    // Loads the persisted token into the cache; completes normally whatever happens.
    Future<Done> init();
    std::optional<std::string> get() const { return m_cached; }
    void save(const std::string& token);
    void clear();
    // True when the stored token produced a fresh pair of tokens; false otherwise, never fails.
    // Without a stored token nothing is sent.
    Future<bool> restoreByRefresh();

    // Back to the state at process start; for tests.
    void reset();

private:
    std::optional<std::string> m_cached;
    // Counts save/clear calls, so a load that answers after one of them does not undo it.
    std::uint64_t m_changes { 0 };
};

TokenKeeper& tokenKeeper();

}
