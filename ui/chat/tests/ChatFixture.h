#pragma once

#include "api/ApiClient.h"
#include "chat/ChannelStore.h"
#include "realtime/LinkSlot.h"
#include "realtime/tests/ServiceFixture.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tovik {

// A channel store on the fake platform, with the service's side of the realtime link and of the
// history reads played by the test.
class ChatFixture : public ServiceFixture {
protected:
    using json = nlohmann::json;

    // Signed in as Анна (u1): her outbox is the one in use.
    ChatFixture()
    {
        resetApiClient();
        outbox.begin("u1");
    }
    ~ChatFixture() override
    {
        store.clear();
        outbox.end();
        closeRealtimeLink();
        fake.timers.runDue();
    }

    // An open realtime link, connected.
    void connect()
    {
        openRealtimeLink("access-1");
        serve();
    }

    static PublicUser user(const std::string& id, const std::string& name)
    {
        return PublicUser { id, name, name, std::nullopt, std::nullopt };
    }
    static json messageJson(const std::string& id, const std::string& channel, const PublicUser& author,
        const std::string& content, const std::string& clientTempId = {})
    {
        json m = {
            { "id", id }, { "channelId", channel }, { "authorId", author.id }, { "author", author }, { "content", content },
            { "stickerId", nullptr }, { "createdAt", "2026-01-01T09:05:00.000Z" }, { "editedAt", nullptr },
        };
        if (!clientTempId.empty())
            m["clientTempId"] = clientTempId;
        return m;
    }
    static Message message(const std::string& id, const std::string& channel, const PublicUser& author,
        const std::string& content, const std::string& clientTempId = {})
    {
        return messageJson(id, channel, author, content, clientTempId).get<Message>();
    }

    // Messages m1..m`count` of "dm", "сообщение N" each, by Борис and Анна in turn, Борис first.
    json history(int count) const
    {
        json list = json::array();
        for (int i = 1; i <= count; ++i)
            list.push_back(messageJson("m" + std::to_string(i), "dm", i % 2 ? boris : anna, "сообщение " + std::to_string(i)));
        return list;
    }

    // Answers the oldest pending request, which must be the history read of `channel`.
    void answerHistory(const std::string& channel, const json& list, int status = 200)
    {
        ASSERT_FALSE(fake.http.pending.empty()) << "no history read pending";
        EXPECT_EQ(fake.http.pending.front()->request.url, apiBaseUrl() + "/channels/" + channel + "/messages");
        fake.http.respondNext(status, list.dump());
    }
    // Answers the oldest pending request, which must be a page of `channel` read on from `after`
    // (as a catch-up reads).
    void answerPageAfter(const std::string& channel, const std::string& after, const json& list, int status = 200)
    {
        ASSERT_FALSE(fake.http.pending.empty()) << "no page read pending";
        EXPECT_EQ(fake.http.pending.front()->request.url,
            apiBaseUrl() + "/channels/" + channel + "/messages?after=" + after + "&limit=" + std::to_string(catchUpPageSize));
        fake.http.respondNext(status, list.dump());
    }
    void openAndLoad(const std::string& channel, const json& list = json::array())
    {
        store.openChannel(channel);
        answerHistory(channel, list);
    }

    // The realtime frames sent since the CONNECT packet.
    std::vector<std::string> frames() const { return sentAfterConnect(); }
    // The last "message:send" packet: its acknowledgement id and payload.
    std::pair<std::string, json> lastSend() const
    {
        for (auto it = peer()->sent.rbegin(); it != peer()->sent.rend(); ++it) {
            auto at = it->find("[\"message:send\"");
            if (it->rfind("42", 0) == 0 && at != std::string::npos)
                return { it->substr(2, at - 2), json::parse(it->substr(at))[1] };
        }
        ADD_FAILURE() << "no message:send was sent";
        return {};
    }
    // The service acknowledges the last "message:send" with `value`.
    void acknowledge(const json& value)
    {
        auto [ackId, payload] = lastSend();
        peer()->deliver("43" + ackId + json::array({ value }).dump());
    }
    // The stored form of the last sent message, as the service would answer it.
    json storedFromLastSend(const std::string& id, const PublicUser& author)
    {
        auto [ackId, payload] = lastSend();
        json m = messageJson(id, payload["channelId"], author, payload["content"], payload["clientTempId"]);
        if (payload.contains("stickerId"))
            m["stickerId"] = payload["stickerId"];
        return m;
    }

    std::vector<std::string> ids() const
    {
        std::vector<std::string> out;
        for (const auto& m : store.messages.peek())
            out.push_back(m.id);
        return out;
    }

    Outbox outbox;
    ChannelStore store { outbox };
    const PublicUser anna = user("u1", "Анна");
    const PublicUser boris = user("u2", "Борис");
};

}
