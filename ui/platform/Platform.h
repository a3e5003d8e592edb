#pragma once

#include "platform/AudioOutput.h"
#include "platform/Clipboard.h"
#include "platform/HostBridge.h"
#include "platform/LocalFiles.h"
#include "platform/Http.h"
#include "platform/MediaRoom.h"
#include "platform/Network.h"
#include "platform/Random.h"
#include "platform/Storage.h"
#include "platform/Timers.h"
#include "platform/WebSocket.h"

namespace tovik {

// The services the interface takes from its surroundings: the browser in the program,
// fakes with virtual time in tests. Installed once at start-up (or per test).
struct Platform {
    Http& http;
    WebSocketFactory& webSockets;
    Timers& timers;
    KeyValueStorage& storage;
    HostBridge& hostBridge;
    RandomSource& random;
    NetworkStatus& network;
    MediaRooms& mediaRooms;
    AudioOutput& audioOutput;
    Clipboard& clipboard;
    LocalFiles& files;
};

Platform& platform();
void installPlatform(Platform* platform);

}
