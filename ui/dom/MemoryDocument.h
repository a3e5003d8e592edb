#pragma once

#include "dom/Document.h"
#include "dom/MemoryNode.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik::dom {

// A document held in memory for tests: views draw into it as into the browser's, and a test finds
// what a person would see and acts as a person would (click, type, keys, focus, submit). It follows
// the browser's rules where views depend on them: events bubble to the window, disabled controls
// take no clicks, Enter in a field submits its form through the default button, forms check e-mail
// and required fields before "submit" fires, and a field marked autofocus takes the focus when it
// is put into the document. Installs itself as the document while it lives.
class MemoryDocument final : public Document {
public:
    MemoryDocument();
    ~MemoryDocument() override;
    MemoryDocument(const MemoryDocument&) = delete;
    MemoryDocument& operator=(const MemoryDocument&) = delete;

    // Document
    Node createElement(const std::string& tag) override;
    Node createSvgElement(const std::string& tag) override;
    Node createText(const std::string& text) override;
    Node createComment(const std::string& note) override;
    Node documentElement() override { return m_html->handle(); }
    Node body() override { return m_body->handle(); }
    Node elementById(const std::string& id) override;
    Node window() override { return m_window->handle(); }
    bool hasFocus() override { return m_windowFocused; }
    Node activeElement() override { return m_active ? m_active->handle() : Node {}; }
    void setTitle(const std::string& title) override { m_title = title; }
    void beforeNextPaint(std::function<void()> action) override { m_beforePaint.push_back(std::move(action)); }
    void afterChanges(std::function<void()> action) override { m_afterChanges.push_back(std::move(action)); }

    // ---- Finding (elements in the document, in document order) ----
    // Texts are compared with runs of white space collapsed and the ends trimmed. `all...` lists
    // every match, `find...` gives the first or an empty handle, `get...` throws unless exactly one.
    // By text: the element's own text (its direct text children), as a person reads a label.
    std::vector<Node> allByText(const std::string& text) const;
    Node findByText(const std::string& text) const;
    Node getByText(const std::string& text) const;
    std::vector<Node> allByTitle(const std::string& title) const;
    Node findByTitle(const std::string& title) const;
    Node getByTitle(const std::string& title) const;
    std::vector<Node> allByPlaceholder(const std::string& placeholder) const;
    Node findByPlaceholder(const std::string& placeholder) const;
    Node getByPlaceholder(const std::string& placeholder) const;
    // By role (explicit `role` or the element's own: button, textbox, checkbox, slider, link, img,
    // heading, list, listitem, dialog, form, and the landmarks navigation, complementary, main and a
    // named section's region), and when `name` is given, by accessible name (aria-label,
    // else the text, else title, else placeholder).
    std::vector<Node> allByRole(const std::string& role, const std::string& name = {}) const;
    Node findByRole(const std::string& role, const std::string& name = {}) const;
    Node getByRole(const std::string& role, const std::string& name = {}) const;
    std::vector<Node> allByClass(const std::string& name) const;
    Node findByClass(const std::string& name) const;
    Node getByClass(const std::string& name) const;

    // ---- Reading ----
    static std::string tagName(const Node& node) { return memoryNode(node).tag(); }
    static std::string textOf(const Node& node) { return memoryNode(node).textContent(); }
    static std::optional<std::string> attribute(const Node& node, const std::string& name)
    {
        return memoryNode(node).attribute(name);
    }
    static bool hasClass(const Node& node, const std::string& name) { return memoryNode(node).hasClass(name); }
    static std::string style(const Node& node, const std::string& property) { return memoryNode(node).style(property); }
    static bool isDisabled(const Node& node) { return memoryNode(node).disabled(); }
    static std::vector<Node> children(const Node& node);
    static Node parentOf(const Node& node);
    static bool isConnected(const Node& node) { return memoryNode(node).connected(); }
    const std::string& title() const { return m_title; }
    bool isFocused(const Node& node) const { return m_active == &memoryNode(node); }
    static bool validationHintShown(const Node& node) { return memoryNode(node).validationHintShown(); }
    static const std::vector<bool>& scrolledIntoView(const Node& node) { return memoryNode(node).scrolledIntoView(); }
    // Listeners still registered on the window (window-wide watchers of views).
    std::size_t windowListenerCount() const { return m_window->listenerCount(); }
    // Submissions that no view stopped (the browser would have left the page).
    int unhandledSubmits() const { return m_unhandledSubmits; }

