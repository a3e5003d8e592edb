/*
 * Turns messages and calls into host notifications, one for each tag. message() and call() apply
 * the settings and pass on to raise(), which either shows at once through showNow() or keeps the
 * latest content until a timer fires. The host's reply to a show comes back later and settles the
 * tag's entry in m_tags. By then the entry may have been replaced, withdrawn or cleared, so the
 * reply is checked against a serial and a generation before it counts.
 */
#include "notifications/DesktopNotifier.h"

#include "notifications/NotificationText.h"
#include "platform/Platform.h"

namespace tovik {

namespace {

// Different prefixes keep a call and a conversation with the same channel id apart.
const std::string conversationPrefix = "message:";
const std::string callPrefix = "call:";

}

std::string conversationTag(const std::string& channelId)
{
    return conversationPrefix + channelId;
}

std::string callTag(const std::string& channelId)
{
    return callPrefix + channelId;
}

NotificationSettings DesktopNotifier::current() const
{
    return settings ? settings() : NotificationSettings {};
}

void DesktopNotifier::message(const Message& message, const std::string& senderName)
{
    const NotificationSettings chosen = current();
    if (!chosen.enabled)
        return;
    // Sounds before raise(), which returns early without a host, so the tone does not depend on
    // one.
    if (chosen.sound)
        m_tone.play();
    raise(conversationTag(message.channelId), senderName, notificationBody(message, chosen.showText), message.channelId);
}

void DesktopNotifier::call(const std::string& channelId, const PublicUser& caller)
{
    if (!current().enabled)
        return;
    raise(callTag(channelId), caller.displayName, "Входящий звонок", std::nullopt);
}

// Shown at 0 ms, a message at 200 starts an 800 ms timer; another at 500 only replaces the waiting
// content, and that one is shown at 1000.
void DesktopNotifier::raise(const std::string& tag, std::string title, std::string body, std::optional<std::string> opens)
{
    if (!platform().hostBridge.present())
        return;
    Tag& state = m_tags[tag];
    state.opens = std::move(opens);
    const std::int64_t now = platform().timers.now();
    if (!state.shownAt || now - *state.shownAt >= replaceAfterMs) {
        showNow(tag, std::move(title), std::move(body));
        return;
    }
    state.waiting.emplace(std::move(title), std::move(body));
    if (state.timer)
        return;
    state.timer = std::make_unique<Timer>();
    state.timer->start(*state.shownAt + replaceAfterMs - now, [this, tag] {
        auto found = m_tags.find(tag);
        if (found == m_tags.end())
            return;
        // `waiting` is filled before the timer starts, so there is content to take here.
        auto [title, body] = std::move(*found->second.waiting);
        found->second.waiting.reset();
        // A fired timer may go: its callback belongs to the platform's timers.
        found->second.timer.reset();
        showNow(tag, std::move(title), std::move(body));
    });
}

void DesktopNotifier::showNow(const std::string& tag, std::string title, std::string body)
{
    Tag& state = m_tags[tag];
    state.shownAt = platform().timers.now();
    const std::uint64_t serial = ++m_serial;
    state.up = serial;
    const std::uint64_t generation = m_generation;
    nlohmann::json arguments = { { "tag", tag }, { "title", std::move(title) }, { "body", std::move(body) } };
    platform().hostBridge.invoke("show_notification", std::move(arguments)).then([this, tag, serial, generation](
                                                                                    const Result<nlohmann::json, std::string>& outcome) {
        // A reply from before clear() is dropped, even if the same tag has been raised again.
        if (generation != m_generation)
            return;
        auto found = m_tags.find(tag);
        if (found == m_tags.end() || found->second.up != serial)
            return; // replaced by a newer one
        std::optional<std::string> opens = found->second.opens;
        found->second.up.reset();
        // An entry with waiting content must stay, since it holds that content and its timer.
        // Otherwise it goes together with shownAt, so the next message is shown at once.
        if (!found->second.waiting)
            m_tags.erase(found);
        if (outcome.ok() && outcome.value() == "activated" && opens && open)
            open(*opens);
    });
}

void DesktopNotifier::withdrawConversation(const std::string& channelId)
{
    withdraw(conversationTag(channelId));
}

void DesktopNotifier::withdrawCall(const std::string& channelId)
{
    withdraw(callTag(channelId));
}

// Erasing the entry drops the waiting content and the timer, and a late reply then finds nothing
// to open. `up` is read first, because the host is asked to close only what it still shows.
void DesktopNotifier::withdraw(const std::string& tag)
{
    auto found = m_tags.find(tag);
    if (found == m_tags.end())
        return;
    const bool up = found->second.up.has_value();
    m_tags.erase(found);
    if (up)
        platform().hostBridge.invoke("close_notification", { { "tag", tag } });
}

void DesktopNotifier::clear()
{
    ++m_generation;
    m_tags.clear();
    m_tone = MessageTone {};
    if (platform().hostBridge.present())
        platform().hostBridge.invoke("clear_notifications", nlohmann::json::object());
}

std::vector<std::string> DesktopNotifier::conversationsShown() const
{
    std::vector<std::string> shown;
    for (const auto& [tag, state] : m_tags) {
        // rfind from position 0 can match only at the start, so this is a prefix test.
        if (tag.rfind(conversationPrefix, 0) == 0)
            shown.push_back(tag.substr(conversationPrefix.size()));
    }
    return shown;
}

DesktopNotifier& desktopNotifier()
{
    static DesktopNotifier notifier;
    return notifier;
}

}
