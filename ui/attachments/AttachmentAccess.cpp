/*
 * Keeps one access token for attachment addresses, renews it on a timer and builds the addresses
 * that carry it. Callers without a token wait in a queue that the next successful answer empties.
 * Each request remembers the period it began in, and ending the period makes its late answer void.
 */
#include "attachments/AttachmentAccess.h"

#include "api/ApiClient.h"
#include "base/Coroutine.h"

#include <utility>

namespace tovik {

namespace {

std::string address(const Attachment& attachment, const std::string& suffix, const std::string& token, const char* extra = "")
{
    return apiBaseUrl() + "/attachments/" + pathSegment(attachment.id) + suffix + "?access=" + pathSegment(token) + extra;
}

}

void AttachmentAccess::begin()
{
    if (m_asking || token.peek())
        return;
    request();
}

void AttachmentAccess::end()
{
    // An answer still on its way finds a different number when it resumes and leaves without
    // storing a token or starting the timer.
    ++m_period;
    m_asking = false;
    m_renewal.stop();
    m_waiting.clear();
    token.set(std::nullopt);
}

void AttachmentAccess::withToken(std::function<void(const std::string& token)> use)
{
    if (const std::optional<std::string>& held = token.peek()) {
        use(*held);
        return;
    }
    m_waiting.push_back(std::move(use));
    begin();
}

void AttachmentAccess::request()
{
    m_asking = true;
    // The lambda takes its state as parameters because these are kept in the coroutine frame,
    // while captures would die with the temporary lambda.
    [](AttachmentAccess& self, std::uint64_t period) -> Future<Done> {
        auto answer = co_await apiPost("/attachments/access");
        if (period != self.m_period)
            co_return Done {};
        self.m_asking = false;
        if (answer.ok() && answer.value().contains("token") && answer.value()["token"].is_string()) {
            self.token.set(answer.value()["token"].get<std::string>());
            // The queue is swapped out first, so the loop does not depend on what a callback does
            // to m_waiting.
            for (auto& use : std::exchange(self.m_waiting, {}))
                use(*self.token.peek());
        }
        // A failure is tried again at the next renewal; pictures wait for a token meanwhile.
        self.m_renewal.start(attachmentAccessRenewMs, [&self] { self.request(); });
        co_return Done {};
    }(*this, m_period);
}

std::string AttachmentAccess::thumbnailAddress(const Attachment& attachment, const std::string& token)
{
    return address(attachment, "/thumbnail", token);
}

std::string AttachmentAccess::originalAddress(const Attachment& attachment, const std::string& token)
{
    return address(attachment, "", token);
}

std::string AttachmentAccess::downloadAddress(const Attachment& attachment, const std::string& token)
{
    return address(attachment, "", token, "&download=1");
}

AttachmentAccess& attachmentAccess()
{
    static AttachmentAccess instance;
    return instance;
}

}
