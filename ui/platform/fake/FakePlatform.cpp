/*
 * Builds one Platform over the fake members and installs its address, then installs null on
 * destruction.
 */
#include "platform/fake/FakePlatform.h"

namespace tovik {

FakePlatform::FakePlatform()
    : m_platform { http, webSockets, timers, storage, hostBridge, random, network, mediaRooms, audioOutput, clipboard, files }
{
    installPlatform(&m_platform);
}

FakePlatform::~FakePlatform()
{
    installPlatform(nullptr);
}

}
