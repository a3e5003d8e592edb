/*
 * Draws the signed-in user's profile and lets three of its fields be edited in place. One
 * ProfileEditor is shared by all the blocks: a press on an edit button calls start, the block
 * whose field matches the editing state swaps its row for an inline editor, and a finished save or
 * a cancel swaps it back. Shown values are read from the session, not from the editor, so a saved
 * change appears once the session's user is replaced. The session is held by reference and must
 * outlive the view.
 */
#include "shell/settings/ProfileSection.h"

#include "dom/Builder.h"
#include "look/AvatarBadge.h"
#include "shell/settings/AccountRow.h"
#include "shell/settings/InlineEditor.h"
#include "shell/settings/ProfileEditor.h"

#include <memory>

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

using EditorPtr = std::shared_ptr<ProfileEditor>;

// The signed-in user's field as views read it; empty once nobody is signed in.
template<class Read>
std::function<std::string()> userText(SessionStore& session, Read read)
{
    // The user is read inside the returned function, not here, so a binding that calls it sees
    // later changes as well.
    return [&session, read] {
        const std::optional<User>& user = session.user.get();
        return user ? std::string(read(*user)) : std::string();
    };
}

// The open field's editor with, under it, the length rule its draft breaks.
Node editorFor(const EditorPtr& editor, const std::string& label)
{
    // The initialiser follows the member order of InlineEditorProps. The future that save returns
    // is dropped: its outcome arrives through the editor's fields.
    El place = el("div").cls("profile-field-editor").child(inlineEditor({
        [editor] { return editor->draft.get(); },
        [editor](const std::string& text) { editor->change(text); },
        [editor] { editor->save(); },
        [editor] { editor->cancel(); },
        [editor] { return editor->saving.get(); },
        label,
    }));
    // The line is bound to the text as well as shown by its presence, and value_or covers a read
    // after the error has been cleared.
    place.show([editor] { return editor->lengthError.get().has_value(); }, [editor] {
        return Node(el("div").cls("profile-field-error").attr("role", "alert").bindText([editor] {
            return editor->lengthError.get().value_or("");
        }));
    });
    return place;
}

Node header(SessionStore& session)
{
    // The badge follows the user's id and name; a new name redraws it.
    El badge = el("div").cls("profile-badge");
    // The key is the pair of id and name, so a save of the status text leaves it equal. With
    // nobody signed in it is a pair of empty strings.
    badge.choose([&session] {
        const std::optional<User>& user = session.user.get();
        return user ? std::make_pair(user->id, user->displayName) : std::pair<std::string, std::string>();
    },
        [](const std::pair<std::string, std::string>& who) { return avatarBadge({ who.first, who.second, std::nullopt }, 72, false); });
    return el("div")
        .cls("profile-header")
        .child(badge)
        .child(el("div")
                   .cls("profile-identity")
                   // Cut with an ellipsis when long: the tooltip holds the whole name.
                   .child(el("div")
                              .cls("profile-name")
                              .bindText(userText(session, [](const User& u) { return u.displayName; }))
                              .bindAttr("title", [&session]() -> std::optional<std::string> {
                                  // With no user the attribute gets no value at all, not an empty
                                  // title.
                                  const std::optional<User>& user = session.user.get();
                                  return user ? std::optional<std::string>(user->displayName) : std::nullopt;
                              }))
                   .child(el("div").cls("profile-username").bindText(userText(session, [](const User& u) { return "@" + u.username; })))
                   .child(el("div")
                              .cls("profile-presence")
                              .child(el("span").cls("profile-presence-dot"))
                              .child(el("span").text("Online"))));
}

