#pragma once

#include "base/Reactive.h"
#include "dom/Document.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tovik::dom {

// Views are built inside a scope (see View): every binding, listener, timer and region made while
// building belongs to it and goes when the view goes. A binding re-runs only when a field it read
// on its last run changes.

// Scoped pieces, usable on any node.
void bindText(const Node& node, std::function<std::string()> text);
void bindClass(const Node& node, std::string name, std::function<bool()> on);
// None removes the attribute.
void bindAttr(const Node& node, std::string name, std::function<std::optional<std::string>()> value);
void bindStyle(const Node& node, std::string property, std::function<std::string()> value);
// Writes the control's value only when it differs, so the caret stays where it is while typing.
void bindValue(const Node& node, std::function<std::string()> value);
void bindChecked(const Node& node, std::function<bool()> checked);
void bindDisabled(const Node& node, std::function<bool()> disabled);
void on(const Node& node, const std::string& type, Listener listener);
// A window-wide watcher (keys, resizing) that ends with the view.
void onWindow(const std::string& type, Listener listener);
// Runs `action` once after `delayMs` unless the view goes first.
void after(std::int64_t delayMs, std::function<void()> action);

// Puts what `build` returns (empty: nothing) at the end of `parent`, and rebuilds it each time
// `key` gives a different value; what the previous build set up goes with it.
template<class KeyFn, class BuildFn>
void choose(const Node& parent, KeyFn key, BuildFn build);
// `build` while `condition` holds, nothing otherwise.
void show(const Node& parent, std::function<bool()> condition, std::function<Node()> build);
// One row per item, in the items' order. Rows whose key stays are kept (same nodes, same
// bindings) and moved into place; the others are built or removed. `row` takes either
// `const Field<Item>&` (the row follows later values of its item) or `const Item&`.
template<class ItemsFn, class KeyFn, class RowFn>
void keyedList(const Node& parent, ItemsFn items, KeyFn key, RowFn row);

Node text(const std::string& content);

// A fluent element builder: el("div").cls("card").child(el("span").text("Tovik")).
class El {
public:
    explicit El(Node node) : m_node(std::move(node)) { }

    // Space-separated class names.
    El& cls(const std::string& names);
    El& attr(const std::string& name, const std::string& value);
    El& style(const std::string& property, const std::string& value);
    El& text(const std::string& content);
    El& child(const Node& node);
    El& child(const El& element) { return child(element.node()); }
    El& on(const std::string& type, Listener listener);
    El& onClick(std::function<void()> action);
    El& autofocus();
    El& disabled(bool disabled = true);
    El& ref(Node& out);

    El& bindText(std::function<std::string()> text);
    El& bindClass(std::string name, std::function<bool()> on);
    El& bindAttr(std::string name, std::function<std::optional<std::string>()> value);
    El& bindStyle(std::string property, std::function<std::string()> value);
    El& bindValue(std::function<std::string()> value);
    El& bindChecked(std::function<bool()> checked);
    El& bindDisabled(std::function<bool()> disabled);

    El& show(std::function<bool()> condition, std::function<Node()> build);
    template<class KeyFn, class BuildFn>
    El& choose(KeyFn key, BuildFn build)
    {
        dom::choose(m_node, std::move(key), std::move(build));
        return *this;
    }
    template<class ItemsFn, class KeyFn, class RowFn>
    El& keyedList(ItemsFn items, KeyFn key, RowFn row)
    {
        dom::keyedList(m_node, std::move(items), std::move(key), std::move(row));
        return *this;
    }

    const Node& node() const { return m_node; }
    operator Node() const { return m_node; }

private:
    Node m_node;
};

El el(const std::string& tag);
El svg(const std::string& tag);

// A view drawn into `parent` for as long as this object lives.
class View {
public:
    View(const Node& parent, const std::function<Node()>& build);
    ~View() { dispose(); }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const Node& node() const { return m_node; }
    // Ends every binding, listener and timer of the view and takes its node out.
    void dispose();

private:
    Scope m_scope;
    Node m_node;
};

