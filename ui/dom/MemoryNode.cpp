/*
 * Carries out the tree, attribute, form and scrolling operations of an in-memory node. A parent
 * owns its children through shared pointers while a child points back with a plain pointer, so
 * insertion, removal and destruction must keep both sides in step. Changes to the connected tree
 * are reported to the document, which also handles focus and validation and hands out listener
 * ids. Heights and offsets are not stored: they are worked out on demand from the document's fixed
 * heights, and the scrolling methods build on them.
 */
#include "dom/MemoryNode.h"

#include "dom/EmailAddress.h"
#include "dom/MemoryDocument.h"

#include <algorithm>
#include <cassert>
#include <functional>

namespace tovik::dom {

namespace {

// Vertical tab is not counted.
bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The browser's value sanitising for e-mail fields: no line breaks, no white space at the ends.
std::string sanitizeEmail(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c != '\n' && c != '\r')
            out += c;
    }
    // Trimming follows the removal of line breaks, so " a\nb " first becomes " ab " and then "ab".
    std::size_t begin = 0;
    while (begin < out.size() && isAsciiSpace(out[begin]))
        ++begin;
    std::size_t end = out.size();
    while (end > begin && isAsciiSpace(out[end - 1]))
        --end;
    return out.substr(begin, end - begin);
}

// Gives the text of the "style" attribute in the order the properties were first set, such as
// "color: red; width: 5px;".
std::string serializeStyles(const std::vector<std::pair<std::string, std::string>>& styles)
{
    std::string out;
    for (const auto& [name, value] : styles) {
        if (!out.empty())
            out += " ";
        out += name + ": " + value + ";";
    }
    return out;
}

}

MemoryNode::MemoryNode(MemoryDocument& document, Kind kind, std::string name, bool svg)
    : m_document(document)
    , m_kind(kind)
    , m_name(std::move(name))
    , m_svg(svg)
{
}

// A fixed height wins and the children are then not looked at. Text nodes never have a fixed
// height, so they add 0.
double MemoryNode::layoutHeight() const
{
    if (std::optional<double> fixed = m_document.fixedHeight(*this))
        return *fixed;
    double sum = 0;
    for (const auto& child : m_children)
        sum += child->layoutHeight();
    return sum;
}

// At each level up to `ancestor`, adds the heights of the siblings before the node. With rows 20
// tall, the third row of a list lies at 40, plus whatever precedes the list inside `ancestor`.
// Scroll positions play no part.
double MemoryNode::offsetWithin(const MemoryNode& ancestor) const
{
    double offset = 0;
    for (const MemoryNode* node = this; node->m_parent && node != &ancestor; node = node->m_parent) {
        for (const auto& sibling : node->m_parent->m_children) {
            if (sibling.get() == node)
                break;
            offset += sibling->layoutHeight();
        }
        if (node->m_parent == &ancestor)
            break;
    }
    return offset;
}

// Never less than clientHeight(), so the largest scroll position, scrollHeight() - clientHeight(),
// cannot be negative. std::clamp in setScrollTop() needs that.
double MemoryNode::scrollHeight() const
{
    double content = 0;
    for (const auto& child : m_children)
        content += child->layoutHeight();
    return std::max(content, clientHeight());
}

double MemoryNode::clientHeight() const
{
    return m_document.fixedHeight(*this).value_or(0);
}

double MemoryNode::offsetTop() const
{
    for (MemoryNode* scroller = m_parent; scroller; scroller = scroller->m_parent) {
        if (m_document.fixedHeight(*scroller))
            return offsetWithin(*scroller);
    }
    return 0;
}

// Limits the stored position on reading without changing it. With 200 of content in a scroller 50
// tall, a stored 150 reads as 150; when the content shrinks to 100 it reads as 50, and as 150
// again if the content grows back.
double MemoryNode::scrollTop() const
{
    return std::min(m_scrollTop, scrollHeight() - clientHeight());
}

void MemoryNode::setScrollTop(double top)
{
    m_scrollTop = std::clamp(top, 0.0, scrollHeight() - clientHeight());
}

