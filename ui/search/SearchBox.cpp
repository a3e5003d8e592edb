/*
 * Builds the search panel: a field that keeps the focus, a listbox of matching conversations and
 * found messages, and a status line under it. A BoxState shared by the handlers and bindings lines
 * up conversations, messages and a possible row for more as one numbered list; both groups, the
 * arrow keys and the ARIA attributes go by those numbers. Typing goes to MessageSearch, whose
 * fields drive what is shown, while Enter or a click ends in choose. The MessageSearch is held by
 * reference and must outlive the box.
 */
#include "search/SearchBox.h"

#include "api/LocalTime.h"
#include "api/Time.h"
#include "dom/Builder.h"
#include "dom/Document.h"
#include "keyboard/EscapeLayers.h"
#include "look/CutName.h"
#include "look/IconButton.h"
#include "look/LookIcons.h"

#include <memory>
#include <optional>
#include <variant>

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

// The row after a full answer that asks for the older matches.
struct MoreResults {
    bool operator==(const MoreResults&) const = default;
};

using OptionItem = std::variant<ConversationMatch, SearchResult, MoreResults>;

// One row of the listbox: a conversation, a found message or the row for more, with its place
// among all rows.
struct SearchOption {
    std::size_t index { 0 };
    OptionItem item;

    // The index takes part in the comparison, so a row that only moved counts as changed and gets
    // its new number.
    bool operator==(const SearchOption&) const = default;
    // Identifies a row whatever its place. The prefixes keep a conversation and a message with the
    // same id apart, and "more" has no colon, so it cannot match either of them.
    std::string key() const
    {
        if (const auto* conversation = std::get_if<ConversationMatch>(&item))
            return "c:" + conversation->key;
        if (const auto* result = std::get_if<SearchResult>(&item))
            return "m:" + result->message.id;
        return "more";
    }
};

// What the parts of one box share. The lambdas hold it through a shared_ptr, so it lives as long
// as the last of them.
struct BoxState {
    BoxState(MessageSearch& search, SearchBoxProps props) : search(search), props(std::move(props)) { }

    MessageSearch& search;
    SearchBoxProps props;
    Field<std::size_t> active { 0 };

    // Matches on the query as typed, with no minimum length: one letter can already list
    // conversations while the service's part still says the query is too short. Reading with get
    // makes the bindings that call this follow the query.
    std::vector<ConversationMatch> conversations() const
    {
        const std::string& query = search.query.get();
        return props.conversations && !query.empty() ? props.conversations(query) : std::vector<ConversationMatch> {};
    }
    // Numbers the rows in display order, each index being the size of the list before the row is
    // added. With 2 conversations and 25 messages, the conversations get 0 and 1, the messages 2
    // to 26, and the row for more 27.
    std::vector<SearchOption> options() const
    {
        std::vector<SearchOption> all;
        for (ConversationMatch& match : conversations())
            all.push_back({ all.size(), std::move(match) });
        for (const SearchResult& result : search.results.get())
            all.push_back({ all.size(), result });
        if (search.moreExist.get())
            all.push_back({ all.size(), MoreResults {} });
        return all;
    }
    std::string optionId(std::size_t index) const { return props.idPrefix + "-option-" + std::to_string(index); }
    std::string listId() const { return props.idPrefix + "-results"; }

    void choose(const SearchOption& option)
    {
        if (const auto* conversation = std::get_if<ConversationMatch>(&option.item)) {
            // Copied before close runs, since closing may take down the rows and the option this
            // refers to. Closing comes first, so the conversation opens with the box already gone.
            auto open = conversation->open;
            if (props.close)
                props.close();
            if (open)
                open();
            return;
        }
        // The box stays open here. If the row for more was number 27, the first match appended by
        // loadMore takes 27, and the active index already points at it.
        if (std::holds_alternative<MoreResults>(option.item)) {
            // The active row stays where it is: the first of the older matches, once they come.
            search.loadMore();
            return;
        }
        // A copy for the same reason as above: the result must survive close to be handed to open.
        SearchResult result = std::get<SearchResult>(option.item);
        auto open = props.open;
        if (props.close)
            props.close();
        if (open)
            open(result);
    }
};

using StatePtr = std::shared_ptr<BoxState>;

std::string resultDate(const Message& message)
{
    // A time that cannot be parsed leaves the date empty; the row is still shown.
    std::optional<std::int64_t> at = parseIsoTime(message.createdAt);
    return at ? formatLocalDate(*at) : std::string();
}

Node snippetLine(const Snippet& snippet)
{
    El line = el("div").cls("search-result-snippet");
    for (const SnippetPiece& piece : snippetPieces(snippet))
        line.child(piece.marked ? Node(el("mark").text(piece.text)) : dom::text(piece.text));
    return line;
}

