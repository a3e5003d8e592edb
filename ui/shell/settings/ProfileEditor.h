#pragma once

#include "base/Future.h"
#include "base/Reactive.h"
#include "base/Result.h"
#include "session/SessionStore.h"

#include <memory>
#include <optional>
#include <string>

namespace tovik {

// The profile fields a user edits in place; each is also the member name the service expects.
enum class ProfileField { None, StatusText, DisplayName, Username };

const char* profileFieldName(ProfileField field);

// The editing state of the profile section: one field open at a time, its draft, the error line
// of the last save and the guard against a second save while one waits. Made with make_shared:
// a save in flight keeps it alive after the dialog has gone.
class ProfileEditor : public std::enable_shared_from_this<ProfileEditor> {
public:
    explicit ProfileEditor(SessionStore& session) : m_session(session) { }

    Field<ProfileField> editing { ProfileField::None };
    Field<std::string> draft;
    Field<std::optional<std::string>> error;
    // The length rule the draft breaks, shown under its editor once a save was held back for it;
    // gone as soon as the draft keeps the rule.
    Field<std::optional<std::string>> lengthError;
    Field<bool> saving { false };

    // Opens the editor of `field` on its current value, dropping any other open draft and both
    // error lines.
    void start(ProfileField field);
    // The text as typed; the username is kept lower-cased.
    void change(const std::string& text);
    // Sends the trimmed draft (nothing while a save waits or no editor is open). A draft of a
    // length the service would refuse is not sent: the length line says the rule instead. On
    // success the signed-in user is replaced by the answer, when there is one, and the editor
    // closes; on failure the error line is set and the draft stays.
    Future<Done> save();
    // Closes the editor with its length line; the error line stays until the next edit or save.
    void cancel();

private:
    static Future<Done> send(std::shared_ptr<ProfileEditor> self, ProfileField field, std::string text);
    std::string currentValue(ProfileField field) const;

    SessionStore& m_session;
};

}
