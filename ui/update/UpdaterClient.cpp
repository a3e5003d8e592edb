/*
 * Turns update operations into named host commands with JSON arguments, and the host's JSON back
 * into typed values. Each call goes through the host bridge, and a rejection comes back as a
 * failure with the host's text. A download also opens a channel, whose messages are parsed and
 * handed to the caller's handler while the call itself is pending. Parsing checks types before
 * reading, so a malformed message yields no value.
 */
#include "update/UpdaterClient.h"

#include "platform/HostChannel.h"
#include "platform/Platform.h"

#include <cctype>

namespace tovik {

namespace {

using json = nlohmann::json;

// Sends an array of pairs and not an object, which keeps the order and allows a name to occur
// twice.
json headerPairs(const UpdateHeaders& headers)
{
    json pairs = json::array();
    for (const auto& [name, value] : headers) {
        std::string lower = name;
        // `std::tolower` is undefined for negative values other than EOF, hence the detour through
        // unsigned char.
        for (auto& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        pairs.push_back({ lower, value });
    }
    return pairs;
}

std::optional<std::string> optionalText(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// A whole number of zero or more, however the JSON value holds it.
std::optional<std::uint64_t> count(const json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    // Fractions are refused even when whole, such as 4096.0. A value of 2^63 or more turns
    // negative in the signed read and is refused too.
    if (it == object.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0)
        return std::nullopt;
    return it->get<std::uint64_t>();
}

// Takes its parameters by value because the coroutine may outlive the caller's own variables. The
// content of a successful answer is dropped.
Future<UpdateCallResult> invokeForDone(std::string command, json arguments)
{
    auto answer = co_await platform().hostBridge.invoke(command, std::move(arguments));
    if (!answer.ok())
        co_return UpdateCallResult::failure(answer.error());
    co_return Done {};
}

}

std::optional<UpdateProgressEvent> UpdateProgressEvent::fromJson(const json& message)
{
    // The type is checked first because `get_ref` throws when the value is not a string.
    if (!message.is_object() || !message.contains("event") || !message["event"].is_string())
        return std::nullopt;
    const auto& name = message["event"].get_ref<const std::string&>();
    // A missing `data` becomes an empty object, so Finished needs none and Started simply has no
    // length.
    const json data = message.value("data", json::object());
    UpdateProgressEvent event;
    if (name == "Started") {
        event.kind = Kind::Started;
        event.contentLength = count(data, "contentLength");
        return event;
    }
    if (name == "Progress") {
        // A block without a readable size cannot be added up, so the whole message is dropped,
        // whereas Started survives without its length.
        const auto length = count(data, "chunkLength");
        if (!length)
            return std::nullopt;
        event.kind = Kind::Progress;
        event.chunkLength = *length;
        return event;
    }
    if (name == "Finished") {
        event.kind = Kind::Finished;
        return event;
    }
    return std::nullopt;
}

std::optional<AvailableUpdate> AvailableUpdate::fromJson(const json& info)
{
    // The handle and the version are required. The range is checked before the cast: 4294967296
    // would otherwise become handle 0.
    const auto rid = count(info, "rid");
    if (!rid || *rid > UINT32_MAX || !optionalText(info, "version"))
        return std::nullopt;
    AvailableUpdate update;
    update.rid = static_cast<std::uint32_t>(*rid);
    update.currentVersion = optionalText(info, "currentVersion").value_or("");
    update.version = *optionalText(info, "version");
    update.date = optionalText(info, "date");
    update.body = optionalText(info, "body");
    update.rawJson = info.value("rawJson", json(nullptr));
    return update;
}

Future<UpdateCallResult> AvailableUpdate::downloadAndInstall(std::function<void(const UpdateProgressEvent&)> onEvent,
    UpdateRequestOptions options) const
{
    // The handler moves into the channel, which must be open before the call because its argument
    // goes into that call. Messages that do not parse are skipped.
    const auto channel = platform().hostBridge.openChannel([onEvent = std::move(onEvent)](const json& message) {
        if (auto event = UpdateProgressEvent::fromJson(message))
            onEvent(*event);
    });
    // `rid` is copied here and this function is no coroutine, so the object itself is not needed
    // once the call has returned its future.
    json arguments { { "onEvent", channelArgument(channel) }, { "rid", rid } };
    if (!options.headers.empty())
        arguments["headers"] = headerPairs(options.headers);
    if (options.timeoutMs)
        arguments["timeout"] = *options.timeoutMs;
    return invokeForDone("download_and_install_update", std::move(arguments));
}

Future<UpdateCallResult> AvailableUpdate::close() const
{
    return invokeForDone("close_resource", { { "rid", rid } });
}

Future<Result<std::optional<AvailableUpdate>, std::string>> checkForUpdate(UpdateCheckOptions options)
{
    using Outcome = Result<std::optional<AvailableUpdate>, std::string>;
    // Starts as an object, so a check without options sends {} and not null. Options that are not
    // set leave their key out.
    json arguments = json::object();
    if (!options.headers.empty())
        arguments["headers"] = headerPairs(options.headers);
    if (options.timeoutMs)
        arguments["timeout"] = *options.timeoutMs;
    if (options.proxy)
        arguments["proxy"] = *options.proxy;
    if (options.target)
        arguments["target"] = *options.target;
    auto answer = co_await platform().hostBridge.invoke("check_for_update", std::move(arguments));
    if (!answer.ok())
        co_return Outcome::failure(answer.error());
    // Null is a success that found nothing, kept apart from an answer that cannot be read, which
    // is a failure.
    if (answer.value().is_null())
        co_return std::optional<AvailableUpdate> {};
    auto update = AvailableUpdate::fromJson(answer.value());
    if (!update)
        co_return Outcome::failure("the host answered an unreadable update");
    co_return std::optional<AvailableUpdate> { std::move(*update) };
}

Future<UpdateCallResult> relaunch()
{
    return invokeForDone("restart_app", json::object());
}

Future<UpdateCallResult> exitProgram(int code)
{
    return invokeForDone("exit_app", { { "code", code } });
}

}
