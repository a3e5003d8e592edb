#pragma once

#include "base/Future.h"
#include "base/Result.h"

#include <nlohmann/json.hpp>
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
};

}
