/*
 * Decodes a JSON array of message records straight into Message objects; only attachments go
 * through a JSON tree. readMessageList makes a parser for the text, list walks the array, and
 * message hands the value of each member it knows to a reader for that type, passing over unknown
 * members. The readers share one cursor that only moves forward, so on success a reader must have
 * consumed exactly its own value. The outcome is all or nothing: broken JSON, text after the
 * array, or one record of the wrong shape gives none for the whole list.
 */
#include "api/MessageListReader.h"

#include "api/JsonCursor.h"
#include "api/JsonReader.h"

namespace tovik {

namespace {

// What the members read so far make of one field. A key that comes again replaces what the
// earlier one left, as in a JSON object, so a member of the wrong type fails the record only if no
// later member of the same key mends it.
enum class Field : unsigned char { Absent, Read, Wrong };

// The member readers report on two channels. The returned bool is about syntax: false means broken
// JSON or too deep nesting, and ends the whole reading. The Field is about shape: after Wrong the
// value has still been passed over, so reading goes on and a later member of the same key can mend
// it. For {"id":5,"id":"a"} the id goes Wrong, then Read; in the opposite order it ends Wrong and
// the record fails.
class MessageListParser {
public:
    // WellFormed switches off the cursor's UTF-8 checks, so the text must have been checked before
    // it comes here. The cursor only views the text, which has to outlive the parser.
    explicit MessageListParser(std::string_view text) : m_cursor(text, JsonCursor::Utf8::WellFormed) { }

    std::optional<std::vector<Message>> list()
    {
        std::vector<Message> messages;
        if (!m_cursor.take('['))
            return std::nullopt;
        // An empty array is a valid answer and gives an empty vector, not none.
        if (!m_cursor.take(']')) {
            do {
                // Filled in place in the vector; a message cut short by a failure is never seen,
                // since the vector is dropped with it.
                if (!message(messages.emplace_back()))
                    return std::nullopt;
            } while (m_cursor.take(','));
            if (!m_cursor.take(']'))
                return std::nullopt;
        }
        if (!m_cursor.atEnd())
            return std::nullopt;
        return messages;
    }

private:
    // Depth counts open containers: the outer array is 1, a message 2, its author or quote 3, the
    // quote's author 4.
    static constexpr int listDepth = 1;

    // Calls `member(key, depth)` for each member of the object at the cursor, which is `depth`
    // deep; `member` reads or skips the value.
    template<class Member>
    bool object(int depth, Member member)
    {
        // Here `depth` includes this object itself, unlike in the value readers, which get the
        // number of containers around their value and add one.
        if (depth > maxJsonDepth || !m_cursor.take('{'))
            return false;
        if (m_cursor.take('}'))
            return true;
        std::string scratch;
        std::string_view key;
        do {
            // `key` may point into `scratch`, so it holds only until the next key is read. After a
            // comma another key must follow, which makes a trailing comma an error.
            if (!m_cursor.string(key, scratch) || !m_cursor.take(':') || !member(key, depth))
                return false;
        } while (m_cursor.take(','));
        return m_cursor.take('}');
    }

    // Unknown and mistyped values are still checked in full and counted against the same depth
    // limit as the tree reader's.
    bool skip(int depth) { return m_cursor.skipValue(depth, maxJsonDepth); }

    bool text(std::string& out, Field& field, int depth)
    {
        // On a wrong type `out` keeps whatever an earlier member left; that is harmless because
        // the Wrong field fails the record.
        if (m_cursor.peek() != '"') {
            field = Field::Wrong;
            return skip(depth);
        }
        field = Field::Read;
        return m_cursor.string(out);
    }

    // Text or null; absent reads as null.
    bool nullableText(std::optional<std::string>& out, Field& field, int depth)
    {
        switch (m_cursor.peek()) {
        case '"':
            field = Field::Read;
            return m_cursor.string(out.emplace());
        case 'n':
            field = Field::Read;
            out.reset();
            return m_cursor.literal("null");
        default:
            field = Field::Wrong;
            return skip(depth);
        }
    }

    bool state(std::optional<MessageState>& out, Field& field, int depth)
    {
        if (m_cursor.peek() != '"') {
            // Borrows nullableText only to sort the value: null becomes Read, anything else is
            // skipped and becomes Wrong. The text itself is never used.
            std::optional<std::string> none;
            if (!nullableText(none, field, depth))
                return false;
            out.reset();
            return true;
        }
        std::string value;
        if (!m_cursor.string(value))
            return false;
        field = Field::Read;
        if (value == "SENDING")
            out = MessageState::Sending;
        else if (value == "WAITING")
            out = MessageState::Waiting;
        else if (value == "FAILED")
            out = MessageState::Failed;
        else
            field = Field::Wrong;
        return true;
    }

