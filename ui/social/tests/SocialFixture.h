#pragma once

#include "api/ApiClient.h"
#include "api/TokenKeeper.h"
#include "dom/TestPage.h"
#include "social/SocialStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tovik::testing {

inline nlohmann::json userJson(const std::string& id, const std::string& username, const std::string& displayName)
{
    return { { "id", id }, { "username", username }, { "displayName", displayName }, { "avatarUrl", nullptr }, { "statusText", nullptr } };
}

inline nlohmann::json channelJson(const std::string& id, const std::string& name, const std::string& type = "TEXT")
{
    return { { "id", id }, { "name", name }, { "type", type } };
}

// Lists are vectors so that a braced list of one record stays a list of one.
using JsonList = std::vector<nlohmann::json>;

inline nlohmann::json spaceJson(const std::string& id, const std::string& name, bool isDm, JsonList members, JsonList channels)
{
    return { { "id", id }, { "name", name }, { "isDm", isDm }, { "members", std::move(members) }, { "channels", std::move(channels) } };
}

inline nlohmann::json requestJson(const std::string& id, nlohmann::json user)
{
    return { { "id", id }, { "user", std::move(user) } };
}

// A fake platform and document, a fresh social store, and a scripted service: the three reads of
// a load are answered at once from `served` (unless `holdLoads`), every other request waits in
// the fake HTTP peer until the test answers it.
class SocialFixture : public ::testing::Test {
protected:
    struct Served {
        JsonList friends;
        JsonList incoming;
        JsonList outgoing;
        JsonList spaces;
        int status = 200; // of every read
    };

    SocialFixture()
    {
        resetApiClient();
        tokenKeeper().reset();
        setTokens("access-1", "refresh-1");
        page.platform.http.responder = [this](const HttpRequest& request) -> std::optional<Result<HttpAnswer, TransportError>> {
            if (holdLoads || request.method != "GET")
                return std::nullopt;
            const std::string path = request.url.substr(apiBaseUrl().size());
            nlohmann::json body;
            if (path == "/friends")
                body = nlohmann::json(served.friends);
            else if (path == "/friends/requests")
                body = { { "incoming", served.incoming }, { "outgoing", served.outgoing } };
            else if (path == "/spaces")
                body = nlohmann::json(served.spaces);
            else
                return std::nullopt;
            const bool failing = served.status != 200 && (failOnly.empty() || failOnly == path);
            if (failing)
                return HttpAnswer { served.status, R"({"code":"TEST_FAILURE"})" };
            return HttpAnswer { 200, body.dump() };
        };
    }

    ~SocialFixture() override
    {
        page.close();
        // Requests still waiting end here, so no operation is left suspended past the test.
        page.platform.http.responder = nullptr;
        while (!page.platform.http.pending.empty()) {
            auto exchange = page.platform.http.pending.front();
            page.platform.http.pending.pop_front();
            exchange->failTransport();
        }
    }

    // The request waiting longest, which must be `method` `path`; answered with status and body.
    void answer(const std::string& method, const std::string& path, int status, const std::string& body = "{}")
    {
        ASSERT_FALSE(page.platform.http.pending.empty()) << "nothing pending for " << method << " " << path;
        const HttpRequest& request = page.platform.http.pending.front()->request;
        EXPECT_EQ(request.method, method);
        EXPECT_EQ(request.url, apiBaseUrl() + path);
        page.platform.http.respondNext(status, body);
    }

    const HttpRequest& lastSent() const { return page.platform.http.sent.back(); }
    std::size_t sentTo(const std::string& path) const { return page.platform.http.countSentTo(path); }
    // Loads started so far (each reads the spaces once).
    std::size_t loads() const
    {
        std::size_t count = 0;
        for (const HttpRequest& request : page.platform.http.sent)
            count += request.method == "GET" && request.url == apiBaseUrl() + "/spaces";
        return count;
    }

    // Fills the store as a load from `served` does.
    void loadServed()
    {
        auto loaded = store.load();
        ASSERT_TRUE(loaded.isReady() && loaded.peek().ok());
    }

    dom::TestPage page;
    SocialStore store;
    Served served;
    bool holdLoads = false;
    std::string failOnly; // with a failing status: only this path fails
};

}
