#include "update/UpdateDownload.h"

#include "app/AppIdentity.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tovik::update {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}

std::optional<std::string> downloadUpdate(const PendingUpdate& update, const HeaderList& headers,
    std::optional<std::chrono::milliseconds> timeout, const std::filesystem::path& file, const ProgressSink& progress)
{
    const HeaderList& extra = headers.empty() ? update.headers : headers;
    HttpRequest request;
    request.url = update.installer.url;
    request.timeout = deadline(update.limits.downloadDeadline, timeout ? timeout : update.timeout);
    request.proxy = update.proxy;
    request.idleTimeout = update.limits.idle;
    request.maxBodyBytes = update.limits.installerBytes;
    if (!hasHeader(extra, "Accept"))
        request.headers.emplace_back("Accept", "application/octet-stream");
    request.headers.insert(request.headers.end(), extra.begin(), extra.end());
    request.headers.emplace_back("User-Agent", "tovik-updater/" + std::string(app::kVersion));

    // "x": a file that exists already is not written into.
    std::unique_ptr<std::FILE, FileCloser> output(std::fopen(file.c_str(), "wbx"));
    if (!output)
        return "could not create " + file.string() + ": " + std::strerror(errno);
    bool started = false;
    std::optional<long> refusedStatus;
    std::optional<std::string> writeError;
    const auto outcome = httpGet(request, [&](const HttpHead& head, std::span<const std::uint8_t> block) {
        if (head.status < 200 || head.status > 299) {
            refusedStatus = head.status;
            return false;
        }
        if (!started) {
            started = true;
            progress({{"event", "Started"},
                {"data", {{"contentLength", head.contentLength ? nlohmann::json(*head.contentLength) : nlohmann::json(nullptr)}}}});
        }
        if (std::fwrite(block.data(), 1, block.size(), output.get()) != block.size()) {
            writeError = "could not write " + file.string() + ": " + std::strerror(errno);
            return false;
        }
        progress({{"event", "Progress"}, {"data", {{"chunkLength", block.size()}}}});
        return true;
    });
    if (writeError)
        return writeError;
    const long status = refusedStatus.value_or(outcome.head.status);
    if (status != 0 && (status < 200 || status > 299))
        return "the installer download answered status " + std::to_string(status);
    if (outcome.transportError)
        return outcome.transportError;
    if (std::fclose(output.release()) != 0)
        return "could not write " + file.string() + ": " + std::strerror(errno);
    progress({{"event", "Finished"}});
    return std::nullopt;
}

}
