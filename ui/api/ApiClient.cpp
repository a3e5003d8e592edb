#include "api/ApiClient.h"

#include "api/JsonReader.h"
#include "api/Records.h"
#include "api/TokenKeeper.h"
#include "base/Utf8.h"
#include "platform/Platform.h"

#ifndef TOVIK_SERVICE_ORIGIN
#error "TOVIK_SERVICE_ORIGIN must be set by the build"
#endif

namespace tovik {

using nlohmann::json;

namespace {

struct ClientState {
    std::optional<std::string> accessToken;
    std::optional<std::string> refreshToken;
    std::function<void()> authLost;
    // Set while a refresh is running, and handed to callers who ask for another meanwhile.
    std::optional<Future<ApiResult<Done>>> inFlightRefresh;
    // Identifies the latest refresh, so that an older one finishing late does not erase its
    // successor's future.
    std::uint64_t refreshCount { 0 };
    // Bumped by setTokens and clear: a refresh that answers after either must not undo it
    // (a sign-out during a refresh stays signed out).
    std::uint64_t tokenGeneration { 0 };
};

ClientState& state()
{
    static ClientState client;
    return client;
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// Empty text is null; anything else must be JSON.
Result<json, ParseError> parseBody(std::string_view text)
{
    if (text.empty())
        return json(nullptr);
    std::optional<json> value = readJson(text);
    if (!value)
        return Result<json, ParseError>::failure(ParseError { "the answer is not JSON" });
    return std::move(*value);
}

// A successful answer's text as its JSON; failures pass through.
ApiResult<json> parsed(const ApiResult<std::string>& text)
{
    if (!text.ok())
        return ApiResult<json>::failure(text.error());
    auto body = parseBody(text.value());
    if (!body.ok())
        return ApiResult<json>::failure(body.error());
    return std::move(body.value());
}

// Names are compared without regard to case, so a caller's "Content-Type" replaces the default
// value instead of being sent as a second header. The spelling already in the list stays.
void putHeader(std::vector<std::pair<std::string, std::string>>& headers, std::string name, std::string value)
{
    auto lower = [](std::string s) {
        for (auto& c : s) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return s;
    };
    for (auto& header : headers) {
        if (lower(header.first) == lower(name)) {
            header.second = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

Future<ApiResult<Done>> refreshTokens()
{
    auto& client = state();
    std::optional<std::string> token = client.refreshToken ? client.refreshToken : getStoredRefresh();
    if (!token)
        co_return ApiResult<Done>::failure(ApiError::made(401, "NO_REFRESH_TOKEN"));

    const std::uint64_t generation = client.tokenGeneration;
    HttpRequest request {
        "POST",
        apiBaseUrl() + "/auth/refresh",
        { { "content-type", "application/json" } },
        jsonText(json { { "refreshToken", *token } }),
        std::nullopt,
        {},
    };
    auto answer = co_await platform().http.exchange(std::move(request));
    if (!answer.ok())
        co_return ApiResult<Done>::failure(answer.error());

    const int status = answer.value().status;
    const bool signedOutMeanwhile = client.tokenGeneration != generation;
    if (!isSuccess(status)) {
        // Tokens set or cleared while this refresh ran belong to a newer session: leave them.
        if (!signedOutMeanwhile) {
            clear();
            if (auto callback = client.authLost)
                callback();
        }
        co_return ApiResult<Done>::failure(ApiError::made(status, "REFRESH_FAILED"));
    }

    auto body = parseBody(decodeUtf8(std::move(answer.value().body)));
    if (!body.ok())
        co_return ApiResult<Done>::failure(body.error());
    auto pair = decode<TokenPair>(body.value());
    if (!pair.ok())
        co_return ApiResult<Done>::failure(pair.error());
    if (signedOutMeanwhile) {
        // A sign-in meanwhile brought its own tokens; after a sign-out there is nothing to renew.
        if (client.accessToken)
            co_return Done {};
        co_return ApiResult<Done>::failure(ApiError::made(401, "NO_REFRESH_TOKEN"));
    }
    setTokens(pair.value().accessToken, pair.value().refreshToken);
    co_return Done {};
}

}

const std::string& apiBaseUrl()
{
    static const std::string url = std::string(TOVIK_SERVICE_ORIGIN) + "/api";
    return url;
}

// Writes compact text and puts U+FFFD in place of ill-formed UTF-8, where the default handling
// would throw.
std::string jsonText(const json& value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Encodes byte by byte, so "a/b c" becomes "a%2Fb%20c" and a two-byte character becomes two
// escapes. The slash is encoded as well, which keeps the text from adding a path level.
std::string pathSegment(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    // URL parsers treat "." and ".." (even written %2E) as moves within the path; encoding the
    // percent sign keeps such a text one opaque segment that names nothing on the service.
    if (text == "." || text == "..")
        return text == "." ? "%252E" : "%252E%252E";
    std::string out;
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

Future<ApiResult<std::string>> fetchText(std::string path, RequestOptions options)
{
    HttpRequest request;
    request.method = options.method.empty() ? "GET" : options.method;
    request.url = apiBaseUrl() + path;
    putHeader(request.headers, "content-type", "application/json");
    if (auto token = getAccessToken())
        putHeader(request.headers, "authorization", "Bearer " + *token);
    for (auto& [name, value] : options.headers)
        putHeader(request.headers, name, value);
    request.body = options.body;
    request.fileBody = options.fileBody;
    request.onUploadProgress = options.onUploadProgress;

    auto answer = co_await platform().http.exchange(std::move(request));
    if (!answer.ok())
        co_return ApiResult<std::string>::failure(answer.error());
    const int status = answer.value().status;
    std::string text = decodeUtf8(std::move(answer.value().body));
    if (isSuccess(status))
        co_return text;
    auto body = parseBody(text);
    if (!body.ok())
        co_return ApiResult<std::string>::failure(body.error());
    co_return ApiResult<std::string>::failure(ApiError::fromAnswer(status, body.value()));
}

Future<ApiResult<json>> fetchJson(std::string path, RequestOptions options)
{
    co_return parsed(co_await fetchText(std::move(path), std::move(options)));
}

Future<ApiResult<std::string>> authedText(std::string path, RequestOptions options)
{
    // Path and options are passed as copies because the repeat below may need them again.
    auto first = co_await fetchText(path, options);
    if (first.ok())
        co_return first;
    const ApiError* error = apiErrorOf(first.error());
    // Only a 401 can be cured by a new token, and only if there is a stored refresh token to get
    // it with; otherwise the first outcome stands.
    if (!error || error->status != 401 || !getStoredRefresh())
        co_return first;
    auto refreshed = co_await sharedRefresh();
    if (!refreshed.ok())
        co_return ApiResult<std::string>::failure(refreshed.error());
    // Headers are built afresh, so the repeat carries the new access token. Its outcome is final.
    co_return co_await fetchText(std::move(path), std::move(options));
}

Future<ApiResult<json>> authedRequest(std::string path, RequestOptions options)
{
    co_return parsed(co_await authedText(std::move(path), std::move(options)));
}

Future<ApiResult<json>> apiUpload(std::string path, std::uint32_t fileBody, std::vector<std::pair<std::string, std::string>> headers,
    std::function<void(std::int64_t sent)> onProgress)
{
    RequestOptions options { "POST", std::nullopt, std::move(headers), fileBody, std::move(onProgress) };
    return authedRequest(std::move(path), std::move(options));
}

Future<ApiResult<std::string>> apiGetText(std::string path)
{
    return authedText(std::move(path), RequestOptions { "GET", std::nullopt, {}, std::nullopt, {} });
}

Future<ApiResult<json>> apiGet(std::string path)
{
    return authedRequest(std::move(path), RequestOptions { "GET", std::nullopt, {}, std::nullopt, {} });
}

Future<ApiResult<json>> apiPost(std::string path)
{
    return authedRequest(std::move(path), RequestOptions { "POST", std::nullopt, {}, std::nullopt, {} });
}

Future<ApiResult<json>> apiPost(std::string path, json body)
{
    return authedRequest(std::move(path), RequestOptions { "POST", jsonText(body), {}, std::nullopt, {} });
}

Future<ApiResult<json>> apiPatch(std::string path, json body)
{
    return authedRequest(std::move(path), RequestOptions { "PATCH", jsonText(body), {}, std::nullopt, {} });
}

Future<ApiResult<json>> apiDelete(std::string path)
{
    return authedRequest(std::move(path), RequestOptions { "DELETE", std::nullopt, {}, std::nullopt, {} });
}

Future<ApiResult<json>> apiPut(std::string path)
{
    return authedRequest(std::move(path), RequestOptions { "PUT", std::nullopt, {}, std::nullopt, {} });
}

std::optional<std::string> getAccessToken()
{
    return state().accessToken;
}

// Only the refresh token is handed to the keeper. The access token lives in memory, so after a
// restart the first authorised request goes out without one and depends on the 401 path to get it.
void setTokens(std::string accessToken, std::string refreshToken)
{
    auto& client = state();
    ++client.tokenGeneration;
    client.accessToken = std::move(accessToken);
    client.refreshToken = refreshToken;
    tokenKeeper().save(refreshToken);
}

void clear()
{
    auto& client = state();
    ++client.tokenGeneration;
    client.accessToken.reset();
    client.refreshToken.reset();
    tokenKeeper().clear();
}

// Reads the keeper and not the copy in memory.
std::optional<std::string> getStoredRefresh()
{
    return tokenKeeper().get();
}

void onAuthLost(std::function<void()> callback)
{
    state().authLost = std::move(callback);
}

Future<ApiResult<Done>> sharedRefresh()
{
    auto& client = state();
    if (client.inFlightRefresh)
        return *client.inFlightRefresh;
    Promise<ApiResult<Done>> shared;
    // Stored before the refresh starts, because that may finish at once when there is no token.
    // Storing it afterwards could leave a settled future behind for later callers.
    client.inFlightRefresh = shared.future();
    const std::uint64_t number = ++client.refreshCount;
    refreshTokens().then([shared, number](const ApiResult<Done>& outcome) {
        // Erased before any waiter resumes, so a waiter that asks again starts a new refresh.
        if (state().refreshCount == number)
            state().inFlightRefresh.reset();
        shared.resolve(outcome);
    });
    // Taken from the promise, since the stored future may already have been erased by now.
    return shared.future();
}

void resetApiClient()
{
    auto& client = state();
    // The count survives the reset and moves on. If refresh 3 is pending, the count becomes 4 and
    // the next refresh is 5, so the end of number 3 matches neither.
    const std::uint64_t refreshCount = client.refreshCount;
    client = ClientState {};
    client.refreshCount = refreshCount + 1; // a refresh still pending from before must not touch the new state
}

}
