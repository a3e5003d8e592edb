/*
 * Builds the line a screen reader speaks for a message: both public functions take the wording
 * from said(), and only the list entry adds the time, the edit mark and the sending state.
 */
#include "chat/SpokenMessage.h"

#include "chat/MessageTime.h"
#include "chat/StickerCatalogue.h"

namespace tovik {

namespace {

std::string said(const ChatMessage& message)
{
    if (!message.stickerId)
        return message.content;
    // An id missing from the catalogue is still announced, only without a label.
    if (const Sticker* sticker = findSticker(*message.stickerId))
        return "стикер «" + std::string(sticker->label) + "»";
    return "стикер";
}

}

std::string spokenListEntry(const ChatMessage& message)
{
    std::string time = clockTime(message.createdAt);
    if (message.editedAt)
        time += ", изменено";
    std::string entry = message.author.displayName + ", " + time + ": " + said(message);
    if (message.state == MessageState::Waiting)
        entry += ". Ожидает отправки";
    else if (message.state == MessageState::Failed)
        entry += ". Не отправлено";
    return entry;
}

std::string spokenArrival(const ChatMessage& message)
{
    return message.author.displayName + ": " + said(message);
}

}
