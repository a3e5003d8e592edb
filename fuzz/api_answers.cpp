// Answers of the service's JSON interface: the input is an HTTP status (two bytes) and a body.
// The body goes through the API client's own reading (UTF-8 decoding, JSON, error values) and its
// value is then read as every record the program asks for (the space list's read states too). The history's direct reader must read
// the body's text exactly as the tree and the records do.
#include "api/ApiClient.h"
#include "api/JsonReader.h"
#include "api/MessageListReader.h"
#include "api/Records.h"
#include "base/Utf8.h"
#include "platform/fake/FakePlatform.h"
#include "unread/ReadState.h"

#include <cstddef>
#include <cstdint>

using namespace tovik;
using nlohmann::json;

namespace {

void readAsRecords(const json& value)
{
    (void)decode<User>(value);
    (void)decode<AuthResult>(value);
    (void)decode<TokenPair>(value);
    (void)decode<std::vector<PublicUser>>(value);
    (void)decode<std::vector<Space>>(value);
    (void)decode<FriendRequestLists>(value);
    (void)decode<FriendRequestOutcome>(value);
    (void)decode<InviteCode>(value);
    (void)decode<VoiceGrant>(value);
    (void)decode<ChannelReadState>(value);
    (void)readStatesOf(value);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int status = 100 + (data[0] << 8 | data[1]) % 500;
    std::string body(reinterpret_cast<const char*>(data + 2), size - 2);

    FakePlatform fake;
    fake.http.responder = [&](const HttpRequest&) -> std::optional<Result<HttpAnswer, TransportError>> {
        return HttpAnswer { status, body };
    };
    const std::string text = decodeUtf8(body);
    std::optional<std::vector<Message>> throughTree;
    if (auto value = readJson(text)) {
        if (auto messages = decode<std::vector<Message>>(*value); messages.ok())
            throughTree = std::move(messages.value());
    }
    if (readMessageList(text) != throughTree)
        __builtin_trap();

    bool answered = false;
    fetchJson("/auth/me", {}).then([&](const ApiResult<json>& result) {
        answered = true;
        if (result.ok())
            readAsRecords(result.value());
        else if (const auto* error = apiErrorOf(result.error()))
            (void)error->members.size();
    });
    if (!answered)
        __builtin_trap();  // an answered exchange always settles the request
    resetApiClient();
    return 0;
}
