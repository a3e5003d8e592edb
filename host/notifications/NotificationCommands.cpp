/*
 * Ties each waiting show_notification call to the toast it raised, through a map from tag to
 * responder. An entry is added once the notifier accepts a toast and is taken out before its call
 * is answered, so a late or repeated event finds nothing to answer. Events come from the notifier,
 * which may report them while show, remove or clear is still running. The notifier is opened with
 * events() and then handed to attach(); until then show_notification is rejected. The callbacks
 * hold a plain pointer to this object, so it must outlive them.
 */
#include "notifications/NotificationCommands.h"

#include "bridge/Arguments.h"
#include "text/Utf8.h"

#include <cstdio>
#include <tuple>

namespace tovik::notifications {

namespace {

// Characters of well-formed UTF-8 text (the arguments have been decoded from JSON, so they are).
std::size_t characters(std::string_view text)
{
    // Counts sequences, not bytes: "Привет" is 12 bytes and 6 characters. A negative length is
    // stepped over by its magnitude and counts as one.
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const int length = text::utf8SequenceLength(text, i);
        i += static_cast<std::size_t>(length > 0 ? length : -length);
    }
    return count;
}

std::string hresultText(HResult error)
{
    char text[16];
    // The unsigned cast prints the bit pattern, so kEFail, negative as a number, reads 0x80004005;
    // that is 10 characters, within the buffer.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(error));
    return text;
}

}

NotificationCommands::NotificationCommands(std::function<void()> bringToFront)
    : m_bringToFront(std::move(bringToFront))
{
}

ToastEvents NotificationCommands::events()
{
    return ToastEvents{
        [this](const std::string& tag, const std::string& group, const std::string&) {
            // A click on a toast with no waiting call, such as one left over after pageGone, does
            // not raise the window.
            if (group != kToastGroup || !m_shown.count(tag))
                return;
            if (m_bringToFront)
                m_bringToFront();
            settle(tag, "\"activated\"");
        },
        [this](const std::string& tag, const std::string& group, ToastDismissalReason) {
            if (group == kToastGroup)
                settle(tag, "\"dismissed\"");
        },
        [this](const std::string& tag, const std::string& group, HResult error) {
            if (group != kToastGroup)
                return;
            // Not done through settle, which can only resolve; this call has to be rejected.
            auto found = m_shown.find(tag);
            if (found == m_shown.end())
                return;
            const bridge::Responder responder = found->second;
            m_shown.erase(found);
            responder.reject("show_notification: the notification could not be shown (" + hresultText(error) + ")");
        },
    };
}

void NotificationCommands::attach(ToastNotifier& notifier)
{
    m_notifier = &notifier;
}

void NotificationCommands::add(bridge::CommandDispatcher& dispatcher)
{
    dispatcher.add("show_notification", [this](const nlohmann::json& arguments, const bridge::Responder& responder) {
        show(arguments, responder);
    });
    dispatcher.add("close_notification", [this](const nlohmann::json& arguments, const bridge::Responder& responder) {
        const auto tag = bridge::stringArgument(arguments, "close_notification", "tag");
        if (const auto* error = std::get_if<std::string>(&tag))
            return responder.reject(*error);
        const std::string& key = *std::get<const std::string*>(tag);
        if (!isToastKey(key))
            return responder.reject("close_notification: tag is not 1 to 64 characters");
        if (m_notifier)
            m_notifier->remove(key, kToastGroup);
        // Does nothing if the notifier has already reported the dismissal during remove. Either
        // way the waiting show call is answered before this one.
        settle(key, "\"dismissed\"");
        responder.resolve("null");
    });
    dispatcher.add("clear_notifications", [this](const nlohmann::json&, const bridge::Responder& responder) {
        if (m_notifier)
            m_notifier->clear();
        // Entries the notifier's clear has not already settled are answered here. The map is
        // emptied first, so anything that runs during resolve sees no old entries.
        auto shown = std::move(m_shown);
        m_shown.clear();
        for (const auto& [tag, waiting] : shown)
            waiting.resolve("\"dismissed\"");
        responder.resolve("null");
    });
}

void NotificationCommands::show(const nlohmann::json& arguments, const bridge::Responder& responder)
{
    Toast toast;
    for (const auto& [key, field, limit] : {
             std::tuple{"tag", &toast.tag, kMaxTagLength},
             std::tuple{"title", &toast.title, kMaxTitleLength},
             std::tuple{"body", &toast.body, kMaxBodyLength},
         }) {
        const auto value = bridge::stringArgument(arguments, "show_notification", key);
        if (const auto* error = std::get_if<std::string>(&value))
            return responder.reject(*error);
        *field = *std::get<const std::string*>(value);
        // The limit is in characters, so a title of 256 Cyrillic letters passes although it takes
        // 512 bytes.
        if (characters(*field) > limit)
            return responder.reject("show_notification: " + std::string(key) + " is longer than " + std::to_string(limit) + " characters");
    }
    // The loop has already refused a tag that is too long; this also catches an empty one.
    if (!isToastKey(toast.tag))
        return responder.reject("show_notification: tag is not 1 to 64 characters");
    if (!m_notifier)
        return responder.reject("show_notification: there is no notification service");
    toast.group = std::string(kToastGroup);
    toast.arguments = toast.tag;
    // Shown before the older call with this tag is touched: if this fails, that call keeps waiting
    // for its own toast.
    const HResult result = m_notifier->show(toast);
    if (result != kSOk)
        return responder.reject("show_notification: the notification could not be shown (" + hresultText(result) + ")");
    // Must come before the insert, which would overwrite the older responder and leave its call
    // unanswered.
    settle(toast.tag, "\"replaced\"");
    m_shown.insert_or_assign(toast.tag, responder);
}

void NotificationCommands::settle(const std::string& tag, const std::string& result)
{
    auto found = m_shown.find(tag);
    if (found == m_shown.end())
        return;
    // Copied out because erasing destroys the map's own responder.
    const bridge::Responder responder = found->second;
    m_shown.erase(found);
    responder.resolve(result);
}

void NotificationCommands::pageGone()
{
    // Emptied before the notifier is cleared, so the dismissals that clear reports find no call to
    // answer.
    m_shown.clear();
    if (m_notifier)
        m_notifier->clear();
}

}