void MemoryNode::scrollIntoView(bool smooth)
{
    m_scrolledIntoView.push_back(smooth);
    for (MemoryNode* scroller = m_parent; scroller; scroller = scroller->m_parent) {
        if (m_document.fixedHeight(*scroller)) {
            // Lines up the bottom edges: a node 20 tall at offset 200 in a scroller 100 tall gives
            // 200 + 20 - 100 = 120. A negative result, for a node near the top, is clamped to 0.
            // The scroller moves even if the node was already in view, and no "scroll" event fires
            // here.
            scroller->setScrollTop(offsetWithin(*scroller) + layoutHeight() - scroller->clientHeight());
            return;
        }
    }
}

// The cast is unchecked, and an empty handle stops at the assertion.
MemoryNode& memoryNode(const Node& node)
{
    assert(node);
    return static_cast<MemoryNode&>(*node.backend());
}

MemoryNode::~MemoryNode()
{
    // The back pointers are plain, so a child still held by a handle would otherwise point at a
    // destroyed parent.
    for (const auto& child : m_children)
        child->m_parent = nullptr;
}

// Moves a node that already has a parent: it is removed first, so a move within the connected tree
// reports a removal and then an insertion. A null `beforeBackend` appends.
void MemoryNode::insertBefore(NodeBackend& childBackend, NodeBackend* beforeBackend)
{
    auto& child = static_cast<MemoryNode&>(childBackend);
    assert(m_kind == Kind::Element && child.m_kind != Kind::Window);
    // contains() counts the node itself, so this also rejects putting a node into itself. A cycle
    // would make the walks up the parents endless.
    assert(!child.contains(*this) && "a node cannot hold its own ancestor");
    // The old parent's list may hold the last owner, so this keeps the child alive between removal
    // and insertion.
    std::shared_ptr<MemoryNode> keep = child.shared_from_this();
    if (child.m_parent)
        child.remove();
    // The position is looked up only after the removal, which may have shifted this same list and
    // made an earlier iterator invalid.
    auto at = m_children.end();
    if (beforeBackend) {
        auto* before = static_cast<MemoryNode*>(beforeBackend);
        at = std::find_if(m_children.begin(), m_children.end(), [&](const auto& c) { return c.get() == before; });
        assert(at != m_children.end() && "the reference node is not a child");
    }
    m_children.insert(at, keep);
    // The parent must be set before connected() is asked, since that climbs the parent pointers.
    child.m_parent = this;
    if (child.connected())
        m_document.nodeInserted(child);
}

void MemoryNode::remove()
{
    if (!m_parent)
        return;
    // Erasing the entry below may drop the last other owner; this keeps the node alive until the
    // document has been told.
    std::shared_ptr<MemoryNode> keep = shared_from_this();
    // Must be read before the parent pointer is cleared; afterwards the node is its own root and
    // no longer counts as connected.
    bool wasConnected = connected();
    auto& siblings = m_parent->m_children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), keep));
    m_parent = nullptr;
    if (wasConnected)
        m_document.nodeRemoved(*this);
}

