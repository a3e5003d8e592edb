/*
 * Builds live DOM trees out of nodes, effects and cleanups. Each bind function wraps its getter in
 * an effect that reads fields and writes the result to the node, and El offers the same pieces as
 * chained calls. All of it leans on the current Scope: View opens one around the build, listeners
 * and timers register their undoing there, and View::dispose ends the scope before it removes the
 * node. placeInOrder does the DOM side of keyedList, moving rows into order before the region's
 * anchor.
 */
#include "dom/Builder.h"

#include "platform/Platform.h"

#include <cassert>
#include <unordered_set>

namespace tovik::dom {

void bindText(const Node& node, std::function<std::string()> text)
{
    effect([node, text = std::move(text)] { node.setText(text()); });
}

void bindClass(const Node& node, std::string name, std::function<bool()> on)
{
    effect([node, name = std::move(name), on = std::move(on)] { node.setClass(name, on()); });
}

void bindAttr(const Node& node, std::string name, std::function<std::optional<std::string>()> value)
{
    effect([node, name = std::move(name), value = std::move(value)] {
        if (auto v = value())
            node.setAttribute(name, *v);
        else
            node.removeAttribute(name);
    });
}

void bindStyle(const Node& node, std::string property, std::function<std::string()> value)
{
    effect([node, property = std::move(property), value = std::move(value)] { node.setStyle(property, value()); });
}

void bindValue(const Node& node, std::function<std::string()> value)
{
    effect([node, value = std::move(value)] {
        std::string wanted = value();
        // Compares with what the control holds now, not with the last value written, so text the
        // user typed counts too.
        if (node.value() != wanted)
            node.setValue(wanted);
    });
}

void bindChecked(const Node& node, std::function<bool()> checked)
{
    effect([node, checked = std::move(checked)] { node.setChecked(checked()); });
}

void bindDisabled(const Node& node, std::function<bool()> disabled)
{
    effect([node, disabled = std::move(disabled)] { node.setDisabled(disabled()); });
}

void on(const Node& node, const std::string& type, Listener listener)
{
    // Without a scope nothing would ever run the cleanup below, and the listener would outlive its
    // view.
    assert(Scope::current() && "build views inside a View");
    ListenerId id = node.listen(type, std::move(listener));
    onCleanup([node, id] { node.unlisten(id); });
}

void onWindow(const std::string& type, Listener listener)
{
    on(document().window(), type, std::move(listener));
}

void after(std::int64_t delayMs, std::function<void()> action)
{
    assert(Scope::current() && "build views inside a View");
    TimerId id = platform().timers.setTimeout(delayMs, std::move(action));
    // The cleanup stays registered after the timer has fired, so clearTimeout may be given the id
    // of a timer that is already done.
    onCleanup([id] { platform().timers.clearTimeout(id); });
}

void show(const Node& parent, std::function<bool()> condition, std::function<Node()> build)
{
    // The condition's result is the key, so a condition that reads a count as count > 0 rebuilds
    // nothing when the count goes from 1 to 2.
    choose(parent, std::move(condition), [build = std::move(build)](bool visible) { return visible ? build() : Node {}; });
}

Node text(const std::string& content)
{
    return document().createText(content);
}

El el(const std::string& tag)
{
    return El(document().createElement(tag));
}

El svg(const std::string& tag)
{
    return El(document().createSvgElement(tag));
}

El& El::cls(const std::string& names)
{
    // Empty pieces are skipped, so doubled spaces do no harm: "card  is-open" gives "card" (0 to
    // 4), nothing at 5, then "is-open" from 6. Names are added to the classes already there.
    std::size_t start = 0;
    while (start < names.size()) {
        std::size_t end = names.find(' ', start);
        if (end == std::string::npos)
            end = names.size();
        if (end > start)
            m_node.setClass(names.substr(start, end - start), true);
        start = end + 1;
    }
    return *this;
}

El& El::attr(const std::string& name, const std::string& value)
{
    m_node.setAttribute(name, value);
    return *this;
}

El& El::style(const std::string& property, const std::string& value)
{
    m_node.setStyle(property, value);
    return *this;
}

El& El::text(const std::string& content)
{
    m_node.setText(content);
    return *this;
}

El& El::child(const Node& node)
{
    // An empty handle is skipped, so a caller can pass a child that may not exist.
    if (node)
        m_node.append(node);
    return *this;
}

El& El::on(const std::string& type, Listener listener)
{
    // The dom:: is needed here and in the bind methods below: inside El the plain name finds the
    // member, which takes no node.
    dom::on(m_node, type, std::move(listener));
    return *this;
}

El& El::onClick(std::function<void()> action)
{
    return on("click", [action = std::move(action)](Event&) { action(); });
}

El& El::autofocus()
{
    m_node.setAutofocus(true);
    return *this;
}

El& El::disabled(bool disabled)
{
    m_node.setDisabled(disabled);
    return *this;
}

El& El::ref(Node& out)
{
    // Hands the node out in mid-chain, so that listeners and bindings can refer to an element
    // built inside a larger expression.
    out = m_node;
    return *this;
}

El& El::bindText(std::function<std::string()> text)
{
    dom::bindText(m_node, std::move(text));
    return *this;
}

El& El::bindClass(std::string name, std::function<bool()> on)
{
    dom::bindClass(m_node, std::move(name), std::move(on));
    return *this;
}

El& El::bindAttr(std::string name, std::function<std::optional<std::string>()> value)
{
    dom::bindAttr(m_node, std::move(name), std::move(value));
    return *this;
}

El& El::bindStyle(std::string property, std::function<std::string()> value)
{
    dom::bindStyle(m_node, std::move(property), std::move(value));
    return *this;
}

El& El::bindValue(std::function<std::string()> value)
{
    dom::bindValue(m_node, std::move(value));
    return *this;
}

El& El::bindChecked(std::function<bool()> checked)
{
    dom::bindChecked(m_node, std::move(checked));
    return *this;
}

El& El::bindDisabled(std::function<bool()> disabled)
{
    dom::bindDisabled(m_node, std::move(disabled));
    return *this;
}

El& El::show(std::function<bool()> condition, std::function<Node()> build)
{
    dom::show(m_node, std::move(condition), std::move(build));
    return *this;
}

View::View(const Node& parent, const std::function<Node()>& build)
{
    // untrack keeps fields read directly by the build from subscribing an effect that happens to
    // be creating this view; bindings made inside still track their own. The finished tree is then
    // appended in one step.
    runInScope(m_scope, [&] { m_node = untrack([&] { return build(); }); });
    if (m_node)
        parent.append(m_node);
}

void View::dispose()
{
    // Bindings and listeners end before the node leaves the page, so its removal cannot set them
    // off. Emptying m_node lets the destructor call this again after an early dispose.
    m_scope.dispose();
    if (m_node) {
        m_node.remove();
        m_node = Node {};
    }
}

namespace detail {

Node regionAnchor(const Node& parent)
{
    // The anchor keeps the region's place even while the region is empty: content goes in before
    // it, and siblings appended later come after it.
    Node anchor = document().createComment("");
    parent.append(anchor);
    return anchor;
}

// With A B C present and C A B wanted, B is moved before the anchor and A before B; C is then the
// last node not moved and stays, so two moves are enough. Nodes missing from `present` are
// inserted by the same branch as moved ones.
void placeInOrder(const Node& parent, const Node& anchor, std::vector<Node> present, const std::vector<Node>& wanted)
{
    // Walk both orders from the end. The nodes not yet placed stand before those placed, in
    // `present` order less the ones moved: when the last of them is the node wanted next, it
    // already stands just before the node placed after it; any other node is moved there. One pass
    // however long the list, and a chunk added at either end moves nothing else.
    std::unordered_set<const NodeBackend*> moved;
    auto unplaced = present.rbegin();
    Node next = anchor;
    for (auto it = wanted.rbegin(); it != wanted.rend(); ++it) {
        // A moved node no longer stands at its old place in `present`, so it must not be taken for
        // the neighbour of what has been placed.
        while (unplaced != present.rend() && moved.count(unplaced->backend()))
            ++unplaced;
        if (unplaced != present.rend() && *unplaced == *it) {
            ++unplaced;
        } else {
            parent.insertBefore(*it, next);
            moved.insert(it->backend());
        }
        next = *it;
    }
}

}

}
