/*
 * Plays the browser for tests: it keeps the page as a tree in memory and turns calls such as
 * click, type and pressKeys into the events a user would cause. These actions send their events
 * through dispatchOn, which walks from the target up to the window, and then carry out the default
 * effect unless a listener prevented it. Clicks, Enter and labels lead into one another, so one
 * call can end in a form being submitted. Focus is one shared pointer, m_active, which the insert,
 * remove and disable hooks keep in step with the tree. Work put off until later runs when endTask
 * or paint is called.
 */
#include "dom/MemoryDocument.h"

#include <cassert>
#include <cctype>
#include <functional>
#include <stdexcept>
#include <utility>

namespace tovik::dom {

namespace {

// The node and its ancestors, held: what an event travels through stays alive while it does, as in
// a browser, even when a listener takes that part of the page away.
std::vector<std::shared_ptr<MemoryNode>> heldAncestry(MemoryNode& node)
{
    std::vector<std::shared_ptr<MemoryNode>> chain;
    // The target comes first and its topmost ancestor last, the order in which dispatchOn lets an
    // event bubble.
    for (MemoryNode* n = &node; n; n = n->parent())
        chain.push_back(n->shared_from_this());
    return chain;
}

std::string typeOf(const MemoryNode& node)
{
    // A missing type reads as an empty string, which makes a plain input a text field and a plain
    // button a submit button.
    return node.attribute("type").value_or("");
}

bool isTextField(const MemoryNode& node)
{
    if (node.tag() == "textarea")
        return true;
    if (node.tag() != "input")
        return false;
    static const char* const textTypes[] = { "", "text", "email", "password", "search", "tel", "url", "number" };
    std::string type = typeOf(node);
    for (const char* t : textTypes) {
        if (type == t)
            return true;
    }
    return false;
}

bool isFormControl(const MemoryNode& node)
{
    const std::string& tag = node.tag();
    return !node.isSvg() && (tag == "input" || tag == "button" || tag == "select" || tag == "textarea");
}

// A form control is judged by its own state alone, so a tabindex does not make a disabled button
// focusable. Elsewhere any tabindex will do, even "-1": a click can focus such an element, while
// tabStopsWithin leaves it out.
bool isFocusable(const MemoryNode& node)
{
    if (!node.isElement() || !node.connected())
        return false;
    if (isFormControl(node))
        return !node.disabled() && typeOf(node) != "hidden";
    if (node.tag() == "a" && node.hasAttribute("href"))
        return true;
    return node.hasAttribute("tabindex");
}

// A control is out of reach when it, or a button around it, is disabled.
bool insideDisabledControl(const MemoryNode& node)
{
    for (const MemoryNode* n = &node; n; n = n->parent()) {
        if (isFormControl(*n) && n->disabled())
            return true;
    }
    return false;
}

// The search starts at the node itself, so a form is its own closest form.
MemoryNode* closest(MemoryNode& node, const std::string& tag)
{
    for (MemoryNode* n = &node; n; n = n->parent()) {
        if (n->isElement() && !n->isSvg() && n->tag() == tag)
            return n;
    }
    return nullptr;
}

bool isSubmitButton(const MemoryNode& node)
{
    if (node.tag() == "button")
        return typeOf(node) == "" || typeOf(node) == "submit";
    return node.tag() == "input" && typeOf(node) == "submit";
}

// Returning false from `visit` skips only that node's descendants; its siblings are still visited.
// Callers looking for the first match must therefore also test whether they already have one.
void preorder(MemoryNode& node, const std::function<bool(MemoryNode&)>& visit)
{
    if (!visit(node))
        return;
    auto children = node.children();
    for (auto& child : children)
        preorder(*child, visit);
}

Event named(std::string type, std::string key = {})
{
    Event event;
    event.type = std::move(type);
    event.key = std::move(key);
    return event;
}

// UTF-8 text split into characters (code points), as a keyboard produces them.
std::vector<std::string> characters(const std::string& text)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0x41 is one byte, 0xD1 starts two, 0xE2 three and 0xF0
        // four. If the text ends in the middle of a character, substr returns what is left and the
        // loop ends.
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

}

MemoryDocument::MemoryDocument()
    : m_window(std::make_shared<MemoryNode>(*this, MemoryNode::Kind::Window, "#window"))
    , m_html(std::make_shared<MemoryNode>(*this, MemoryNode::Kind::Element, "html"))
    , m_head(std::make_shared<MemoryNode>(*this, MemoryNode::Kind::Element, "head"))
    , m_body(std::make_shared<MemoryNode>(*this, MemoryNode::Kind::Element, "body"))
{
    // The window is not made a parent of the html element, which is why dispatchOn adds it to the
    // path itself. The document is installed last, once its tree is complete.
    m_html->insertBefore(*m_head, nullptr);
    m_html->insertBefore(*m_body, nullptr);
    installDocument(this);
}

MemoryDocument::~MemoryDocument()
{
    // This removes whichever document is installed, so the lifetimes of two memory documents must
    // not overlap.
    installDocument(nullptr);
}

Node MemoryDocument::createElement(const std::string& tag)
{
    // Tags are compared in lower case throughout, so "DIV" has to become "div" here. SVG names
    // keep their case, because "linearGradient" is a different name once lowered.
    std::string lower = tag;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return Node(std::make_shared<MemoryNode>(*this, MemoryNode::Kind::Element, lower));
}

Node MemoryDocument::createSvgElement(const std::string& tag)
{
    return Node(std::make_shared<MemoryNode>(*this, MemoryNode::Kind::Element, tag, true));
}

Node MemoryDocument::createText(const std::string& text)
{
    return Node(std::make_shared<MemoryNode>(*this, MemoryNode::Kind::Text, text));
}

Node MemoryDocument::createComment(const std::string& note)
{
    return Node(std::make_shared<MemoryNode>(*this, MemoryNode::Kind::Comment, note));
}

Node MemoryDocument::elementById(const std::string& id)
{
    // An element without an id gives none, which equals no string, so it cannot match even when an
    // empty id is asked for.
    auto found = collect([&](const MemoryNode& n) { return n.attribute("id") == std::optional<std::string>(id); });
    return found.empty() ? Node {} : found.front();
}

std::vector<Node> MemoryDocument::children(const Node& node)
{
    std::vector<Node> out;
    for (auto& child : memoryNode(node).children())
        out.push_back(child->handle());
    return out;
}

Node MemoryDocument::parentOf(const Node& node)
{
    MemoryNode* parent = memoryNode(node).parent();
    return parent ? parent->handle() : Node {};
}

// ---- events ----

void MemoryDocument::endTask()
{
    // Each round takes the whole queue away before running it, so an action may queue another
    // without disturbing the loop. The new one runs in the next round, and the work ends when a
    // round adds nothing.
    while (!m_afterChanges.empty()) {
        for (auto& action : std::exchange(m_afterChanges, {}))
            action();
    }
}

void MemoryDocument::paint()
{
    endTask();
    // Only one batch is taken: an action that asks for the next paint again while running waits
    // for the next call.
    for (auto& action : std::exchange(m_beforePaint, {}))
        action();
}

void MemoryDocument::setWindowFocus(bool focused)
{
    // Repeating the current state sends nothing, so listeners hear only real changes.
    if (focused == m_windowFocused)
        return;
    m_windowFocused = focused;
    Event event;
    event.type = focused ? "focus" : "blur";
    dispatchOn(*m_window, event, false);
}

void MemoryDocument::scroll(const Node& node, double top)
{
    node.setScrollTop(top);
    Event event;
    event.type = "scroll";
    dispatchOn(memoryNode(node), event, false);
}

void MemoryDocument::dispatch(const Node& node, Event& event, bool bubbles)
{
    dispatchOn(memoryNode(node), event, bubbles);
}

void MemoryDocument::dispatchOn(MemoryNode& target, Event& event, bool bubbles)
{
    // The path is fixed before the first listener runs, so moving or removing nodes during the
    // event does not change where it goes.
    std::vector<std::shared_ptr<MemoryNode>> path { target.shared_from_this() };
    if (bubbles) {
        path = heldAncestry(target);
        // An event in a detached subtree stops at the top of that subtree. The window as target is
        // already on the path and must not be added twice.
        if (target.connected() && &target != m_window.get())
            path.push_back(m_window);
    }
    for (auto& node : path) {
        // A listener may remove others (or itself) while the event runs: call only those still there.
        std::vector<ListenerId> ids;
        // Working from a list of ids means that a listener added to this node during its turn is
        // not called for this event.
        for (const auto& r : node->listeners()) {
            if (r.type == event.type)
                ids.push_back(r.id);
        }
        for (ListenerId id : ids) {
            const auto& list = node->listeners();
            auto it = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.id == id; });
            if (it == list.end())
                continue;
            // A copy is called, because a listener that removes itself would otherwise destroy the
            // function while it is running.
            Listener listener = it->listener;
            listener(event);
        }
        // Checked only after the node's own listeners have all had their turn: stopping
        // propagation keeps the event from the ancestors, not from the other listeners here.
        if (event.propagationStopped)
            break;
    }
}

