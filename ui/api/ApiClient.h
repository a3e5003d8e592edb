#pragma once

#include "api/ApiError.h"
#include "base/Future.h"
#include "base/Result.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The only path to the service's JSON interface. One client per process: the functions below
// share its state (the tokens, the auth-lost callback, the in-flight refresh).
namespace tovik {

// Requests. `path` starts with "/" and is appended to the API base URL unchanged; put every
// identifier or typed text into it through pathSegment. Each completes with the answer's JSON
// (null for an empty body) or fails with an ApiError, TransportError or ParseError. A 401 makes
// the client refresh the tokens once (shared with every other request waiting for it) and send
// the request once more.
Future<ApiResult<nlohmann::json>> apiGet(std::string path);
// Without a body the request has none; with one (even {}) its JSON text is sent.
Future<ApiResult<nlohmann::json>> apiPost(std::string path);
Future<ApiResult<nlohmann::json>> apiPost(std::string path, nlohmann::json body);
Future<ApiResult<nlohmann::json>> apiPatch(std::string path, nlohmann::json body);
Future<ApiResult<nlohmann::json>> apiDelete(std::string path);
// Without a body.
Future<ApiResult<nlohmann::json>> apiPut(std::string path);

// Sends the held file `fileBody` as the body of a POST with these headers, reporting the bytes
// sent as they go; the answer's JSON, as apiPost. A repeat after a refresh sends the file again.
Future<ApiResult<nlohmann::json>> apiUpload(std::string path, std::uint32_t fileBody,
    std::vector<std::pair<std::string, std::string>> headers, std::function<void(std::int64_t sent)> onProgress);

// As apiGet, completing with the answer's text (decoded as UTF-8 the way browsers do) in place of
// its JSON: for an answer large enough to be read straight into records by its own reader.
Future<ApiResult<std::string>> apiGetText(std::string path);

// One identifier or typed text as one percent-encoded path segment.
std::string pathSegment(const std::string& text);

// The answer's JSON as a record; a ParseError when it does not have that shape.
template<class T>
ApiResult<T> decode(const nlohmann::json& value)
{
    try {
        return value.get<T>();
    } catch (const nlohmann::json::exception& error) {
        return ApiResult<T>::failure(ParseError { error.what() });
    }
}

// Tokens. The access token lives only here, in memory; the refresh token is also handed to the
// token keeper, which persists it.
std::optional<std::string> getAccessToken();
void setTokens(std::string accessToken, std::string refreshToken);
// Forgets both tokens here and in the token keeper.
void clear();
// The refresh token as the token keeper last loaded, saved or cleared it.
std::optional<std::string> getStoredRefresh();
// Called with no arguments when the service refuses a refresh; replaces an earlier callback.
void onAuthLost(std::function<void()> callback);
// Renews both tokens. While one renewal is in flight every caller shares it and gets its outcome.
Future<ApiResult<Done>> sharedRefresh();

// Lower layers, exposed for completeness; stores use the api* functions above.
struct RequestOptions {
    std::string method = "GET";
    std::optional<std::string> body;
    std::vector<std::pair<std::string, std::string>> headers; // replace same-named defaults
    std::optional<std::uint32_t> fileBody;                    // a held file sent as the body (Http.h)
    std::function<void(std::int64_t sent)> onUploadProgress;
};
// One exchange, no refresh and no retry; the successful answer's text, or its JSON.
Future<ApiResult<std::string>> fetchText(std::string path, RequestOptions options);
Future<ApiResult<nlohmann::json>> fetchJson(std::string path, RequestOptions options);
// fetchText and fetchJson with one refresh and one retry on a 401.
Future<ApiResult<std::string>> authedText(std::string path, RequestOptions options);
Future<ApiResult<nlohmann::json>> authedRequest(std::string path, RequestOptions options);

// The API base URL: the service origin followed by "/api".
const std::string& apiBaseUrl();
// JSON text as sent: standard JSON, non-ASCII written as itself, invalid UTF-8 replaced.
std::string jsonText(const nlohmann::json& value);

// Back to the state at process start (tokens, callback, in-flight refresh); for tests.
void resetApiClient();

}
