/*
 * Builds the inline form that sends a friend request by user name, and words the store's failures
 * in Russian. The typed name lives in a field of the form, while progress, error and notice are
 * read from the SocialStore. The store outlives the form, so both ways of closing it clear the
 * store's message first; otherwise the old line would be there at the next opening.
 */
#include "social/AddFriendForm.h"

#include "dom/Builder.h"
#include "keyboard/EscapeLayers.h"
#include "session/TextRules.h"

#include <memory>

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

std::string addFriendErrorText(const RequestError& error)
{
    const std::optional<std::string> code = error.code();
    if (code == "USER_NOT_FOUND")
        return "Пользователь не найден";
    if (code == "ALREADY_FRIENDS")
        return "Вы уже друзья";
    if (code == "REQUEST_ALREADY_SENT")
        return "Заявка уже отправлена";
    if (code == "CANNOT_FRIEND_SELF")
        return "Нельзя добавить самого себя";
    // Any other code ends here, and so does a failure without one, since an empty optional equals
    // none of the strings above.
    return "Не получилось отправить заявку";
}

Node addFriendForm(SocialStore& social, std::function<void()> hide)
{
    // Shared with the submission, which may end after the form was hidden.
    auto text = std::make_shared<Field<std::string>>();
    // Spaces stay in the field while typing and are trimmed only here, so " boris " is sent as
    // "boris".
    auto submit = [&social, text] {
        const std::string username = lowerText(trimText(text->peek()));
        // Tested here as well as in the button's disabling, so no path to a submission sends an
        // empty name or a second request while one is under way.
        if (social.sendingRequest.peek() || username.empty())
            return;
        social.sendRequest(username).then([text](const Done&) { text->set(std::string()); });
    };

    El input = el("input")
                   .cls("text-field add-friend-field")
                   .attr("type", "text")
                   .attr("placeholder", "Имя пользователя")
                   .attr("autocomplete", "off")
                   .attr("spellcheck", "false")
                   .autofocus();
    Node inputNode = input.node();
    input.on("input", [&social, inputNode, text](dom::Event&) {
        // The lowered text returns to the input through bindValue, so a typed "Boris" shows as
        // "boris".
        text->set(lowerText(inputNode.value()));
        // A message about the previous name goes as soon as the next one is typed.
        if (social.requestNotice.peek() || social.requestError.peek())
            social.clearNotice();
    });
    input.bindValue([text] { return text->get(); });

    El form = el("form").cls("add-friend-form").child(input);
    form.on("submit", [submit](dom::Event& event) {
        // Without this the browser would submit the form itself and leave the page.
        event.preventDefault();
        submit();
    });
    form.show([&social] { return social.requestError.get().has_value(); }, [&social]() -> Node {
        return el("p").cls("add-friend-error").bindText([&social] {
            const auto& error = social.requestError.get();
            return error ? addFriendErrorText(*error) : std::string();
        });
    });
    form.show([&social] { return social.requestNotice.get().has_value(); }, [&social]() -> Node {
        return el("p").cls("add-friend-notice").bindText([&social] { return social.requestNotice.get().value_or(""); });
    });
    form.child(el("div")
                   .cls("add-friend-actions")
                   .child(el("button")
                              .cls("add-friend-submit")
                              .attr("type", "submit")
                              .bindText([&social] { return social.sendingRequest.get() ? "Отправка..." : "Отправить"; })
                              .bindDisabled([&social, text] {
                                  return social.sendingRequest.get() || trimText(text->get()).empty();
                              }))
                   .child(el("button")
                              .cls("add-friend-close")
                              .attr("type", "button")
                              .text("Закрыть")
                              .onClick([&social, hide] {
                                  social.clearNotice();
                                  hide();
                              })));
    closeOnEscape([&social, hide] {
        social.clearNotice();
        hide();
    });
    return form;
}

}