// ---- focus ----

void MemoryDocument::focusNode(MemoryNode& node)
{
    if (!isFocusable(node) || m_active == &node)
        return;
    // The old element loses the focus first, so listeners see blur, focusout, focus, focusin in
    // that order.
    if (m_active)
        blurNode(*m_active);
    m_active = &node;
    Event focus = named("focus");
    dispatchOn(node, focus, false);
    Event focusIn = named("focusin");
    dispatchOn(node, focusIn, true);
}

void MemoryDocument::blurNode(MemoryNode& node)
{
    if (m_active != &node)
        return;
    // Cleared before the events go out, so a listener that leads back here for the same node
    // returns at once instead of sending them again.
    m_active = nullptr;
    Event blur = named("blur");
    dispatchOn(node, blur, false);
    Event focusOut = named("focusout");
    dispatchOn(node, focusOut, true);
}

// The first autofocus element in the inserted subtree, in document order, is the only one tried;
// if it cannot take the focus, nothing else gets it. Focusing waits until the walk is over, as its
// listeners may change the tree.
void MemoryDocument::nodeInserted(MemoryNode& node)
{
    MemoryNode* wanted = nullptr;
    preorder(node, [&](MemoryNode& n) {
        if (!wanted && n.autofocus())
            wanted = &n;
        return !wanted;
    });
    if (wanted)
        focusNode(*wanted);
}

