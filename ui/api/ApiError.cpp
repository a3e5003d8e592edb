#include "api/ApiError.h"

namespace tovik {

ApiError ApiError::fromAnswer(int httpStatus, const nlohmann::json& body)
{
    ApiError error;
    error.members = nlohmann::json::object();
    error.members["status"] = httpStatus;
    if (body.is_object()) {
        for (auto it = body.begin(); it != body.end(); ++it)
            error.members[it.key()] = it.value();
    }

    // The service's own "status" wins; one that is not a whole number cannot be a status, so
    // the HTTP status stays the typed one (the member itself is still carried in `members`).
    const auto& status = error.members["status"];
    error.status = status.is_number_integer() ? status.get<int>() : httpStatus;
    if (auto it = error.members.find("code"); it != error.members.end() && it->is_string())
        error.code = it->get<std::string>();
    if (auto it = error.members.find("reasons"); it != error.members.end() && it->is_array()) {
        std::vector<std::string> reasons;
        for (const auto& reason : *it) {
            if (reason.is_string())
                reasons.push_back(reason.get<std::string>());
        }
        error.reasons = std::move(reasons);
    }
    if (auto it = error.members.find("nextAllowedAt"); it != error.members.end() && it->is_string())
        error.nextAllowedAt = it->get<std::string>();
    return error;
}

ApiError ApiError::made(int status, std::string code)
{
    ApiError error;
    error.status = status;
    error.code = code;
    error.members = { { "status", status }, { "code", std::move(code) } };
    return error;
}

}
