#pragma once

#include "base/Result.h"
#include "platform/Http.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tovik {

// An answer outside 2xx, or a failure made by the client itself ("NO_REFRESH_TOKEN",
// "REFRESH_FAILED"). `members` holds the whole error object as built: "status" first, then every
// member of the answer body, so a body member "status" wins over the HTTP status.
struct ApiError {
    int status { 0 };
    std::optional<std::string> code;
    std::optional<std::vector<std::string>> reasons;
    std::optional<std::string> nextAllowedAt;
    nlohmann::json members = nlohmann::json::object();

    // Built from an HTTP status and the parsed answer body (null when the body was empty).
    static ApiError fromAnswer(int httpStatus, const nlohmann::json& body);
    // Made by the client: {status, code}.
    static ApiError made(int status, std::string code);
};

// A non-empty answer body that is not JSON, or JSON that does not have the expected shape.
struct ParseError {
    std::string message;
};

// Callers tell failures apart by status and code; transport and parse errors have neither.
using ApiFailure = std::variant<ApiError, TransportError, ParseError>;

template<class T>
using ApiResult = Result<T, ApiFailure>;

// The ApiError inside a failure, or null for transport and parse errors.
inline const ApiError* apiErrorOf(const ApiFailure& failure)
{
    return std::get_if<ApiError>(&failure);
}

}