void MemoryDocument::nodeRemoved(MemoryNode& node)
{
    // The browser moves the focus back to the body without telling anyone.
    if (m_active && node.contains(*m_active))
        m_active = nullptr;
}

void MemoryDocument::nodeDisabled(MemoryNode& node)
{
    // As with removal, the focus is dropped without blur or focusout.
    if (m_active == &node)
        m_active = nullptr;
}

// Stops come in document order, whatever number a tabindex holds; the node itself is not among
// them.
std::vector<Node> MemoryDocument::tabStopsWithin(const MemoryNode& node) const
{
    std::vector<Node> stops;
    std::function<void(const MemoryNode&)> walk = [&](const MemoryNode& parent) {
        for (const auto& child : parent.children()) {
            const std::optional<std::string> index = child->attribute("tabindex");
            // A leading minus, as in "-1", takes the element out of the Tab order, but the walk
            // still goes into its children.
            const bool skipped = index && !index->empty() && (*index)[0] == '-';
            if (isFocusable(*child) && !skipped && !insideDisabledControl(*child))
                stops.push_back(child->handle());
            walk(*child);
        }
    };
    walk(node);
    return stops;
}

// ---- forms ----

bool MemoryDocument::validate(MemoryNode& node, bool report)
{
    // The invalid controls are gathered before any event is sent, so listeners cannot disturb the
    // walk, and the result rests on what was found then.
    std::vector<MemoryNode*> invalid;
    preorder(node, [&](MemoryNode& n) {
        if (!n.validityProblem().empty())
            invalid.push_back(&n);
        return true;
    });
    for (MemoryNode* n : invalid) {
        Event event = named("invalid");
        dispatchOn(*n, event, false);
    }
    // Only the first invalid control shows its hint and takes the focus, though each one has
    // received its event.
    if (report && !invalid.empty()) {
        invalid.front()->setValidationHintShown(true);
        focusNode(*invalid.front());
    }
    return invalid.empty();
}

void MemoryDocument::submitForm(MemoryNode& form)
{
    // A form taken out of the page is not submitted.
    if (!form.connected())
        return;
    if (!form.hasAttribute("novalidate") && !validate(form, true))
        return;
    Event event = named("submit");
    dispatchOn(form, event, true);
    // A browser would now load the form's target. Here the submit is only counted, so a test can
    // notice that no listener prevented it.
    if (!event.defaultPrevented)
        ++m_unhandledSubmits;
}

void MemoryDocument::submit(const Node& formHandle)
{
    MemoryNode& form = memoryNode(formHandle);
    if (form.tag() != "form")
        throw std::logic_error("submit: not a form");
    submitForm(form);
}

