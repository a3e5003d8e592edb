/*
 * Bundles the fakes into one object whose public members let a test drive and inspect each
 * service.
 */
#pragma once

#include "platform/Platform.h"
#include "platform/fake/FakeHttp.h"
#include "platform/fake/FakeMediaRoom.h"
#include "platform/fake/FakeServices.h"
#include "platform/fake/FakeTimers.h"
#include "platform/fake/FakeWebSocket.h"

namespace tovik {

// Every platform service as a fake, installed for as long as this object lives.
class FakePlatform {
public:
    FakePlatform();
    ~FakePlatform();
    // Not copyable, because the constructor hands out the address of this object's own m_platform.
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    FakeHttp http;
    FakeWebSocketFactory webSockets;
    FakeTimers timers;
    MemoryStorage storage;
    FakeHostBridge hostBridge;
    SeededRandom random;
    FakeNetwork network;
    FakeMediaRooms mediaRooms;
    FakeAudioOutput audioOutput;
    FakeClipboard clipboard;
    FakeLocalFiles files;

private:
    // Declared last: members are constructed in this order, so the fakes exist before it is
    // initialised from them.
    Platform m_platform;
};

}
