/*
 * Builds one modal form whose kind decides its texts, whether the text/voice choice is drawn and
 * which store operation a submission starts. The handlers, bindings and pending answers of a
 * dialog share one state object. Typing writes that state, submit() reads it and calls the store,
 * and the answer comes back into the state or closes the dialog. Why an operation failed is not
 * read from its answer: the error line takes it from the store's requestError.
 */
#include "social/SpaceDialog.h"

#include "dom/Builder.h"
#include "keyboard/EscapeLayers.h"
#include "look/IconButton.h"
#include "look/ModalDialog.h"
#include "session/TextRules.h"
#include "social/SocialIcons.h"

#include <memory>

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

// Plain pointers are enough because textsOf() fills them with string literals, which live as long
// as the program.
struct DialogTexts {
    const char* title;
    const char* placeholder;
    const char* submit;
};

DialogTexts textsOf(SpaceDialogKind kind)
{
    switch (kind) {
    case SpaceDialogKind::CreateSpace:
        return { "Новое пространство", "Название", "Создать" };
    case SpaceDialogKind::JoinSpace:
        return { "Присоединиться", "Код приглашения", "Войти" };
    case SpaceDialogKind::CreateChannel:
        // Leaves the switch for the return below it, so the function also ends in a value when no
        // case returned one.
        break;
    }
    return { "Новый канал", "Название канала", "Создать канал" };
}

// Held by shared_ptr, since an answer of the store can arrive after the dialog has gone and still
// has to read `open`.
struct DialogState {
    Field<std::string> text;
    Field<ChannelType> type { ChannelType::Text };
    // The code typed last leads into a space the user is in already.
    Field<bool> alreadyMember { false };
    bool open { true };
    std::function<void()> close;
    std::function<void(const Space&)> joined;

    // Lowers `open` before calling close(): taking the dialog down may lead back here, and a
    // second call then returns without closing whatever is open by that time.
    void closeOnce()
    {
        if (!open)
            return;
        open = false;
        close();
    }
};

using StatePtr = std::shared_ptr<DialogState>;

// Shared by the submit button and submit(), so the disabled button and the Enter key follow one
// rule. Spaces alone count as no text, and while the store is busy nothing can be sent.
bool canSubmit(const SocialStore& social, const DialogState& state)
{
    return !trimText(state.text.get()).empty() && !social.busy.get();
}

void submit(SocialStore& social, SpaceDialogKind kind, const std::string& channelIn, const StatePtr& state)
{
    // canSubmit() reads with get(), which a surrounding view would follow; untrack() makes this a
    // one-time check.
    if (!untrack([&] { return canSubmit(social, *state); }))
        return;
    // Takes down the line of the previous attempt before the new answer is known.
    state->alreadyMember.set(false);
    const std::string text = state->text.peek();
    switch (kind) {
    case SpaceDialogKind::CreateChannel:
        // Done does not tell success from failure, so the dialog closes on either.
        social.createChannel(channelIn, text, state->type.peek()).then([state](const Done&) { state->closeOnce(); });
        return;
    case SpaceDialogKind::CreateSpace:
        social.createSpace(text).then([state](const std::optional<Space>& space) {
            if (space)
                state->closeOnce();
        });
        return;
    case SpaceDialogKind::JoinSpace:
        social.joinByInvite(text).then([state](const JoinOutcome& outcome) {
            // An answer for a dialog already gone is dropped here, so `joined` is not called for
            // it either.
            if (!state->open)
                return;
            if (outcome.result == JoinResult::AlreadyMember) {
                state->alreadyMember.set(true);
                return;
            }
            // Failed leaves the dialog open with the code still in the field, ready for another
            // try.
            if (outcome.result != JoinResult::Joined)
                return;
            // Either may be absent, and calling an empty std::function would throw.
            if (outcome.space && state->joined)
                state->joined(*outcome.space);
            state->closeOnce();
        });
        return;
    }
}

El typeButton(const StatePtr& state, ChannelType type, const std::string& label, Node icon)
{
    // The type "button" matters: a button without it submits the form it stands in, so choosing a
    // channel type would send the form.
    return el("button")
        .cls("channel-type-button")
        .attr("type", "button")
        .bindClass("is-selected", [state, type] { return state->type.get() == type; })
        .bindAttr("aria-pressed", [state, type]() -> std::optional<std::string> {
            return state->type.get() == type ? "true" : "false";
        })
        .child(icon)
        .child(el("span").text(label))
        .onClick([state, type] { state->type.set(type); });
}

}