void MemoryDocument::implicitSubmission(MemoryNode& field)
{
    MemoryNode* form = closest(field, "form");
    if (!form)
        return;
    MemoryNode* defaultButton = nullptr;
    int blockingFields = 0;
    preorder(*form, [&](MemoryNode& n) {
        if (!defaultButton && isSubmitButton(n))
            defaultButton = &n;
        if (n.tag() == "input" && isTextField(n))
            ++blockingFields;
        return true;
    });
    // Enter acts through the form's first submit button, so that button's click listeners run too.
    // If it is disabled nothing happens, even if another submit button follows.
    if (defaultButton) {
        if (!defaultButton->disabled())
            click(defaultButton->handle());
        return;
    }
    // Without a submit button, one text input still submits on Enter, but two, say a name and a
    // password, do not. A textarea is not counted.
    if (blockingFields <= 1)
        submitForm(*form);
}

// What a click does after its listeners had their say.
void MemoryDocument::activate(MemoryNode& target)
{
    if (isSubmitButton(target)) {
        if (MemoryNode* form = closest(target, "form"))
            submitForm(*form);
        return;
    }
    if (MemoryNode* label = closest(target, "label")) {
        MemoryNode* control = nullptr;
        // A `for` attribute decides alone: if its id is not found, a control inside the label is
        // not used instead.
        if (auto id = label->attribute("for"))
            control = elementById(*id) ? &memoryNode(elementById(*id)) : nullptr;
        else
            preorder(*label, [&](MemoryNode& n) {
                if (!control && isFormControl(n))
                    control = &n;
                return !control;
            });
        // Without this check, a click on a control inside its own label would be passed back to
        // that control without end.
        if (control && control != &target && !control->contains(target))
            click(control->handle());
    }
}

// ---- acting ----

void MemoryDocument::click(const Node& handle)
{
    MemoryNode& target = memoryNode(handle);
    if (!target.connected())
        throw std::logic_error("click: the element is not in the document");
    if (insideDisabledControl(target))
        return;
    {
        // Keeps the target alive across the press, so that asking whether it is still connected
        // reads a living node.
        const auto held = heldAncestry(target);
        Event press = named("mousedown");
        dispatchOn(target, press, true);
        // A watcher may have taken the element out (a panel closing on a press outside it).
        if (!target.connected())
            return;
    }
    MemoryNode* focusTarget = nullptr;
    // The nearest focusable ancestor takes the focus, so pressing a span inside a button focuses
    // the button. If there is none, the current focus is dropped.
    for (MemoryNode* n = &target; n && !focusTarget; n = n->parent()) {
        if (isFocusable(*n))
            focusTarget = n;
    }
    if (focusTarget)
        focusNode(*focusTarget);
    else if (m_active)
        blurNode(*m_active);

    bool toggles = target.tag() == "input" && (typeOf(target) == "checkbox" || typeOf(target) == "radio");
    bool wasChecked = target.checked();
    // The box changes before the click event, so listeners already see the new state; a prevented
    // click puts the old one back. A radio can only be turned on.
    if (toggles)
        target.setChecked(typeOf(target) == "checkbox" ? !wasChecked : true);
    // Held through the activation below too, which walks up from the target.
    const auto path = heldAncestry(target);
    Event event = named("click");
    dispatchOn(target, event, true);
    if (event.defaultPrevented) {
        if (toggles)
            target.setChecked(wasChecked);
        return;
    }
    if (toggles) {
        // Clicking a radio that is already on changes nothing, so neither input nor change
        // follows.
        if (target.checked() != wasChecked) {
            Event input = named("input");
            dispatchOn(target, input, true);
            Event change = named("change");
            dispatchOn(target, change, true);
        }
        return;
    }
    activate(target);
}

void MemoryDocument::type(const Node& handle, const std::string& text)
{
    MemoryNode& field = memoryNode(handle);
    if (!isTextField(field))
        throw std::logic_error("type: not a text field: <" + field.tag() + ">");
    if (!field.connected())
        throw std::logic_error("type: the field is not in the document");
    // Misuse by the test throws, while typing into a disabled or read-only field is quietly
    // ignored, as it would be for a user.
    if (field.disabled() || field.hasAttribute("readonly"))
        return;
    focusNode(field);
    for (const std::string& character : characters(text)) {
        Event keydown = named("keydown", character);
        dispatchOn(field, keydown, true);
        // Preventing a keydown drops that one character; typing goes on with the next. Text is
        // added at the end, as no caret position is used here.
        if (keydown.defaultPrevented)
            continue;
        field.setEditorText(field.editorText() + character);
        field.setValidationHintShown(false);
        Event input = named("input");
        dispatchOn(field, input, true);
    }
}