Node aboutBlock(SessionStore& session, const EditorPtr& editor)
{
    El block = el("div").cls("profile-about").child(el("h3").cls("settings-heading profile-about-heading").text("О себе"));
    // The key is only whether this field is open. Typing changes the draft but not the key, so the
    // input is not rebuilt under the user's hands.
    block.choose([editor] { return editor->editing.get() == ProfileField::StatusText; }, [&session, editor](bool editing) -> Node {
        if (editing)
            return editorFor(editor, "О себе");
        return el("div")
            .cls("profile-about-row")
            .child(el("div").cls("profile-about-text").bindText([&session] {
                const std::optional<User>& user = session.user.get();
                const std::string text = user ? user->statusText.value_or("") : std::string();
                return text.empty() ? std::string("Ничего не указано") : text;
            }))
            .child(editButton("О себе", [editor] { editor->start(ProfileField::StatusText); }));
    });
    return block;
}

// An account row that turns into its editor while its field is edited.
Node editableRow(SessionStore& session, const EditorPtr& editor, ProfileField field, const std::string& label,
    std::function<std::string()> value)
{
    El place = el("div").cls("account-field");
    // Each row compares the open field with its own, so starting the username while the display
    // name is open closes the first row and opens the second in one change.
    place.choose([editor, field] { return editor->editing.get() == field; },
        [&session, editor, field, label, value](bool editing) -> Node {
            // The label and value functions are captured by copy, because the row is built again
            // after each edit, long after this call has returned.
            if (!editing)
                return accountRow(label, value, [editor, field] { editor->start(field); });
            return el("div")
                .cls("account-editing")
                .child(el("div").cls("account-row-label account-editing-label").text(label))
                .child(editorFor(editor, label));
        });
    return place;
}

Node accountBlock(SessionStore& session, const EditorPtr& editor)
{
    // The email and password rows get no edit callback, so they are read-only here. The password's
    // dots are a constant and say nothing about its length.
    return el("div")
        .cls("profile-account")
        .child(el("h3").cls("settings-heading profile-account-heading").text("Учётная запись"))
        .child(accountRow("Email", userText(session, [](const User& u) { return u.email; })))
        .child(editableRow(session, editor, ProfileField::DisplayName, "Отображаемое имя",
            userText(session, [](const User& u) { return u.displayName; })))
        .child(editableRow(session, editor, ProfileField::Username, "Имя пользователя",
            userText(session, [](const User& u) { return u.username; })))
        .child(accountRow("Пароль", [] { return std::string("••••••••"); }));
}

Node signedInProfile(SessionStore& session)
{
    // One editor for the whole section is what keeps a single field open at a time. The closures
    // of the views share its ownership, and send adds its own share while a request runs.
    auto editor = std::make_shared<ProfileEditor>(session);
    El section = el("div").cls("profile-section").child(header(session)).child(aboutBlock(session, editor));
    // One error line serves all the fields. Being added here, it stands between the about block
    // and the account block.
    section.show([editor] { return editor->error.get().has_value(); }, [editor] {
        return Node(el("div").cls("profile-error").attr("role", "alert").bindText([editor] { return editor->error.get().value_or(""); }));
    });
    // The dialog stays open: the whole main layout gives way to the sign-in screen once the
    // sign-out completes.
    // A second press while the first sign-out waits for the service would send the revocation twice.
    auto signingOut = std::make_shared<Field<bool>>(false);
    return section.child(accountBlock(session, editor))
        .child(el("button")
                   .cls("link-button profile-sign-out")
                   .attr("type", "button")
                   .text("Выйти из аккаунта")
                   .bindDisabled([signingOut] { return signingOut->get(); })
                   .onClick([&session, signingOut] {
                       // Set before logout is called, so the button is already disabled while the
                       // sign-out runs.
                       signingOut->set(true);
                       session.logout();
                   }));
}

}

Node profileSection(SessionStore& session)
{
    El place = el("div").cls("profile-place");
    // The condition asks only whether there is a user, so it stays true when a save replaces the
    // record, and the open editor is kept. After a sign-out and a new sign-in the section is built
    // with a fresh editor.
    place.show([&session] { return session.user.get().has_value(); }, [&session] { return signedInProfile(session); });
    return place;
}

}
