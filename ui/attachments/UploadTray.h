#pragma once

#include "api/ApiError.h"
#include "api/Records.h"
#include "base/Reactive.h"
#include "platform/LocalFiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

// At most this many files go with one message (the service's own limit).
inline constexpr std::size_t attachmentsPerMessage = 10;

// One file on its way to a message: uploading (with the bytes sent so far), uploaded (with the
// service's record), or failed (with the reason shown on its card).
struct PendingUpload {
    enum class State { Uploading, Uploaded, Failed };

    std::uint32_t key { 0 };
    std::string channelId;
    LocalFile file;
    State state { State::Uploading };
    std::int64_t sent { 0 };
    std::optional<Attachment> uploaded;
    std::string error;

    bool operator==(const PendingUpload&) const = default;
};

// The reason shown on a failed upload's card, for the service's refusal or a lost connection.
std::string uploadErrorText(const ApiFailure& failure);

// The files chosen, pasted or dropped in each conversation, shown as cards above the composer
// until they are sent: each is uploaded at once to its channel; a failed one can be tried again or
// removed. A message takes them only when every one of its channel is uploaded. The files stay
// the page's until removed or sent (LocalFiles::release).
class UploadTray {
public:
    UploadTray() = default;
    UploadTray(const UploadTray&) = delete;
    UploadTray& operator=(const UploadTray&) = delete;

    // Every conversation's, in the order added.
    Field<std::vector<PendingUpload>> uploads;

    // Adds the files to the channel's tray and starts their uploads; those past
    // attachmentsPerMessage in that tray are let go at once.
    void add(const std::string& channelId, const std::vector<LocalFile>& files);
    void retry(std::uint32_t key);
    void remove(std::uint32_t key);

    std::vector<PendingUpload> of(const std::string& channelId) const;
    // The channel has uploads and every one is uploaded.
    bool ready(const std::string& channelId) const;
    // The channel has an upload that is not uploaded (still going, or failed).
    bool holding(const std::string& channelId) const;
    // The channel's uploaded files, for the message being sent; they leave the tray.
    std::vector<Attachment> take(const std::string& channelId);

    // The signed-in period ended: every tray is emptied, uploads still going count for nothing.
    void clear();

private:
    void start(std::uint32_t key);
    void update(std::uint32_t key, const std::function<void(PendingUpload&)>& change);

    std::uint32_t m_nextKey { 1 };
    std::uint64_t m_period { 0 };
};

UploadTray& uploadTray();

}