void MemoryDocument::clear(const Node& handle)
{
    MemoryNode& field = memoryNode(handle);
    if (!isTextField(field))
        throw std::logic_error("clear: not a text field: <" + field.tag() + ">");
    if (field.disabled() || field.editorText().empty())
        return;
    focusNode(field);
    // The whole text goes in one step, with a single input event and no keydown.
    field.setEditorText({});
    Event input = named("input");
    dispatchOn(field, input, true);
}

void MemoryDocument::pressKey(const Node& handle, const std::string& key)
{
    pressKeys(handle, key);
}

void MemoryDocument::pressKeys(const Node& handle, const std::string& chord)
{
    MemoryNode& target = memoryNode(handle);
    if (!target.connected())
        throw std::logic_error("pressKey: the element is not in the document");
    if (insideDisabledControl(target))
        return;
    Event keydown = named("keydown");
    std::string rest = chord;
    // Prefixes are taken off in this fixed order, so a chord must follow it: "Ctrl+Shift+k" sets
    // both flags and leaves "k", but in "Shift+Ctrl+k" only Shift is recognised.
    for (auto [prefix, flag] : { std::pair { "Ctrl+", &keydown.ctrlKey }, std::pair { "Alt+", &keydown.altKey },
             std::pair { "Shift+", &keydown.shiftKey }, std::pair { "Meta+", &keydown.metaKey } }) {
        const std::string p(prefix);
        if (rest.size() > p.size() && rest.compare(0, p.size(), p) == 0) {
            *flag = true;
            rest.erase(0, p.size());
        }
    }
    keydown.key = rest;
    // The code names the physical key whatever the letter's case: "k" and "K" both give "KeyK",
    // and "7" gives "Digit7". The casts matter because these character functions do not accept
    // negative values.
    if (rest.size() == 1 && std::isalpha(static_cast<unsigned char>(rest[0])))
        keydown.code = std::string("Key") + static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    else if (rest.size() == 1 && std::isdigit(static_cast<unsigned char>(rest[0])))
        keydown.code = "Digit" + rest;
    else if (rest == "/")
        keydown.code = "Slash";
    else if (rest == "=")
        keydown.code = "Equal";
    else if (rest == "-")
        keydown.code = "Minus";
    else
        keydown.code = rest;
    const std::string key = rest;
    dispatchOn(target, keydown, true);
    if (keydown.defaultPrevented)
        return;
    // Tab moves on from the element that has the focus, which need not be the target.
    if (key == "Tab" && !keydown.ctrlKey && !keydown.altKey && !keydown.metaKey) {
        moveFocusInTabOrder(keydown.shiftKey);
        return;
    }
    // Enter with a modifier, such as "Shift+Enter", differs from the bare key and has no default
    // effect here.
    if (key != "Enter" || chord != key)
        return;
    // Must come before the text field test, which a textarea also passes: here Enter breaks the
    // line instead of submitting.
    if (target.tag() == "textarea") {
        target.setEditorText(target.editorText() + "\n");
        Event input = named("input");
        dispatchOn(target, input, true);
    } else if (isTextField(target)) {
        implicitSubmission(target);
    } else if (target.tag() == "button") {
        click(handle);
    }
}

void MemoryDocument::moveFocusInTabOrder(bool backwards)
{
    const std::vector<Node> stops = tabStopsWithin(*m_body);
    if (stops.empty())
        return;
    // The count itself, which is no valid index, stands for "the focus is on none of the stops".
    // Tab then starts at the first stop and Shift+Tab at the last.
    std::size_t at = stops.size();
    for (std::size_t i = 0; i < stops.size(); ++i) {
        if (&memoryNode(stops[i]) == m_active)
            at = i;
    }
    std::size_t next;
    // Both directions wrap round. With three stops, going back from 0 gives (0 + 3 - 1) % 3 = 2;
    // adding the size first keeps the unsigned index from falling below zero.
    if (at == stops.size())
        next = backwards ? stops.size() - 1 : 0;
    else
        next = backwards ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
    focusNode(memoryNode(stops[next]));
}

}