    static bool required(std::initializer_list<Field> fields)
    {
        // Absent fails here as well as Wrong: these members must be present with the right type.
        for (Field f : fields) {
            if (f != Field::Read)
                return false;
        }
        return true;
    }

    static bool allowed(std::initializer_list<Field> fields)
    {
        // Absent passes here, leaving the member as the new record was created; only a wrong type
        // fails.
        for (Field f : fields) {
            if (f == Field::Wrong)
                return false;
        }
        return true;
    }

    // A member that is not an object, or one without a user's required members, leaves the field
    // Wrong; the reading fails only on broken JSON.
    bool author(PublicUser& out, Field& field, int depth)
    {
        if (m_cursor.peek() != '{') {
            field = Field::Wrong;
            return skip(depth);
        }
        // Collected apart from `out`, so that a repeated "author" replaces the earlier one whole:
        // an avatarUrl missing from the second is not inherited from the first.
        PublicUser user;
        Field id {}, username {}, displayName {}, avatarUrl {}, statusText {};
        bool read = object(depth + 1, [&](std::string_view key, int inner) {
            if (key == "id")
                return text(user.id, id, inner);
            if (key == "username")
                return text(user.username, username, inner);
            if (key == "displayName")
                return text(user.displayName, displayName, inner);
            if (key == "avatarUrl")
                return nullableText(user.avatarUrl, avatarUrl, inner);
            if (key == "statusText")
                return nullableText(user.statusText, statusText, inner);
            return skip(inner);
        });
        if (!read)
            return false;
        field = required({ id, username, displayName }) && allowed({ avatarUrl, statusText }) ? Field::Read : Field::Wrong;
        if (field == Field::Read)
            out = std::move(user);
        return true;
    }

    // Rare and small beside the rest: read through the general reader and the record's decoding.
    bool attachments(std::vector<Attachment>& out, Field& field, int depth)
    {
        // The value is passed over first, to find where it ends and to check its nesting at its
        // true depth, as readJson counts from zero again. Both positions have white space passed,
        // so the span may end in some, which readJson accepts.
        const char* start = m_cursor.position();
        if (!skip(depth))
            return false;
        std::optional<nlohmann::json> value = readJson(std::string_view(start, static_cast<std::size_t>(m_cursor.position() - start)));
        // Wrong until proven otherwise, so both the early return and the caught exception below
        // leave the right verdict.
        field = Field::Wrong;
        if (!value)
            return true;
        if (value->is_null()) {
            out.clear();
            field = Field::Read;
            return true;
        }
        try {
            // Throws on a shape mismatch before anything is assigned, so `out` is then untouched.
            out = value->get<std::vector<Attachment>>();
            field = Field::Read;
        } catch (const nlohmann::json::exception&) {
        }
        return true;
    }

    // A list whose elements `element(out, field, depth)` reads; an element it finds Wrong leaves
    // the whole field Wrong, as does a value that is not a list.
    template<class T, class Element>
    bool list(std::vector<T>& out, Field& field, int depth, Element element)
    {
        if (m_cursor.peek() != '[') {
            field = Field::Wrong;
            return skip(depth);
        }
        std::vector<T> items;
        // Set anew for each value, so a good list mends an earlier bad one. One Wrong element then
        // turns it for good, while the rest is still read to bring the cursor past the list.
        field = Field::Read;
        m_cursor.take('[');
        if (!m_cursor.take(']')) {
            do {
                Field read {};
                if (!element(items.emplace_back(), read, depth + 1))
                    return false;
                if (read != Field::Read)
                    field = Field::Wrong;
            } while (m_cursor.take(','));
            if (!m_cursor.take(']'))
                return false;
        }
        if (field == Field::Read)
            out = std::move(items);
        return true;
    }

    bool texts(std::vector<std::string>& out, Field& field, int depth)
    {
        // `this->` is needed because the parameter `text` hides the method of that name.
        return list(out, field, depth, [this](std::string& text, Field& read, int inner) { return this->text(text, read, inner); });
    }

