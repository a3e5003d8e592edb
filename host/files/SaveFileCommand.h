#pragma once

#include "bridge/CommandDispatcher.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tovik::files {

// What saving a file needs from the program: the save dialog, and where work runs.
struct SaveFileRuntime {
    // Asks the user where to save a file offered under `suggestedName`; none when they cancel.
    std::function<std::optional<std::filesystem::path>(const std::string& suggestedName)> chooseLocation;
    // Downloads `url` into `target`; the failure's text, or none. Runs off the main thread.
    std::function<std::optional<std::string>(const std::string& url, const std::filesystem::path& target)> download;
    std::function<void(std::function<void()>)> runInBackground;
    // Runs the work on the main thread after the current call has returned.
    std::function<void(std::function<void()>)> runOnMain;
};

// The name offered in the save dialog: the last segment of `name`, without control characters
// or anything a system reads as a path; "файл" when nothing is left.
std::string suggestedFileName(const std::string& name);

// Whether `url` names an attachment of the service at `serviceOrigin` (its /api/attachments/...).
bool isAttachmentAddress(const std::string& url, const std::string& serviceOrigin);

// Registers save_file {"url": an attachment's address at the service, "name": the name to offer}:
// the save dialog opens; on a choice the file is downloaded beside the chosen path and put there
// once complete, and the call answers {"path": the chosen path}; a cancelled dialog answers null.
// The file is written where the user chose and nowhere else; a failed download leaves nothing.
// Any other address is refused.
void addSaveFileCommand(bridge::CommandDispatcher& dispatcher, std::string serviceOrigin, SaveFileRuntime runtime);

// Downloads with the host's HTTP client into `target`, through a partial file beside it.
std::optional<std::string> downloadTo(const std::string& url, const std::filesystem::path& target);

}