// The row keeps a reference to its field, which therefore has to live as long as the row. Id and
// active state are read through it, so they follow the number when rows above come or go: a
// message at 2 becomes 1 when one of two conversations stops matching.
Node optionRow(const StatePtr& state, const Field<SearchOption>& option)
{
    El row = el("div")
                 .cls("search-option")
                 .attr("role", "option")
                 .bindAttr("id", [state, &option]() -> std::optional<std::string> { return state->optionId(option.get().index); })
                 .bindClass("is-active", [state, &option] { return state->active.get() == option.get().index; })
                 .bindAttr("aria-selected", [state, &option]() -> std::optional<std::string> {
                     return state->active.get() == option.get().index ? "true" : "false";
                 })
                 // The field keeps the focus while a result is pressed.
                 .on("mousedown", [](dom::Event& event) { event.preventDefault(); })
                 .onClick([state, &option] { state->choose(option.peek()); });
    // The contents depend on the item alone; the index matters only to the attributes bound above.
    row.choose([&option] { return option.get().item; }, [state](const OptionItem& item) -> Node {
        if (std::holds_alternative<MoreResults>(item))
            return el("div").cls("search-more").bindText([state] {
                // The row for more stays listed during the request, because loadMore leaves
                // moreExist as it is until the answer comes.
                return state->search.loadingMore.get() ? std::string("Загружаем...") : std::string("Показать ещё");
            });
        if (const auto* conversation = std::get_if<ConversationMatch>(&item))
            return el("div")
                .cls("search-conversation")
                .child(cutName("span", "search-conversation-name", [name = conversation->name] { return name; }))
                .child(el("span").cls("search-conversation-detail").text(conversation->detail));
        const SearchResult& result = std::get<SearchResult>(item);
        std::string place = state->props.placeOf ? state->props.placeOf(result) : std::string();
        return el("div")
            .cls("search-result")
            .child(el("div")
                       .cls("search-result-head")
                       .child(cutName("span", "search-result-author", [name = result.message.author.displayName] { return name; }))
                       .child(cutName("span", "search-result-place", [place] { return place; }))
                       .child(el("span").cls("search-result-date").text(resultDate(result.message))))
            .child(snippetLine(result.snippet));
    });
    return row;
}

// A group of the listbox under its heading, while it has rows.
Node optionGroup(const StatePtr& state, const std::string& heading, bool conversations)
{
    const std::string headingId = state->props.idPrefix + (conversations ? "-conversations" : "-messages");
    auto rows = [state, conversations] {
        std::vector<SearchOption> shown;
        // Filters the common list instead of numbering anew, so the first message after 2
        // conversations keeps index 2. The row for more is not a conversation and so falls into
        // the messages group, at its end.
        for (SearchOption& option : state->options()) {
            if (std::holds_alternative<ConversationMatch>(option.item) == conversations)
                shown.push_back(std::move(option));
        }
        return shown;
    };
    El group = el("div").cls("search-group").attr("role", "group").attr("aria-labelledby", headingId);
    group.child(el("div").cls("group-caption search-heading").attr("id", headingId).attr("role", "presentation").text(heading));
    group.keyedList(rows, [](const SearchOption& option) { return option.key(); },
        [state](const Field<SearchOption>& option) { return optionRow(state, option); });
    El box = el("div").cls("search-group-box");
    // Without rows the heading goes too, so no empty group is left in the listbox.
    box.show([rows] { return !rows().empty(); }, [group] { return Node(group); });
    return box;
}

// What stands instead of (or below) the results: the state of the service's part.
Node statusLine(const StatePtr& state)
{
    MessageSearch& search = state->search;
    El line = el("div").cls("search-status").attr("role", "status");
    line.choose([&search, state] {
        const SearchStatus status = search.status.get();
        // Nothing found: said only once nothing at all is listed.
        if (status == SearchStatus::Found && !search.results.get().empty())
            return SearchStatus::Idle;
        // Idle serves here as "draw nothing". One matching conversation and no messages gives
        // Idle; no conversations and no messages gives Found, which the second function words as
        // nothing found.
        if (status == SearchStatus::Found && !state->conversations().empty())
            return SearchStatus::Idle;
        return status;
    }, [&search](SearchStatus status) -> Node {
        switch (status) {
        case SearchStatus::Idle:
            return {};
        case SearchStatus::TooShort:
            // The 3 is written out in the text and has to change together with searchMinLength.
            return el("p").cls("search-hint").text("Введите хотя бы 3 символа");
        case SearchStatus::Searching:
            return el("p").cls("search-hint").text("Ищем...");
        case SearchStatus::Found:
            return el("p").cls("search-hint").text("Ничего не найдено");
        case SearchStatus::Unreachable:
        case SearchStatus::Failed:
            // Both failures share the paragraph below and differ only in wording. They are also
            // the two states in which retry does anything.
            break;
        }
        return el("p")
            .cls("search-error")
            .child(el("span").text(status == SearchStatus::Unreachable ? "Нет соединения — поиск не выполнен"
                                                                        : "Не удалось выполнить поиск"))
            .child(el("button")
                       .cls("search-retry")
                       .attr("type", "button")
                       .text("Повторить")
                       .on("mousedown", [](dom::Event& event) { event.preventDefault(); })
                       .onClick([&search] { search.retry(); }));
    });
    return line;
}