    // The message a reply answers, or null.
    bool quote(std::optional<MessageQuote>& out, Field& field, int depth)
    {
        if (m_cursor.peek() == 'n') {
            field = Field::Read;
            // Clears a quote that an earlier "replyTo" may have left.
            out.reset();
            return m_cursor.literal("null");
        }
        if (m_cursor.peek() != '{') {
            field = Field::Wrong;
            return skip(depth);
        }
        MessageQuote q;
        Field id {}, authorId {}, author {}, content {}, stickerId {};
        bool read = object(depth + 1, [&](std::string_view key, int inner) {
            if (key == "id")
                return text(q.id, id, inner);
            if (key == "authorId")
                return text(q.authorId, authorId, inner);
            // `this->` again: the local Field `author` hides the method.
            if (key == "author")
                return this->author(q.author, author, inner);
            if (key == "content")
                return text(q.content, content, inner);
            if (key == "stickerId")
                return nullableText(q.stickerId, stickerId, inner);
            return skip(inner);
        });
        if (!read)
            return false;
        field = required({ id, authorId, author, content }) && allowed({ stickerId }) ? Field::Read : Field::Wrong;
        if (field == Field::Read)
            out = std::move(q);
        return true;
    }

    bool reaction(Reaction& out, Field& field, int depth)
    {
        if (m_cursor.peek() != '{') {
            field = Field::Wrong;
            return skip(depth);
        }
        Field emoji {}, userIds {};
        bool read = object(depth + 1, [&](std::string_view key, int inner) {
            // Writes straight into `out`, even when the reaction turns out Wrong. This relies on
            // list passing a fresh element and discarding the items if one is Wrong.
            if (key == "emoji")
                return text(out.emoji, emoji, inner);
            if (key == "userIds")
                return texts(out.userIds, userIds, inner);
            return skip(inner);
        });
        field = required({ emoji, userIds }) ? Field::Read : Field::Wrong;
        return read;
    }

    // A list of reactions, or null for none.
    bool reactions(std::vector<Reaction>& out, Field& field, int depth)
    {
        if (m_cursor.peek() == 'n') {
            field = Field::Read;
            out.clear();
            return m_cursor.literal("null");
        }
        return list(out, field, depth, [this](Reaction& r, Field& read, int inner) { return reaction(r, read, inner); });
    }

    bool message(Message& m)
    {
        if (m_cursor.peek() != '{')
            return false;
        // One Field per known member. A new member needs its Field here, a branch under its key
        // length below, and a place in one of the two checks at the end; without the last, a wrong
        // type would go unnoticed.
        Field id {}, channelId {}, authorId {}, author {}, content {}, stickerId {}, createdAt {}, editedAt {},
            replyTo {}, reactions {}, clientTempId {}, state {}, attachments {};
        bool read = object(listDepth + 1, [&](std::string_view key, int depth) {
            // The length picks the few names worth comparing. A name placed under the wrong length
            // never matches and its member is silently skipped.
            switch (key.size()) {
            case 2:
                if (key == "id")
                    return text(m.id, id, depth);
                break;
            case 5:
                if (key == "state")
                    return this->state(m.state, state, depth);
                break;
            case 6:
                if (key == "author")
                    return this->author(m.author, author, depth);
                break;
            case 7:
                if (key == "content")
                    return text(m.content, content, depth);
                if (key == "replyTo")
                    return quote(m.replyTo, replyTo, depth);
                break;
            case 8:
                if (key == "authorId")
                    return text(m.authorId, authorId, depth);
                if (key == "editedAt")
                    return nullableText(m.editedAt, editedAt, depth);
                break;
            case 9:
                if (key == "channelId")
                    return text(m.channelId, channelId, depth);
                if (key == "stickerId")
                    return nullableText(m.stickerId, stickerId, depth);
                if (key == "createdAt")
                    return text(m.createdAt, createdAt, depth);
                if (key == "reactions")
                    return this->reactions(m.reactions, reactions, depth);
                break;
            case 11:
                if (key == "attachments")
                    return this->attachments(m.attachments, attachments, depth);
                break;
            case 12:
                if (key == "clientTempId")
                    return nullableText(m.clientTempId, clientTempId, depth);
                break;
            }
            return skip(depth);
        });
        // Judged only after the closing brace, when no later member can change a Field any more.
        return read && required({ id, channelId, authorId, author, content, createdAt })
            && allowed({ stickerId, editedAt, replyTo, reactions, clientTempId, state, attachments });
    }

    JsonCursor m_cursor;
};

}

std::optional<std::vector<Message>> readMessageList(std::string_view text)
{
    return MessageListParser(text).list();
}

}
