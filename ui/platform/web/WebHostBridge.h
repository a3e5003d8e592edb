#pragma once

#include "platform/HostBridge.h"

namespace tovik::web {

// The desktop host's window.tovikHost: invoke(command, argsJson, callKey) → Promise<resultJson>.
// Absent when the interface runs as a plain web page.
class WebHostBridge final : public HostBridge {
public:
    WebHostBridge();
    bool present() const override { return m_present; }
    Future<Result<nlohmann::json, std::string>> invoke(const std::string& command, nlohmann::json arguments) override;

private:
    bool m_present;
};

}
