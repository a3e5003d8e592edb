/*
 * Fetches an installer with one request, collecting the blocks in memory and reporting each to the
 * progress sink. Nothing is handed back unless the status is in the 200 range and the transfer
 * ended without error.
 */
#include "update/UpdateDownload.h"

#include "app/AppIdentity.h"

namespace tovik::update {

std::variant<std::vector<std::uint8_t>, std::string> downloadUpdate(const PendingUpdate& update,
    const HeaderList& headers, std::optional<std::chrono::milliseconds> timeout, const ProgressSink& progress)
{
    // One list replaces the other whole: a single header given here drops all those kept from the
    // check.
    const HeaderList& extra = headers.empty() ? update.headers : headers;
    HttpRequest request{update.installer.url, {}, timeout ? timeout : update.timeout, update.proxy};
    if (!hasHeader(extra, "Accept"))
        request.headers.emplace_back("Accept", "application/octet-stream");
    request.headers.insert(request.headers.end(), extra.begin(), extra.end());
    request.headers.emplace_back("User-Agent", "tovik-updater/" + std::string(app::kVersion));

    std::vector<std::uint8_t> buffer;
    bool started = false;
    std::optional<long> refusedStatus;
    const auto outcome = httpGet(request, [&](const HttpHead& head, std::span<const std::uint8_t> block) {
        // Returning false stops the transfer, so an error page's body is neither collected nor
        // reported as progress.
        if (head.status < 200 || head.status > 299) {
            refusedStatus = head.status;
            return false;
        }
        if (!started) {
            started = true;
            progress({{"event", "Started"},
                {"data", {{"contentLength", head.contentLength ? nlohmann::json(*head.contentLength) : nlohmann::json(nullptr)}}}});
        }
        buffer.insert(buffer.end(), block.begin(), block.end());
        progress({{"event", "Progress"}, {"data", {{"chunkLength", block.size()}}}});
        return true;
    });
    // The status is judged before the transport error, so a 404 is reported as such even if
    // stopping the transfer counts as an error too. Status 0 is not taken for an answer and falls
    // through to the transport error.
    const long status = refusedStatus.value_or(outcome.head.status);
    if (status != 0 && (status < 200 || status > 299))
        return "the installer download answered status " + std::to_string(status);
    if (outcome.transportError)
        return *outcome.transportError;
    progress({{"event", "Finished"}});
    return buffer;
}

}