    // ---- Layout, for views that scroll ----
    // A plain stacked layout: `fixedHeight` gives the height of the elements drawn at a fixed
    // height (a scroller's visible height, a row's height); any other node is as tall as its
    // children together. Without one every node is 0 tall.
    void setLayout(std::function<std::optional<double>(const MemoryNode&)> fixedHeight) { m_fixedHeight = std::move(fixedHeight); }
    std::optional<double> fixedHeight(const MemoryNode& node) const
    {
        return m_fixedHeight && node.isElement() ? m_fixedHeight(node) : std::nullopt;
    }

    // Ends the task under way: runs what waits for its changes to be done (and what those ask for).
    void endTask();
    // Draws the page as the browser's next frame would: ends the task, then runs what waits for the
    // frame (what those ask for waits for the frame after).
    void paint();

    // ---- Acting as a person ----
    // Scrolls the element to `top` (kept within its content) and fires "scroll" on it.
    void scroll(const Node& node, double top);
    // Presses the mouse button on the node ("mousedown", bubbling), focuses what the pointer lands
    // on, then clicks; nothing happens on a disabled control.
    void click(const Node& node);
    // Focuses the field and types each character: a "keydown", then (unless stopped) the character
    // is added to the field's current value and "input" fires.
    void type(const Node& node, const std::string& text);
    // Empties the field as a person selecting all and deleting would ("input" fires).
    void clear(const Node& node);
    // "keydown" for `key` ("Enter", "Escape", ...) on the node; Enter in a field submits its form
    // (through its default button, which must be enabled), in a text area adds a line, on a button
    // clicks it; Tab moves the focus to the next control of the page (Shift+Tab through
    // pressKeys: the previous one), going round at the ends.
    void pressKey(const Node& node, const std::string& key);
    // The same with modifiers, written in the order Ctrl, Alt, Shift, Meta: "Ctrl+Shift+M",
    // "Alt+ArrowUp", "Escape". The key's code is the one of a US layout ("KeyM", "Digit0", "Slash").
    void pressKeys(const Node& node, const std::string& chord);
    void focus(const Node& node) { node.focus(); }
    // The window gains or loses the focus (the person switches to another program and back):
    // "focus" or "blur" fires on the window. The document starts focused.
    void setWindowFocus(bool focused);
    // Submits the form as its submit button would: validation first, then "submit".
    void submit(const Node& form);
    // Fires an event of any type on the node (bubbling to the window).
    void dispatch(const Node& node, Event& event, bool bubbles = true);

    // ---- Used by the nodes ----
    void dispatchOn(MemoryNode& target, Event& event, bool bubbles);
    void focusNode(MemoryNode& node);
    void blurNode(MemoryNode& node);
    void nodeInserted(MemoryNode& node);
    void nodeRemoved(MemoryNode& node);
    void nodeDisabled(MemoryNode& node);
    bool hasFocusWithin(const MemoryNode& node) const { return m_active && node.contains(*m_active); }
    std::vector<Node> tabStopsWithin(const MemoryNode& node) const;
    bool validate(MemoryNode& node, bool report);
    ListenerId nextListenerId() { return m_nextListenerId++; }

private:
    std::vector<Node> collect(const std::function<bool(const MemoryNode&)>& test) const;
    Node single(std::vector<Node> found, const std::string& what) const;
    void submitForm(MemoryNode& form);
    void implicitSubmission(MemoryNode& field);
    void moveFocusInTabOrder(bool backwards);
    void activate(MemoryNode& target);

    std::shared_ptr<MemoryNode> m_window;
    std::shared_ptr<MemoryNode> m_html;
    std::shared_ptr<MemoryNode> m_head;
    std::shared_ptr<MemoryNode> m_body;
    MemoryNode* m_active { nullptr };
    std::function<std::optional<double>(const MemoryNode&)> m_fixedHeight;
    std::vector<std::function<void()>> m_beforePaint;
    std::vector<std::function<void()>> m_afterChanges;
    ListenerId m_nextListenerId { 1 };
    int m_unhandledSubmits { 0 };
    bool m_windowFocused { true };
    std::string m_title;
};

}
