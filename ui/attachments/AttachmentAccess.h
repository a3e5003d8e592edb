#pragma once

#include "api/Records.h"
#include "base/Reactive.h"
#include "platform/Timers.h"

#include <cstdint>
#include <functional>
#include <vector>
#include <optional>
#include <string>

namespace tovik {

// How long an access token for attachment addresses is used before a new one is asked for: well
// inside the service's ten minutes, so an address built just before the change still opens.
inline constexpr std::int64_t attachmentAccessRenewMs = 4 * 60 * 1000;

// Addresses of attachments for elements that cannot send a header (a picture's src, a download):
// they carry a short-lived token of the service's (POST /attachments/access) that opens those
// reads and nothing else. The token is renewed while the signed-in period lasts.
class AttachmentAccess {
public:
    AttachmentAccess() = default;
    AttachmentAccess(const AttachmentAccess&) = delete;
    AttachmentAccess& operator=(const AttachmentAccess&) = delete;

    // None until the first token has come.
    Field<std::optional<std::string>> token;

    // Asks for a token unless one is held or on its way; renews it every attachmentAccessRenewMs.
    void begin();
    // The period ended: the token is forgotten, no renewal runs and what waited for one is dropped.
    void end();
    // Runs `use` with the token: at once when one is held, otherwise once the next one comes.
    void withToken(std::function<void(const std::string& token)> use);

    // The addresses with the token given.
    static std::string thumbnailAddress(const Attachment& attachment, const std::string& token);
    static std::string originalAddress(const Attachment& attachment, const std::string& token);
    // The original, offered as a file to save rather than shown.
    static std::string downloadAddress(const Attachment& attachment, const std::string& token);

private:
    void request();

    Timer m_renewal;
    std::vector<std::function<void(const std::string&)>> m_waiting;
    std::uint64_t m_period { 0 };
    bool m_asking { false };
};

AttachmentAccess& attachmentAccess();

}
