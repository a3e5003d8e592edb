/*
 * Carries the calls made on a Node handle to the NodeBackend it shares, so that the document
 * implementation behind it does the work; the methods are const because they change the document's
 * node and not the handle. The arithmetic for moving the focus sits apart in focusStepTarget,
 * which knows nothing of nodes: an implementation's focusAmong counts its items, finds the focused
 * one and asks here for the index to focus.
 */
#include "dom/Node.h"

#include <cassert>

namespace tovik::dom {

// Steps stop at the ends and do not wrap round: with 5 items and index 4 focused, offset 1 gives
// 5, which is out of range, so the answer is none. From Last with offset 0 the answer is 4.
std::optional<std::size_t> focusStepTarget(std::size_t count, std::optional<std::size_t> focused, FocusStep step)
{
    if (count == 0)
        return std::nullopt;
    // Signed, so that a step back from the first item gives -1 and fails the range test below.
    std::int64_t from = 0;
    switch (step.from) {
    case FocusStep::From::Focused:
        if (!focused)
            return std::nullopt;
        from = static_cast<std::int64_t>(*focused);
        break;
    case FocusStep::From::First:
        break;
    case FocusStep::From::Last:
        from = static_cast<std::int64_t>(count) - 1;
        break;
    }
    const std::int64_t target = from + step.offset;
    if (target < 0 || target >= static_cast<std::int64_t>(count))
        return std::nullopt;
    return static_cast<std::size_t>(target);
}

void Node::append(const Node& child) const
{
    // The empty Node becomes a null `before` pointer, which means append.
    insertBefore(child, Node {});
}

void Node::insertBefore(const Node& child, const Node& before) const
{
    // `before` is left out of the check because an empty one is valid.
    assert(m_backend && child.m_backend);
    m_backend->insertBefore(*child.m_backend, before.m_backend.get());
}

// From here down the backend is used without a test, so the handle must not be empty.
void Node::remove() const { m_backend->remove(); }
void Node::setAttribute(const std::string& name, const std::string& value) const { m_backend->setAttribute(name, value); }
void Node::removeAttribute(const std::string& name) const { m_backend->removeAttribute(name); }
void Node::setClass(const std::string& name, bool on) const { m_backend->setClass(name, on); }
void Node::setStyle(const std::string& property, const std::string& value) const { m_backend->setStyle(property, value); }
void Node::setText(const std::string& text) const { m_backend->setText(text); }
std::string Node::value() const { return m_backend->value(); }
void Node::setValue(const std::string& value) const { m_backend->setValue(value); }
bool Node::checked() const { return m_backend->checked(); }
void Node::setChecked(bool checked) const { m_backend->setChecked(checked); }
void Node::setDisabled(bool disabled) const { m_backend->setDisabled(disabled); }
void Node::setAutofocus(bool autofocus) const { m_backend->setAutofocus(autofocus); }
void Node::focus() const { m_backend->focus(); }
void Node::blur() const { m_backend->blur(); }
bool Node::containsFocus() const { return m_backend->containsFocus(); }
std::vector<Node> Node::tabStops() const { return m_backend->tabStops(); }
void Node::scrollIntoView(bool smooth) const { m_backend->scrollIntoView(smooth); }
double Node::scrollTop() const { return m_backend->scrollTop(); }
void Node::setScrollTop(double top) const { m_backend->setScrollTop(top); }
double Node::scrollHeight() const { return m_backend->scrollHeight(); }
double Node::clientHeight() const { return m_backend->clientHeight(); }
double Node::offsetTop() const { return m_backend->offsetTop(); }
bool Node::checkValidity() const { return m_backend->checkValidity(); }
bool Node::reportValidity() const { return m_backend->reportValidity(); }
bool Node::focusAmong(const std::string& itemClass, FocusStep step) const { return m_backend->focusAmong(itemClass, step); }
ListenerId Node::listen(const std::string& type, Listener listener) const { return m_backend->listen(type, std::move(listener)); }
void Node::unlisten(ListenerId id) const { m_backend->unlisten(id); }

}
