#pragma once

#include "bridge/CallKey.h"
#include "bridge/Permissions.h"
#include "bridge/Responder.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>

namespace tovik::bridge {

// One call as it arrives from the page.
struct Call {
    std::string command;
    std::string argumentsJson;  // one JSON object; "{}" or empty for none
    std::string callKey;
    std::string windowLabel;
    std::string pageOrigin;
};

// Checks the key and the permission rule, decodes the arguments and runs the command's handler.
class CommandDispatcher {
public:
    using Handler = std::function<void(const nlohmann::json& arguments, const Responder& responder)>;

    explicit CommandDispatcher(CallKey key) : key_(std::move(key)) {}

    void add(std::string command, Handler handler);

    // False when the call was dropped for a wrong key: nothing ran and nothing will settle.
    // The call's texts are wiped afterwards, since its arguments may hold the refresh token.
    bool dispatch(Call& call, const Responder& responder) const;

private:
    CallKey key_;
    std::map<std::string, Handler, std::less<>> handlers_;
};

}
