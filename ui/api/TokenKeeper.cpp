/*
 * Keeps the refresh token in memory and mirrors it to the host bridge when one is present,
 * otherwise to the platform's storage. init() fills the memory copy; save() and clear() change it
 * at once and then pass the change on. m_changes counts changes made outside init(), so that a
 * waiting init() can tell that its answer is stale.
 */
#include "api/TokenKeeper.h"

#include "api/ApiClient.h"
#include "platform/Platform.h"

namespace tovik {

namespace {
const char* const storageKey = "tovik-refresh";
}

TokenKeeper& tokenKeeper()
{
    static TokenKeeper keeper;
    return keeper;
}

Future<Done> TokenKeeper::init()
{
    auto& host = platform().hostBridge;
    if (!host.present()) {
        m_cached = platform().storage.get(storageKey);
        co_return Done {};
    }
    const std::uint64_t changesBefore = m_changes;
    auto answer = co_await host.invoke("load_refresh_token", nlohmann::json::object());
    // A save or clear made while the host was reading is newer than what it read.
    if (m_changes != changesBefore)
        co_return Done {};
    // A failed answer or one that is not text counts as no token.
    if (answer.ok() && answer.value().is_string())
        m_cached = answer.value().get<std::string>();
    else
        m_cached.reset();
    co_return Done {};
}

void TokenKeeper::save(const std::string& token)
{
    m_cached = token;
    ++m_changes;
    auto& host = platform().hostBridge;
    if (host.present())
        host.invoke("save_refresh_token", nlohmann::json { { "token", token } }); // not awaited; failures ignored
    else
        platform().storage.set(storageKey, token);
}

void TokenKeeper::clear()
{
    m_cached.reset();
    ++m_changes;
    auto& host = platform().hostBridge;
    if (host.present())
        host.invoke("clear_refresh_token", nlohmann::json::object()); // not awaited; failures ignored
    else
        platform().storage.remove(storageKey);
}

Future<bool> TokenKeeper::restoreByRefresh()
{
    if (!get())
        co_return false;
    auto outcome = co_await sharedRefresh();
    co_return outcome.ok();
}

// Leaves the stored token in place. The count still rises, so an init() already waiting does not
// bring the token back.
void TokenKeeper::reset()
{
    m_cached.reset();
    ++m_changes;
}

}
