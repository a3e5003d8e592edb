#pragma once

#include "platform/HostBridge.h"
#include "platform/HostChannel.h"
#include "platform/web/JsCallback.h"

#include <map>
#include <memory>

namespace tovik::web {

// The desktop host's window.tovikHost: invoke(command, argsJson, callKey) → Promise<resultJson>.
// Absent when the interface runs as a plain web page.
class WebHostBridge final : public HostBridge {
public:
    WebHostBridge();
    bool present() const override { return m_present; }
    Future<Result<nlohmann::json, std::string>> invoke(const std::string& command, nlohmann::json arguments) override;
    std::uint32_t openChannel(std::function<void(const nlohmann::json& payload)> handler) override;

private:
    void channelMessage(std::uint32_t id, std::uint32_t index, const std::string& payloadJson);
    void channelEnd(std::uint32_t id, std::uint32_t endIndex);

    bool m_present;
    std::uint32_t m_nextChannel { 1 };
    std::map<std::uint32_t, std::shared_ptr<ChannelReceiver>> m_channels;
    // window.tovikHost.onChannelMessage / onChannelEnd, installed with the first channel.
    std::unique_ptr<JsCallback> m_onMessage;
    std::unique_ptr<JsCallback> m_onEnd;
};

}
