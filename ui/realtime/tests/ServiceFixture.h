#pragma once

#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tovik {

// Plays the service's side of fake WebSockets: Engine.IO open packets, CONNECT answers, pings.
class ServiceFixture : public ::testing::Test {
protected:
    static constexpr std::int64_t pingInterval = 25'000;
    static constexpr std::int64_t pingTimeout = 20'000;

    FakePlatform fake;

    std::shared_ptr<FakeWebSocketPeer> peer() const { return fake.webSockets.last(); }
    std::size_t socketCount() const { return fake.webSockets.peers.size(); }

    // The WebSocket opens and the service sends its Engine.IO open packet.
    void openEngine(const std::shared_ptr<FakeWebSocketPeer>& p)
    {
        p->accept();
        p->deliver("0{\"sid\":\"engine-" + std::to_string(socketCount()) + "\",\"upgrades\":[],\"pingInterval\":"
            + std::to_string(pingInterval) + ",\"pingTimeout\":" + std::to_string(pingTimeout)
            + ",\"maxPayload\":1000000}");
    }
    // Engine open plus an accepted CONNECT (with a recovery id when given).
    void serve(const std::string& pid = {})
    {
        auto p = peer();
        ASSERT_TRUE(p);
        openEngine(p);
        p->deliver(pid.empty() ? "40{\"sid\":\"socket-1\"}" : "40{\"sid\":\"socket-1\",\"pid\":\"" + pid + "\"}");
    }
    // What the client sent on the newest socket after its CONNECT packet.
    std::vector<std::string> sentAfterConnect() const
    {
        auto sent = peer()->sent;
        if (!sent.empty() && sent.front().rfind("40", 0) == 0)
            sent.erase(sent.begin());
        return sent;
    }
};

}
