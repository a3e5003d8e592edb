#pragma once

#include "platform/Clipboard.h"
#include "platform/HostBridge.h"
#include "platform/HostChannel.h"
#include "platform/LocalFiles.h"
#include "platform/Network.h"
#include "platform/Random.h"
#include "platform/Storage.h"

#include <deque>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace tovik {

class MemoryStorage final : public KeyValueStorage {
public:
    std::optional<std::string> get(const std::string& key) const override;
    void set(const std::string& key, const std::string& value) override { values[key] = value; }
    void remove(const std::string& key) override { values.erase(key); }

    std::map<std::string, std::string> values;
};

// A host bridge whose calls wait until the test answers them (or a responder does).
class FakeHostBridge final : public HostBridge {
public:
    using Outcome = Result<nlohmann::json, std::string>;
    struct Call {
        std::string command;
        nlohmann::json arguments;
        Promise<Outcome> reply;
    };

    bool present() const override { return isPresent; }
    Future<Outcome> invoke(const std::string& command, nlohmann::json arguments) override;
    std::uint32_t openChannel(std::function<void(const nlohmann::json& payload)> handler) override;

    // The host's side of a channel: a message with its index, and the end notice.
    void sendOnChannel(std::uint32_t id, std::uint32_t index, nlohmann::json payload);
    void endChannel(std::uint32_t id, std::uint32_t endIndex);
    std::size_t openChannelCount() const { return channels.size(); }

    bool isPresent { false };
    std::vector<std::shared_ptr<Call>> calls;     // every call, in order
    std::deque<std::shared_ptr<Call>> pending;    // not answered yet
    std::function<std::optional<Outcome>(const Call&)> responder;

private:
    std::uint32_t m_nextChannel { 1 };
    std::map<std::uint32_t, std::shared_ptr<ChannelReceiver>> channels;
};

// Deterministic randomness: a fixed sequence when given one, otherwise a seeded generator.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(std::uint64_t seed = 1) : m_engine(seed) { }
    double next() override;
    std::string uuidV4() override;

    std::deque<double> scripted;

private:
    std::mt19937_64 m_engine;
};

// A clipboard that keeps what was written; with `refuse` every write fails.
class FakeClipboard final : public Clipboard {
public:
    Future<bool> writeText(const std::string& text) override;

    std::optional<std::string> text; // what the clipboard holds
    std::vector<std::string> writes; // every write asked for, in order
    bool refuse { false };
};

class FakeNetwork final : public NetworkStatus {
public:
    ListenerId onOffline(std::function<void()> callback) override;
    void removeListener(ListenerId id) override { m_listeners.erase(id); }

    void goOffline();
    std::size_t listenerCount() const { return m_listeners.size(); }

private:
    ListenerId m_next { 1 };
    std::map<ListenerId, std::function<void()>> m_listeners;
};

// Held files as test fixtures: previews are "blob:" + id, releases and downloads are recorded.
class FakeLocalFiles final : public LocalFiles {
public:
    std::string previewAddress(std::uint32_t id) override { return "blob:file-" + std::to_string(id); }
    void release(std::uint32_t id) override { released.push_back(id); }
    void download(const std::string& address, const std::string& name) override { downloads.push_back({ address, name }); }

    // A file as the page would hand it over in a "change", "paste" or "drop" event.
    LocalFile hold(std::string name, std::string type, std::int64_t size) { return LocalFile { m_next++, std::move(name), std::move(type), size }; }

    std::vector<std::uint32_t> released;
    std::vector<std::pair<std::string, std::string>> downloads;

private:
    std::uint32_t m_next { 1 };
};

}
