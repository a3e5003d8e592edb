#pragma once

#include "base/Future.h"
#include "base/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik {

// The interface's client for the host's update service: thin calls over the host bridge. Failures
// are the host's rejection texts, which nothing shows.

// One message of an installer download, in the order the host sent them.
struct UpdateProgressEvent {
    enum class Kind { Started, Progress, Finished };
    Kind kind { Kind::Finished };
    std::optional<std::uint64_t> contentLength; // "Started": the announced size, if any
    std::uint64_t chunkLength { 0 };            // "Progress": the block's size

    static std::optional<UpdateProgressEvent> fromJson(const nlohmann::json& message);
};

// Extra request headers; names are sent in lower case.
using UpdateHeaders = std::vector<std::pair<std::string, std::string>>;

struct UpdateRequestOptions {
    UpdateHeaders headers;
    std::optional<std::int64_t> timeoutMs;
};

using UpdateCallResult = Result<Done, std::string>;

// An update the host found and keeps under a handle until it is closed.
class AvailableUpdate {
public:
    static std::optional<AvailableUpdate> fromJson(const nlohmann::json& info);

    bool available { true };
    std::uint32_t rid { 0 };
    std::string currentVersion;
    std::string version;
    std::optional<std::string> date;
    std::optional<std::string> body;
    nlohmann::json rawJson;

    // Downloads, verifies and installs; the handler receives the progress messages in order. On
    // Windows the program ends instead of answering.
    Future<UpdateCallResult> downloadAndInstall(std::function<void(const UpdateProgressEvent&)> onEvent,
        UpdateRequestOptions options = {}) const;
    Future<UpdateCallResult> close() const;
};

struct UpdateCheckOptions {
    UpdateHeaders headers;
    std::optional<std::int64_t> timeoutMs;
    std::optional<std::string> proxy;
    std::optional<std::string> target;
};

// The newer version the update endpoint offers, or none.
Future<Result<std::optional<AvailableUpdate>, std::string>> checkForUpdate(UpdateCheckOptions options = {});
// Ends the program and starts it again.
Future<UpdateCallResult> relaunch();
// The host refuses it: a page cannot end the program.
Future<UpdateCallResult> exitProgram(int code = 0);

}
