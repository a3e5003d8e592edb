#include "platform/fake/FakeServices.h"

#include <cstdio>

namespace tovik {

std::optional<std::string> MemoryStorage::get(const std::string& key) const
{
    auto it = values.find(key);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

Future<FakeHostBridge::Outcome> FakeHostBridge::invoke(const std::string& command, nlohmann::json arguments)
{
    auto call = std::make_shared<Call>();
    call->command = command;
    call->arguments = std::move(arguments);
    calls.push_back(call);
    if (responder) {
        // An empty outcome falls through, leaving the call pending.
        if (auto outcome = responder(*call)) {
            call->reply.resolve(std::move(*outcome));
            return call->reply.future();
        }
    }
    pending.push_back(call);
    return call->reply.future();
}

double SeededRandom::next()
{
    // Scripted values are used up first and do not advance the engine.
    if (!scripted.empty()) {
        double value = scripted.front();
        scripted.pop_front();
        return value;
    }
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine);
}

std::string SeededRandom::uuidV4()
{
    std::uint64_t high = m_engine();
    std::uint64_t low = m_engine();
    // Replaces bits 12 to 15 with 4: a third group of abcd becomes 4bcd.
    high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull; // version 4
    // Forces the top two bits to binary 10: a fourth group of ffff becomes bfff.
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;   // RFC 4122 variant
    // 32 hex digits, 4 hyphens and the terminating zero.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx",
        static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xFFFF),
        static_cast<unsigned>(high & 0xFFFF), static_cast<unsigned>(low >> 48),
        static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

FakeNetwork::ListenerId FakeNetwork::onOffline(std::function<void()> callback)
{
    ListenerId id = m_next++;
    m_listeners.emplace(id, std::move(callback));
    return id;
}

void FakeNetwork::goOffline()
{
    // Iterating over a copy lets callbacks add or remove listeners; one removed during the pass is
    // still called, one added is not.
    auto listeners = m_listeners;
    for (auto& [id, callback] : listeners)
        callback();
}

Future<bool> FakeClipboard::writeText(const std::string& value)
{
    writes.push_back(value);
    // A refused write is still logged but leaves the held text unchanged.
    if (refuse)
        return Future<bool>::ready(false);
    text = value;
    return Future<bool>::ready(true);
}

}
