#pragma once

#include "base/Future.h"
#include "base/Result.h"

#include <nlohmann/json.hpp>
#include <cstdint>
#include <functional>
#include <string>

namespace tovik {

// The desktop host's command bridge. Absent when the interface runs as a plain web page.
class HostBridge {
public:
    virtual ~HostBridge() = default;
    // Fixed for the whole run.
    virtual bool present() const = 0;
    // Settles once: the command's JSON result, or its rejection text.
    virtual Future<Result<nlohmann::json, std::string>> invoke(const std::string& command, nlohmann::json arguments) = 0;
    // A receiver for a command's messages (pass channelArgument(id) as the argument value): the
    // handler gets each message's payload in index order until the host ends the channel.
    virtual std::uint32_t openChannel(std::function<void(const nlohmann::json& payload)> handler) = 0;
};

}
