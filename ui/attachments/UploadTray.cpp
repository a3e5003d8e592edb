/*
 * Keeps one list of pending uploads for all channels and drives each from its HTTP request to a
 * finished record or a reason for failure. Adding or retrying a file starts a coroutine that knows
 * its entry only by key and writes progress and outcome back through a helper that replaces the
 * whole list. An entry removed meanwhile is simply not found, so its late answer changes nothing.
 * A period counter, raised when the trays are emptied, also makes uploads begun earlier drop their
 * results.
 */
#include "attachments/UploadTray.h"

#include "api/ApiClient.h"
#include "base/Coroutine.h"
#include "platform/Platform.h"

#include <algorithm>

namespace tovik {

namespace {

constexpr std::int64_t bytesPerMegabyte = 1024 * 1024;

}

std::string uploadErrorText(const ApiFailure& failure)
{
    const ApiError* error = apiErrorOf(failure);
    if (std::holds_alternative<TransportError>(failure))
        return "Нет связи с сервером";
    if (!error)
        return "Не удалось загрузить";
    // Either sign is enough: a bare 413 without a known code still gets the size text. The limit
    // stays 25 unless the answer carries a positive integer maxBytes; 10485760 / 1048576 gives 10,
    // and the division drops any fraction.
    if (error->status == 413 || error->code == "FILE_TOO_LARGE") {
        std::int64_t limit = 25;
        auto max = error->members.find("maxBytes");
        if (max != error->members.end() && max->is_number_integer() && max->get<std::int64_t>() > 0)
            limit = max->get<std::int64_t>() / bytesPerMegabyte;
        return "Файл слишком большой (больше " + std::to_string(limit) + " МБ)";
    }
    if (error->code == "IMAGE_TOO_LARGE")
        return "Картинка слишком большая";
    if (error->code == "INVALID_IMAGE")
        return "Картинку не удалось прочитать";
    return "Не удалось загрузить";
}

void UploadTray::add(const std::string& channelId, const std::vector<LocalFile>& files)
{
    std::vector<PendingUpload> next = uploads.peek();
    // Counts this channel's entries in every state, so failed ones take up places too. With 8 held
    // and 5 new files, 3 are added and 2 released.
    std::size_t held = static_cast<std::size_t>(std::count_if(next.begin(), next.end(), [&](const PendingUpload& u) { return u.channelId == channelId; }));
    std::vector<std::uint32_t> started;
    for (const LocalFile& file : files) {
        if (held >= attachmentsPerMessage) {
            platform().files.release(file.id);
            continue;
        }
        ++held;
        PendingUpload upload;
        upload.key = m_nextKey++;
        upload.channelId = channelId;
        upload.file = file;
        next.push_back(upload);
        started.push_back(upload.key);
    }
    // The entries must be in the field before any start, which looks its key up there.
    uploads.set(std::move(next));
    for (std::uint32_t key : started)
        start(key);
}

void UploadTray::retry(std::uint32_t key)
{
    // The change runs inside update, so the flag is settled when it returns. It stays false for an
    // unknown key or an upload that has not failed, which keeps one key from being sent twice at
    // once.
    bool failed = false;
    update(key, [&](PendingUpload& u) {
        failed = u.state == PendingUpload::State::Failed;
        if (failed) {
            u.state = PendingUpload::State::Uploading;
            u.sent = 0;
            u.error.clear();
        }
    });
    if (failed)
        start(key);
}

void UploadTray::remove(std::uint32_t key)
{
    std::vector<PendingUpload> next = uploads.peek();
    auto it = std::find_if(next.begin(), next.end(), [&](const PendingUpload& u) { return u.key == key; });
    if (it == next.end())
        return;
    platform().files.release(it->file.id);
    next.erase(it);
    uploads.set(std::move(next));
}

// Reads through get, so a computation calling this, ready or holding re-runs when any channel's
// uploads change.
std::vector<PendingUpload> UploadTray::of(const std::string& channelId) const
{
    std::vector<PendingUpload> out;
    for (const PendingUpload& u : uploads.get()) {
        if (u.channelId == channelId)
            out.push_back(u);
    }
    return out;
}

bool UploadTray::ready(const std::string& channelId) const
{
    std::vector<PendingUpload> mine = of(channelId);
    // all_of is true for an empty list, hence the first test: an empty tray is neither ready nor
    // holding.
    return !mine.empty() && std::all_of(mine.begin(), mine.end(), [](const PendingUpload& u) { return u.state == PendingUpload::State::Uploaded; });
}

bool UploadTray::holding(const std::string& channelId) const
{
    std::vector<PendingUpload> mine = of(channelId);
    return std::any_of(mine.begin(), mine.end(), [](const PendingUpload& u) { return u.state != PendingUpload::State::Uploaded; });
}

std::vector<Attachment> UploadTray::take(const std::string& channelId)
{
    std::vector<Attachment> taken;
    // Untracked, so that a computation which takes the files does not come to depend on the list
    // it is about to change.
    if (!untrack([&] { return ready(channelId); }))
        return taken;
    std::vector<PendingUpload> next;
    for (const PendingUpload& u : uploads.peek()) {
        if (u.channelId == channelId) {
            // The record is there because an entry becomes Uploaded only in the step that also
            // stores it.
            taken.push_back(*u.uploaded);
            platform().files.release(u.file.id);
        } else {
            next.push_back(u);
        }
    }
    uploads.set(std::move(next));
    return taken;
}

void UploadTray::clear()
{
    ++m_period;
    for (const PendingUpload& u : uploads.peek())
        platform().files.release(u.file.id);
    uploads.set({});
}

void UploadTray::update(std::uint32_t key, const std::function<void(PendingUpload&)>& change)
{
    // Works on a copy because Field compares old and new values: a change that alters nothing
    // notifies nobody.
    std::vector<PendingUpload> next = uploads.peek();
    for (PendingUpload& u : next) {
        if (u.key == key) {
            change(u);
            uploads.set(std::move(next));
            return;
        }
    }
}

void UploadTray::start(std::uint32_t key)
{
    const std::vector<PendingUpload>& all = uploads.peek();
    auto it = std::find_if(all.begin(), all.end(), [&](const PendingUpload& u) { return u.key == key; });
    if (it == all.end())
        return;
    // Copied, since the next set replaces the list this iterator points into.
    PendingUpload upload = *it;
    // The lambda captures nothing and takes everything as parameters, which live in the
    // coroutine's frame; captures would die with the temporary lambda at the first suspension. The
    // tray itself is held by reference, so it must outlive its uploads.
    [](UploadTray& self, PendingUpload upload, std::uint64_t period) -> Future<Done> {
        std::vector<std::pair<std::string, std::string>> headers {
            { "content-type", upload.file.type.empty() ? "application/octet-stream" : upload.file.type },
            // Header values are Latin-1: the name goes percent-encoded as UTF-8.
            { "x-file-name", pathSegment(upload.file.name) },
        };
        const std::uint32_t key = upload.key;
        auto answer = co_await apiUpload("/channels/" + pathSegment(upload.channelId) + "/attachments", upload.file.id, std::move(headers),
            [&self, key, period](std::int64_t sent) {
                if (period == self.m_period)
                    self.update(key, [sent](PendingUpload& u) { u.sent = sent; });
            });
        if (period != self.m_period)
            co_return Done {};
        if (!answer.ok()) {
            std::string reason = uploadErrorText(answer.error());
            self.update(key, [&](PendingUpload& u) {
                u.state = PendingUpload::State::Failed;
                u.error = reason;
            });
            co_return Done {};
        }
        // A successful answer whose body is not a readable record still ends as a failure that can
        // be retried.
        ApiResult<Attachment> record = decode<Attachment>(answer.value());
        self.update(key, [&](PendingUpload& u) {
            if (record.ok()) {
                u.state = PendingUpload::State::Uploaded;
                u.sent = u.file.size;
                u.uploaded = record.value();
            } else {
                u.state = PendingUpload::State::Failed;
                u.error = "Не удалось загрузить";
            }
        });
        co_return Done {};
    }(*this, std::move(upload), m_period);
}

UploadTray& uploadTray()
{
    static UploadTray instance;
    return instance;
}

}