// "class" and "style" are put together from their own lists and count as absent when those are
// empty; they never stand in m_attributes.
std::optional<std::string> MemoryNode::attribute(const std::string& name) const
{
    if (name == "class")
        return m_classes.empty() ? std::nullopt : std::optional<std::string>(
                   [&] {
                       std::string joined;
                       for (const auto& c : m_classes)
                           joined += (joined.empty() ? "" : " ") + c;
                       return joined;
                   }());
    if (name == "style")
        return m_styles.empty() ? std::nullopt : std::optional<std::string>(serializeStyles(m_styles));
    for (const auto& [key, value] : m_attributes) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

void MemoryNode::setAttribute(const std::string& name, const std::string& value)
{
    assert(m_kind == Kind::Element);
    if (name == "class") {
        m_classes.clear();
        std::size_t start = 0;
        // Runs of spaces give empty pieces, which are skipped: "a  b" yields "a" and "b". Repeated
        // names are dropped by setClass().
        while (start <= value.size()) {
            std::size_t end = std::min(value.find(' ', start), value.size());
            if (end > start)
                setClass(value.substr(start, end - start), true);
            start = end + 1;
        }
        return;
    }
    if (name == "style") {
        m_styles.clear();
        std::size_t start = 0;
        // Splits at ";" and then at the first ":", so later colons stay in the value. Pieces
        // without a colon are ignored, and an empty value removes the property through setStyle().
        while (start < value.size()) {
            std::size_t end = std::min(value.find(';', start), value.size());
            std::string declaration = value.substr(start, end - start);
            auto colon = declaration.find(':');
            if (colon != std::string::npos) {
                auto trim = [](std::string s) {
                    while (!s.empty() && isAsciiSpace(s.front()))
                        s.erase(s.begin());
                    while (!s.empty() && isAsciiSpace(s.back()))
                        s.pop_back();
                    return s;
                };
                setStyle(trim(declaration.substr(0, colon)), trim(declaration.substr(colon + 1)));
            }
            start = end + 1;
        }
        return;
    }
    // Overwriting returns early, so setting "disabled" again does not notify the document a second
    // time.
    for (auto& [key, current] : m_attributes) {
        if (key == name) {
            current = value;
            return;
        }
    }
    m_attributes.emplace_back(name, value);
    // Told after the attribute is stored, so disabled() is already true when the document reacts.
    if (name == "disabled")
        m_document.nodeDisabled(*this);
}

void MemoryNode::removeAttribute(const std::string& name)
{
    if (name == "class") {
        m_classes.clear();
        return;
    }
    if (name == "style") {
        m_styles.clear();
        return;
    }
    m_attributes.erase(std::remove_if(m_attributes.begin(), m_attributes.end(), [&](const auto& a) { return a.first == name; }),
        m_attributes.end());
}

bool MemoryNode::hasClass(const std::string& name) const
{
    return std::find(m_classes.begin(), m_classes.end(), name) != m_classes.end();
}

// Keeps each name at most once; adding a present name or removing an absent one changes nothing.
void MemoryNode::setClass(const std::string& name, bool on)
{
    assert(m_kind == Kind::Element);
    assert(!name.empty() && name.find(' ') == std::string::npos && "one class name at a time");
    auto at = std::find(m_classes.begin(), m_classes.end(), name);
    if (on && at == m_classes.end())
        m_classes.push_back(name);
    else if (!on && at != m_classes.end())
        m_classes.erase(at);
}

std::string MemoryNode::style(const std::string& property) const
{
    for (const auto& [name, value] : m_styles) {
        if (name == property)
            return value;
    }
    return {};
}

// An empty value removes the property, so empty values are never stored. Overwriting keeps the
// property's place in the order.
void MemoryNode::setStyle(const std::string& property, const std::string& value)
{
    auto at = std::find_if(m_styles.begin(), m_styles.end(), [&](const auto& s) { return s.first == property; });
    if (value.empty()) {
        if (at != m_styles.end())
            m_styles.erase(at);
    } else if (at != m_styles.end()) {
        at->second = value;
    } else {
        m_styles.emplace_back(property, value);
    }
}

void MemoryNode::setText(const std::string& text)
{
    if (m_kind != Kind::Element) {
        m_name = text;
        return;
    }
    // Goes through remove() rather than clearing the list, so the document hears of each connected
    // child that leaves and the parent pointers are reset.
    while (!m_children.empty())
        m_children.back()->remove();
    if (!text.empty()) {
        // The node must be owned by a shared pointer before insertBefore(), which calls
        // shared_from_this() on it.
        auto node = std::make_shared<MemoryNode>(m_document, Kind::Text, text);
        insertBefore(*node, nullptr);
    }
}

// Sanitises on reading, so text put in with setEditorText() stays as typed while the value is
// already cleaned. The type is looked up on each call.
std::string MemoryNode::value() const
{
    if (attribute("type") == std::optional<std::string>("email"))
        return sanitizeEmail(m_editorText);
    return m_editorText;
}

void MemoryNode::setValue(const std::string& value)
{
    m_editorText = attribute("type") == std::optional<std::string>("email") ? sanitizeEmail(value) : value;
}

// Goes through the attribute because disabled() reads it and setAttribute() notifies the document.
void MemoryNode::setDisabled(bool disabled)
{
    if (disabled)
        setAttribute("disabled", "");
    else
        removeAttribute("disabled");
}

// Keeps the flag read by autofocus() and the visible attribute in step.
void MemoryNode::setAutofocus(bool autofocus)
{
    m_autofocus = autofocus;
    if (autofocus)
        setAttribute("autofocus", "");
    else
        removeAttribute("autofocus");
}

void MemoryNode::focus()
{
    m_document.focusNode(*this);
}

// Gathers the enabled descendants of the class in document order, then lets focusStepTarget()
// choose from their number and the focused one's index. The search also goes into disabled items
// and nested ones. Returns false, leaving the focus alone, when there is no target.
bool MemoryNode::focusAmong(const std::string& itemClass, FocusStep step)
{
    std::vector<MemoryNode*> items;
    std::function<void(MemoryNode&)> walk = [&](MemoryNode& node) {
        for (auto& child : node.children()) {
            if (child->isElement() && child->hasClass(itemClass) && !child->disabled())
                items.push_back(child.get());
            walk(*child);
        }
    };
    walk(*this);
    // Stays unset when the focus is outside the items, or on something inside an item rather than
    // the item itself.
    std::optional<std::size_t> focused;
    const Node active = m_document.activeElement();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (active && items[i] == &memoryNode(active))
            focused = i;
    }
    const auto target = focusStepTarget(items.size(), focused, step);
    if (!target)
        return false;
    items[*target]->focus();
    return true;
}

