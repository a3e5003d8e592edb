/*
 * Saves an attachment of the service to a place the user picks. The command checks its arguments
 * and the address before any dialog opens, then moves from the main thread (dialog) to the
 * background (download) and back to the main thread for the answer. Each path through those steps
 * answers the responder once. The download step is supplied by the runtime; downloadTo has the
 * matching signature and reports failure as text, with no value meaning success.
 */
#include "files/SaveFileCommand.h"

#include "bridge/Arguments.h"
#include "update/HttpGet.h"

#include <fstream>
#include <memory>
#include <system_error>

namespace tovik::files {

// Cuts to the last segment first, then filters, then trims, since filtering can expose new
// trailing dots or spaces. For example "a/b?.txt. " becomes "b?.txt. ", then "b.txt. ", then
// "b.txt".
std::string suggestedFileName(const std::string& name)
{
    std::string base = name;
    const auto slash = base.find_last_of("/\\");
    if (slash != std::string::npos)
        base = base.substr(slash + 1);
    std::string out;
    // The byte must be unsigned: as a signed char, the UTF-8 bytes of Cyrillic letters would be
    // negative, fall below 0x20 and be dropped.
    for (unsigned char c : base) {
        // Control characters and the characters Windows refuses in a name.
        if (c < 0x20 || c == 0x7f || std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos)
            continue;
        out += static_cast<char>(c);
    }
    // Windows drops trailing dots and spaces from names. A name of dots only, such as "..", ends
    // up empty here and gets the fallback below.
    while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    while (!out.empty() && out.front() == ' ')
        out.erase(out.begin());
    if (out.empty() || out == "." || out == "..")
        return "файл";
    return out;
}

bool isAttachmentAddress(const std::string& url, const std::string& serviceOrigin)
{
    // The slash after the origin is part of the comparison, so a longer host name that merely
    // begins with the origin's text does not match.
    const std::string prefix = serviceOrigin + "/api/attachments/";
    if (url.size() <= prefix.size() || url.compare(0, prefix.size(), prefix) != 0)
        return false;
    // One more path segment (the id), then the query: nothing that climbs out of it.
    const std::string rest = url.substr(prefix.size(), url.find('?') == std::string::npos ? std::string::npos : url.find('?') - prefix.size());
    // Refusing '%' also keeps out encoded slashes and dots. With "42?x=1" after the prefix, the
    // segment tested is "42"; "42/../x" fails on its slash.
    return rest.find('/') == std::string::npos && rest.find('%') == std::string::npos && rest.find('.') == std::string::npos && !rest.empty();
}

std::optional<std::string> downloadTo(const std::string& url, const std::filesystem::path& target)
{
    std::filesystem::path partial = target;
    // Appends to the whole name: "a.zip" is written as "a.zip.part", in the same directory, so the
    // final step is a rename and not a copy.
    partial += ".part";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out)
        return "cannot write " + partial.string();
    update::HttpRequest request { url, {}, std::nullopt, std::nullopt, std::chrono::milliseconds(60000), std::nullopt };
    const update::HttpOutcome outcome = update::httpGet(request, [&out](const update::HttpHead& head, std::span<const std::uint8_t> block) {
        // Keeps the body of an error answer out of the file.
        if (head.status != 200)
            return false;
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
        return static_cast<bool>(out);
    });
    // Closing flushes what is still buffered, and a failure there sets the stream's state, which
    // the check below reads. Windows also needs the file closed before it is removed or renamed.
    out.close();
    std::error_code ignored;
    if (outcome.transportError || outcome.head.status != 200 || !out) {
        std::filesystem::remove(partial, ignored);
        // A status other than 200 is reported ahead of a transport error; 0 is left to the
        // messages below.
        if (outcome.head.status != 200 && outcome.head.status != 0)
            return "the service answered " + std::to_string(outcome.head.status);
        return outcome.transportError ? *outcome.transportError : std::string("cannot write ") + target.string();
    }
    std::error_code moved;
    // An existing file at the target is replaced only here, so a failed download leaves it as it
    // was.
    std::filesystem::rename(partial, target, moved);
    if (moved) {
        std::filesystem::remove(partial, ignored);
        return "cannot write " + target.string() + ": " + moved.message();
    }
    return std::nullopt;
}

void addSaveFileCommand(bridge::CommandDispatcher& dispatcher, std::string serviceOrigin, SaveFileRuntime runtime)
{
    // Shared because the dialog and download steps run after the command's handler has returned,
    // and each holds the runtime through its own copy of the pointer.
    auto shared = std::make_shared<SaveFileRuntime>(std::move(runtime));
    dispatcher.add("save_file", [shared, serviceOrigin](const nlohmann::json& arguments, const bridge::Responder& responder) {
        const auto url = bridge::stringArgument(arguments, "save_file", "url");
        if (const auto* error = std::get_if<std::string>(&url))
            return responder.reject(*error);
        const auto name = bridge::stringArgument(arguments, "save_file", "name");
        if (const auto* error = std::get_if<std::string>(&name))
            return responder.reject(*error);
        // Copied by value, as the later steps outlive this call's arguments.
        const std::string address = *std::get<const std::string*>(url);
        if (!isAttachmentAddress(address, serviceOrigin))
            return responder.reject("save_file: only the service's attachments are saved");
        const std::string suggested = suggestedFileName(*std::get<const std::string*>(name));
        // The dialog runs its own loop: it opens once this call has returned to the page's channel.
        shared->runOnMain([shared, responder, address, suggested] {
            const std::optional<std::filesystem::path> target = shared->chooseLocation(suggested);
            if (!target)
                return responder.resolve("null");
            shared->runInBackground([shared, responder, address, target = *target] {
                std::optional<std::string> failure = shared->download(address, target);
                shared->runOnMain([responder, failure, target] {
                    if (failure)
                        return responder.reject("save_file: " + *failure);
                    responder.resolve(nlohmann::json { { "path", target.string() } }.dump());
                });
            });
        });
    });
}

}
