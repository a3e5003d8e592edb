/*
 * Runs the editing of one profile field from opening to the service's answer. start loads the
 * draft, change follows the typing, and save checks the length before send makes the request and
 * writes the outcome back. Views watch the public fields, so changes that belong together are made
 * in one batch.
 */
#include "shell/settings/ProfileEditor.h"

#include "api/ApiClient.h"
#include "session/TextRules.h"
#include "shell/settings/ProfileLengthRules.h"
#include "shell/settings/ProfileSaveErrors.h"

namespace tovik {

namespace {

// The user record of a save's answer; none when the service answered with an empty body.
ApiResult<std::optional<User>> savedUser(const ApiResult<nlohmann::json>& answer)
{
    using Saved = ApiResult<std::optional<User>>;
    if (!answer.ok())
        return Saved::failure(answer.error());
    // A null body is still a success, only without a record to put in place of the current user.
    if (answer.value().is_null())
        return std::optional<User>();
    ApiResult<User> user = decode<User>(answer.value());
    if (!user.ok())
        return Saved::failure(user.error());
    return std::optional<User>(std::move(user.value()));
}

}

const char* profileFieldName(ProfileField field)
{
    // save stops at None and send uses another path for Username, so only the first two names go
    // into a request from here.
    switch (field) {
    case ProfileField::StatusText:
        return "statusText";
    case ProfileField::DisplayName:
        return "displayName";
    case ProfileField::Username:
        return "username";
    case ProfileField::None:
        break;
    }
    return "";
}

std::string ProfileEditor::currentValue(ProfileField field) const
{
    const std::optional<User>& user = m_session.user.peek();
    if (!user)
        return {};
    switch (field) {
    case ProfileField::StatusText:
        return user->statusText.value_or("");
    case ProfileField::DisplayName:
        return user->displayName;
    case ProfileField::Username:
        return user->username;
    case ProfileField::None:
        break;
    }
    return {};
}

void ProfileEditor::start(ProfileField field)
{
    batch([&] {
        editing.set(field);
        draft.set(currentValue(field));
        error.set(std::nullopt);
        lengthError.set(std::nullopt);
    });
}

void ProfileEditor::change(const std::string& text)
{
    const ProfileField field = editing.peek();
    batch([&] {
        draft.set(field == ProfileField::Username ? lowerText(text) : text);
        // Typing can only remove the length line, not raise it: after a save held back at 65
        // characters, deleting one clears it.
        if (lengthError.peek() && !profileLengthProblem(field, draft.peek()))
            lengthError.set(std::nullopt);
    });
}

void ProfileEditor::cancel()
{
    // A request already sent goes on, and its answer still updates the user.
    batch([&] {
        editing.set(ProfileField::None);
        lengthError.set(std::nullopt);
    });
}

Future<Done> ProfileEditor::save()
{
    const ProfileField field = editing.peek();
    if (field == ProfileField::None || saving.peek())
        return Future<Done>::ready(Done {});
    if (std::optional<std::string> problem = profileLengthProblem(field, draft.peek())) {
        batch([&] {
            error.set(std::nullopt);
            lengthError.set(std::move(problem));
        });
        return Future<Done>::ready(Done {});
    }
    // Set before the request starts, so a second Enter stops at the check above.
    batch([&] {
        saving.set(true);
        error.set(std::nullopt);
    });
    // Only the sent text is trimmed. The username is lower-cased again because start loads it as
    // stored, without passing through change.
    std::string text = trimText(draft.peek());
    if (field == ProfileField::Username)
        text = lowerText(text);
    // shared_from_this needs a shared_ptr owner; on an editor made otherwise it throws.
    return send(shared_from_this(), field, std::move(text));
}

Future<Done> ProfileEditor::send(std::shared_ptr<ProfileEditor> self, ProfileField field, std::string text)
{
    const std::optional<User>& before = self->m_session.user.peek();
    // Copied, not referenced, since the signed-in user may change during the wait.
    const std::string userId = before ? before->id : std::string();

    // The username has its own POST path; another field is patched under its name, as in
    // {"displayName": "Анна"}.
    Future<ApiResult<nlohmann::json>> request = field == ProfileField::Username
        ? apiPost("/users/me/username", nlohmann::json { { "username", text } })
        : apiPatch("/users/me", nlohmann::json { { profileFieldName(field), text } });
    ApiResult<std::optional<User>> saved = savedUser(co_await request);

    batch([&] {
        if (saved.ok()) {
            // An answer for someone who is no longer signed in must not bring them back.
            const std::optional<User>& now = self->m_session.user.peek();
            if (saved.value() && now && now->id == userId)
                self->m_session.setUser(*saved.value());
            // Another editor opened meanwhile stays open.
            if (self->editing.peek() == field)
                self->editing.set(ProfileField::None);
        } else {
            self->error.set(profileSaveErrorText(saved.error()));
        }
        // Cleared on success and failure alike, or no later save would get past the check in save.
        self->saving.set(false);
    });
    co_return Done {};
}

}