std::string spaceDialogErrorText(const RequestError& error)
{
    // An empty optional equals none of these strings, so transport and parse failures end at the
    // generic text.
    const std::optional<std::string> code = error.code();
    if (code == "INVITE_NOT_FOUND")
        return "Приглашение не найдено";
    if (code == "INVITE_EXPIRED")
        return "Срок приглашения истёк";
    if (code == "INVITE_MAX_USES_REACHED")
        return "Приглашение исчерпано";
    return "Не получилось, попробуйте ещё раз";
}

// The handlers hold `social` by reference, so the store must outlive the dialog; they hold `state`
// by value, which keeps it alive for them.
Node spaceDialog(SocialStore& social, SpaceDialogKind kind, std::string channelIn, std::function<void()> close,
    std::function<void(const Space&)> joined, std::string initialText)
{
    auto state = std::make_shared<DialogState>();
    state->text.set(std::move(initialText));
    state->close = std::move(close);
    state->joined = std::move(joined);
    // A submission that ends after the dialog went closes nothing (another dialog may be open).
    onCleanup([state] { state->open = false; });
    closeOnEscape([state] { state->close(); });
    const DialogTexts texts = textsOf(kind);

    El form = el("form").cls("space-dialog-form");
    form.on("submit", [&social, kind, channelIn, state](dom::Event& event) {
        // Keeps the browser from sending the form itself and leaving the page.
        event.preventDefault();
        submit(social, kind, channelIn, state);
    });
    // Enter submits wherever the focus is in the form: on a type button chosen with the mouse the
    // browser would press that button again instead.
    form.on("keydown", [&social, kind, channelIn, state](dom::Event& event) {
        // An Enter that ends an input method's composition only confirms the word and must not
        // send the form.
        if (event.key != "Enter" || event.isComposing)
            return;
        // Without this the browser could follow Enter with a submit event of its own, and submit()
        // would run a second time.
        event.preventDefault();
        submit(social, kind, channelIn, state);
    });

    El input = el("input")
                   .cls("text-field space-dialog-field")
                   .attr("type", "text")
                   .attr("placeholder", texts.placeholder)
                   .attr("autocomplete", "off")
                   .autofocus();
    Node inputNode = input.node();
    input.on("input", [inputNode, state](dom::Event&) {
        // One batch, so views see the new text and the withdrawn line together. That line spoke of
        // the code typed before.
        batch([&] {
            state->text.set(inputNode.value());
            state->alreadyMember.set(false);
        });
    });
    input.bindValue([state] { return state->text.get(); });
    form.child(input);

    if (kind == SpaceDialogKind::CreateChannel) {
        form.child(el("div")
                       .cls("channel-type-choice")
                       .child(typeButton(state, ChannelType::Text, "Текстовый", hashIcon(14)))
                       .child(typeButton(state, ChannelType::Voice, "Голосовой", speakerIcon(14))));
    }

    form.show([&social, state] { return state->alreadyMember.get() || social.requestError.get().has_value(); },
        [&social, state]() -> Node {
            return el("p").cls("space-dialog-error").bindText([&social, state] {
                // Comes before the store's error, so this text wins when both are set.
                if (state->alreadyMember.get())
                    return std::string("Вы уже в этом пространстве");
                const auto& error = social.requestError.get();
                return error ? spaceDialogErrorText(*error) : std::string();
            });
        });

    El submitButton = el("button").cls("space-dialog-submit").attr("type", "submit");
    // `busy` belongs to the store and not to this dialog: the spinner also turns for an operation
    // started elsewhere.
    submitButton.show([&social] { return social.busy.get(); }, [] {
        El spinner(loaderIcon(14));
        return Node(spinner.cls("spin"));
    });
    submitButton.child(el("span").text(texts.submit));
    submitButton.bindDisabled([&social, state] { return !canSubmit(social, *state); });
    form.child(submitButton);

    El panel = modalDialog(texts.title)
                   .cls("dialog-card")
                   .child(el("div")
                              .cls("space-dialog-header")
                              .child(el("h2").cls("dialog-title").text(texts.title))
                              .child(iconButton("Закрыть", crossIcon(16)).onClick([state] { state->closeOnce(); })))
                   .child(form);
    // Presses inside the panel stay there; only the backdrop itself closes the dialog.
    panel.on("click", [](dom::Event& event) { event.stopPropagation(); });

    return el("div").cls("dimming-layer").child(panel).onClick([state] { state->closeOnce(); });
}

}
