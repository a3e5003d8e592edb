#pragma once

#include "bridge/CommandDispatcher.h"
#include "bridge/ResourceTable.h"
#include "update/Installer.h"
#include "update/UpdateSettings.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tovik::update {

// Where the update commands' work runs and how it reaches the page. The commands are taken on the
// window's thread, do their network and disk work in the background, and touch the resource table
// only on the window's thread again.
struct UpdateRuntime {
    std::function<void(std::function<void()>)> inBackground;
    std::function<void(std::function<void()>)> onWindowThread;
    // A channel message and a channel's end notice; callable from any thread.
    std::function<void(std::uint32_t channel, std::uint32_t index, std::string payloadJson)> channelMessage;
    std::function<void(std::uint32_t channel, std::uint32_t endIndex)> channelEnd;
    // Ends the program and starts it anew with the same arguments.
    std::function<void()> restart;
};

// Registers check_for_update, download_and_install_update and restart_app.
void addUpdateCommands(bridge::CommandDispatcher& dispatcher, bridge::ResourceTable& resources, UpdateSettings settings,
    InstallRequest install, UpdateRuntime runtime);

}
