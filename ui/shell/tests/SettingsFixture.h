/*
 * Gives each test a page, a session with a signed-in user and new preferences, and lets the test
 * play the service. Requests wait in a pending queue until answer, answerTo or failNext settles
 * them. The API client and token keeper are reached through free functions and shared between
 * tests, so the constructor resets them before it makes the stores.
 */
#pragma once

#include "api/ApiClient.h"
#include "api/TokenKeeper.h"
#include "dom/TestPage.h"
#include "realtime/LinkSlot.h"
#include "session/SessionStore.h"
#include "shell/PreferencesStore.h"
#include "shell/settings/SettingsDialog.h"
#include "update/UpdateStore.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace tovik {

inline const char* const annaJson
    = R"({"id":"u1","username":"anna","displayName":"Анна","avatarUrl":null,"statusText":null,"email":"anna@example.com"})";

// The settings dialog drawn for a signed-in anna, with the service played by the test.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest()
    {
        resetApiClient();
        tokenKeeper().reset();
        session = std::make_unique<SessionStore>();
        preferences = std::make_unique<PreferencesStore>();
        setTokens("access-1", "refresh-1");
        // One batch, so that the user and the status are seen to change together.
        batch([&] {
            session->user.set(nlohmann::json::parse(annaJson).get<User>());
            session->status.set(SessionStatus::Authenticated);
        });
    }
    ~SettingsTest() override
    {
        // `page` is declared first and would therefore be destroyed last, after the stores.
        // Closing it here takes the views down while the stores they read still exist.
        page.close();
        closeRealtimeLink();
    }

    void openDialog()
    {
        page.show([this] { return settingsDialog(*session, *preferences, updates); });
    }

    dom::MemoryDocument& doc() { return page.document; }
    FakeHttp& http() { return page.platform.http; }

    // Answers the oldest pending request, which must go to `path`.
    void answer(const std::string& path, int status, std::string body = {})
    {
        // ASSERT_FALSE returns from this helper only; the calling test runs on after the failure.
        ASSERT_FALSE(http().pending.empty()) << "nothing pending for " << path;
        EXPECT_EQ(http().pending.front()->request.url, apiBaseUrl() + path);
        http().respondNext(status, std::move(body));
    }

    // Answers the pending request to `path`, wherever it stands in the queue.
    void answerTo(const std::string& path, int status, std::string body = {})
    {
        auto& pending = http().pending;
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if ((*it)->request.url == apiBaseUrl() + path) {
                // Copied out and erased before responding, since handling the response may send
                // new requests, which changes the queue and can invalidate `it`.
                auto exchange = *it;
                pending.erase(it);
                exchange->respond(status, std::move(body));
                return;
            }
        }
        ADD_FAILURE() << "nothing pending for " << path;
    }

    // The oldest pending request gets no answer at all.
    void failNext()
    {
        ASSERT_FALSE(http().pending.empty());
        auto exchange = http().pending.front();
        http().pending.pop_front();
        exchange->failTransport();
    }

    dom::TestPage page;
    std::unique_ptr<SessionStore> session;
    std::unique_ptr<PreferencesStore> preferences;
    UpdateStore updates;
};

}