// ---- implementation of the templates ----

namespace detail {
// Inserts the region's nodes so that they stand in `wanted` order just before `anchor`, keeping in
// place those already in order from the end; `present` lists those already there in their
// current order.
void placeInOrder(const Node& parent, const Node& anchor, std::vector<Node> present, const std::vector<Node>& wanted);
Node regionAnchor(const Node& parent);
}

template<class KeyFn, class BuildFn>
void choose(const Node& parent, KeyFn key, BuildFn build)
{
    using Key = std::decay_t<decltype(key())>;
    // The key goes through a field of its own so that reading the same key again rebuilds nothing.
    auto current = std::make_shared<Field<Key>>(untrack([&] { return key(); }));
    effect([current, key = std::move(key)] { current->set(key()); });
    Node anchor = detail::regionAnchor(parent);
    effect([current, parent, anchor, build = std::move(build)] {
        const Key& value = current->get();
        Node built = untrack([&] { return Node(build(value)); });
        if (!built)
            return;
        parent.insertBefore(built, anchor);
        onCleanup([built] { built.remove(); });
    });
}

template<class ItemsFn, class KeyFn, class RowFn>
void keyedList(const Node& parent, ItemsFn items, KeyFn key, RowFn row)
{
    using Items = std::decay_t<decltype(items())>;
    using Item = typename Items::value_type;
    using Key = std::decay_t<decltype(key(std::declval<const Item&>()))>;

    struct Row {
        Row(Key k, Item value) : key(std::move(k)), item(std::move(value)) { }
        Key key;
        Field<Item> item;
        bool kept { false };
        Scope scope;
        Node node;
    };
    struct Rows {
        std::vector<std::unique_ptr<Row>> list; // in document order
    };
    auto rows = std::make_shared<Rows>();
    Node anchor = detail::regionAnchor(parent);
    // The rows outlive the list's own runs: they go with the enclosing view.
    onCleanup([rows] {
        for (auto& r : rows->list) {
            r->scope.dispose();
            if (r->node)
                r->node.remove();
        }
        rows->list.clear();
    });

    effect([rows, parent, anchor, items = std::move(items), key = std::move(key), row = std::move(row)] {
        Items next = items();
        untrack([&] {
            std::multimap<Key, std::unique_ptr<Row>> old;
            std::vector<Row*> oldOrder;
            for (auto& r : rows->list) {
                oldOrder.push_back(r.get());
                Key k = r->key;
                old.emplace(std::move(k), std::move(r));
            }
            rows->list.clear();
            for (Item& value : next) {
                Key k = key(static_cast<const Item&>(value));
                auto found = old.find(k);
                if (found != old.end()) {
                    std::unique_ptr<Row> r = std::move(found->second);
                    old.erase(found);
                    r->item.set(std::move(value));
                    r->kept = true;
                    rows->list.push_back(std::move(r));
                    continue;
                }
                auto r = std::make_unique<Row>(std::move(k), std::move(value));
                Row* raw = r.get();
                runInScope(raw->scope, [&] {
                    if constexpr (std::is_invocable_v<RowFn&, const Field<Item>&>)
                        raw->node = Node(row(static_cast<const Field<Item>&>(raw->item)));
                    else
                        raw->node = Node(row(raw->item.peek()));
                });
                rows->list.push_back(std::move(r));
            }
            for (auto& [k, r] : old) {
                r->scope.dispose();
                if (r->node)
                    r->node.remove();
            }
            std::vector<Node> present;
            for (Row* r : oldOrder) {
                if (r->kept && r->node)
                    present.push_back(r->node);
            }
            std::vector<Node> wanted;
            for (auto& r : rows->list) {
                r->kept = false;
                if (r->node)
                    wanted.push_back(r->node);
            }
            detail::placeInOrder(parent, anchor, std::move(present), wanted);
        });
    });
}

}