void onFieldKey(const StatePtr& state, dom::Event& event)
{
    // Read untracked: a key press needs the rows as they are now, not a subscription to them.
    const std::vector<SearchOption> all = untrack([&] { return state->options(); });
    const std::size_t active = state->active.peek();
    if (event.key == "ArrowDown" || event.key == "ArrowUp") {
        event.preventDefault();
        if (all.empty())
            return;
        // Wraps at both ends. With 5 rows, down from 4 gives 5 % 5 = 0 and up from 0 gives 4 % 5 =
        // 4; adding the size first keeps the unsigned index from going below zero.
        const std::size_t next = event.key == "ArrowDown" ? (active + 1) % all.size() : (active + all.size() - 1) % all.size();
        state->active.set(next);
        if (Node row = dom::document().elementById(state->optionId(next)))
            row.scrollIntoView(false);
    } else if (event.key == "Enter" && !event.isComposing) {
        // Reached only outside a composition: an Enter that confirms text in an input method must
        // not open a result.
        event.preventDefault();
        // With no rows active is still 0, and after the list shrinks it may lie past the end;
        // Enter then does nothing.
        if (active < all.size())
            state->choose(all[active]);
    }
}

}

dom::Node searchBox(MessageSearch& search, SearchBoxProps props)
{
    auto state = std::make_shared<BoxState>(search, std::move(props));
    // Escape closes the box as it does the other panels: the one opened last.
    closeOnEscape([state] {
        if (state->props.close)
            state->props.close();
    });
    El list = el("div").cls("search-results").attr("role", "listbox").attr("id", state->listId()).attr("aria-label", "Результаты поиска");
    // Conversations come before messages here as they do in options(); in another order the arrow
    // keys would jump about the screen.
    list.child(optionGroup(state, "Беседы", true));
    list.child(optionGroup(state, "Сообщения", false));

    auto hasOptions = [state] { return !state->options().empty(); };
    El field = el("input")
                   .cls("bare-field search-field")
                   .attr("type", "search")
                   .attr("id", state->props.idPrefix + "-field")
                   .attr("role", "combobox")
                   .attr("aria-autocomplete", "list")
                   .attr("aria-controls", state->listId())
                   .attr("aria-label", state->props.label)
                   .attr("placeholder", state->props.label)
                   .attr("autocomplete", "off")
                   .attr("spellcheck", "false")
                   .autofocus()
                   .bindAttr("aria-expanded", [hasOptions]() -> std::optional<std::string> { return hasOptions() ? "true" : "false"; })
                   .bindAttr("aria-activedescendant", [state]() -> std::optional<std::string> {
                       // The focus never moves to the rows, so this attribute is what tells
                       // assistive technology which one is active. An index past the end names no
                       // row.
                       const std::size_t count = state->options().size();
                       const std::size_t active = state->active.get();
                       if (active >= count)
                           return std::nullopt;
                       return state->optionId(active);
                   })
                   .bindValue([&search] { return search.query.get(); });
    Node fieldNode = field.node();
    field.on("input", [&search, state, fieldNode](dom::Event&) {
        // Conversations change with each keystroke, well before the service answers, so the first
        // row becomes active at once.
        state->active.set(0);
        search.setQuery(fieldNode.value());
    });
    field.on("keydown", [state](dom::Event& event) { onFieldKey(state, event); });
    // The answer to a new query starts again from the first row; older matches joining the list
    // leave the active row where it was.
    effect([state] {
        // Read only to subscribe. run bumps the counter and loadMore does not, which is what tells
        // a new answer from a longer list.
        state->search.answers.get();
        untrack([&] { state->active.set(0); });
    });

    return el("div")
        .cls("search-box")
        .child(el("div")
                   .cls("search-field-row")
                   .child(magnifierIcon(14))
                   .child(field)
                   .child(iconButton("Закрыть поиск", crossIcon(12))
                              .onClick([state] {
                                  if (state->props.close)
                                      state->props.close();
                              })))
        .child(list)
        .child(statusLine(state));
}

}