void MemoryNode::blur()
{
    m_document.blurNode(*this);
}

bool MemoryNode::containsFocus() const
{
    return m_document.hasFocusWithin(*this);
}

std::vector<Node> MemoryNode::tabStops() const
{
    return m_document.tabStopsWithin(*this);
}

// Disabled controls and elements other than the three field tags are always valid. A missing value
// is reported before a malformed one.
std::string MemoryNode::validityProblem() const
{
    if (m_kind != Kind::Element || disabled())
        return {};
    if (m_name != "input" && m_name != "textarea" && m_name != "select")
        return {};
    std::string type = attribute("type").value_or("text");
    if (hasAttribute("required")) {
        // Uses the sanitised value, so a required e-mail field holding only spaces is missing its
        // value, while a text field holding spaces is filled.
        if (type == "checkbox" ? !m_checked : value().empty())
            return "valueMissing";
    }
    if (type == "email" && !value().empty()) {
        // With `multiple`, a comma-separated list of addresses.
        std::string list = value();
        if (!hasAttribute("multiple"))
            return isValidEmailAddress(list) ? std::string() : "typeMismatch";
        std::size_t start = 0;
        // The `<=` also checks the empty piece after a trailing comma: "a,b," is tested as "a",
        // "b" and "". Spaces around each piece are trimmed first.
        while (start <= list.size()) {
            std::size_t end = std::min(list.find(',', start), list.size());
            if (!isValidEmailAddress(sanitizeEmail(list.substr(start, end - start))))
                return "typeMismatch";
            start = end + 1;
        }
    }
    return {};
}

bool MemoryNode::checkValidity()
{
    return m_document.validate(*this, false);
}

bool MemoryNode::reportValidity()
{
    return m_document.validate(*this, true);
}

// Ids come from the document's counter, so they are unique across its nodes.
ListenerId MemoryNode::listen(const std::string& type, Listener listener)
{
    ListenerId id = m_document.nextListenerId();
    m_listeners.push_back({ id, type, std::move(listener) });
    return id;
}

void MemoryNode::unlisten(ListenerId id)
{
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(), [&](const auto& r) { return r.id == id; }),
        m_listeners.end());
}

// Climbs to the root and compares it with the html element. The window node, which has no parent,
// is therefore not connected.
bool MemoryNode::connected() const
{
    const MemoryNode* node = this;
    while (node->m_parent)
        node = node->m_parent;
    return node == m_document.documentElement().backend();
}

// A node contains itself, so containsFocus() is also true when the node itself has the focus.
bool MemoryNode::contains(const MemoryNode& other) const
{
    for (const MemoryNode* node = &other; node; node = node->m_parent) {
        if (node == this)
            return true;
    }
    return false;
}

// Comment children are skipped, so their data never shows up in an element's text.
std::string MemoryNode::textContent() const
{
    if (m_kind == Kind::Text)
        return m_name;
    std::string out;
    for (const auto& child : m_children) {
        if (child->m_kind != Kind::Comment)
            out += child->textContent();
    }
    return out;
}

std::string MemoryNode::ownText() const
{
    std::string out;
    for (const auto& child : m_children) {
        if (child->m_kind == Kind::Text)
            out += child->m_name;
    }
    return out;
}

}
