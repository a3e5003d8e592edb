#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/LocalFiles.h"

namespace tovik::dom {

class Node;
class NodeBackend;

using ListenerId = std::int64_t;

// What a listener learns about an event. Only what the views use is carried over; asking for the
// default action to be skipped is honoured once the listener returns.
struct Event {
    std::string type;
    std::string key; // keyboard events: "Enter", "Escape", "a", ...
    // Keyboard events: the physical key ("KeyM", "Slash"), the same whatever the layout, so that
    // letter shortcuts work with the Russian layout on too.
    std::string code;
    bool shiftKey { false };
    bool ctrlKey { false };
    bool altKey { false };
    bool metaKey { false };
    bool isComposing { false };
    // The files an event hands over: chosen in a file field ("change"), pasted ("paste"), dropped
    // ("drop"). The interface holds them from then on (LocalFiles::release).
    std::vector<LocalFile> files;
    // A drag ("dragenter", "dragover") that carries files.
    bool carriesFiles { false };

    void preventDefault() { defaultPrevented = true; }
    void stopPropagation() { propagationStopped = true; }

    bool defaultPrevented { false };
    bool propagationStopped { false };
};

using Listener = std::function<void(Event&)>;

// Where the keyboard focus goes among a set of items (Node::focusAmong): `offset` items on from
// the item holding the focus, or from the first or the last item.
struct FocusStep {
    enum class From { Focused, First, Last };
    From from { From::Focused };
    int offset { 0 };
};

// The index a step leads to among `count` items of which `focused` holds the focus (none when
// the focus is elsewhere); none when it leads nowhere. Shared by the document implementations.
std::optional<std::size_t> focusStepTarget(std::size_t count, std::optional<std::size_t> focused, FocusStep step);

// A handle to one node of the document (element, text, comment, or the window as an event
// target). Handles are cheap to copy; copies of one handle compare equal (the in-memory document
// also gives equal handles for the same node found again).
// Text given to a node is always text: there is deliberately no way to hand markup to the
// document.
class Node {
public:
    Node() = default;
    explicit Node(std::shared_ptr<NodeBackend> backend) : m_backend(std::move(backend)) { }

    explicit operator bool() const { return m_backend != nullptr; }
    bool operator==(const Node& other) const { return m_backend == other.m_backend; }
    bool operator!=(const Node& other) const { return m_backend != other.m_backend; }

    // Tree. `before` empty appends at the end. Inserting a node that is elsewhere moves it.
    void append(const Node& child) const;
    void insertBefore(const Node& child, const Node& before) const;
    // Takes the node out of its parent (nothing when it has none).
    void remove() const;

    void setAttribute(const std::string& name, const std::string& value) const;
    void removeAttribute(const std::string& name) const;
    void setClass(const std::string& name, bool on) const;
    // A style property by its CSS name ("width", "--accent"); an empty value removes it.
    void setStyle(const std::string& property, const std::string& value) const;
    // Replaces the children by one text: the text is shown as typed, never read as markup.
    void setText(const std::string& text) const;

    // Form controls.
    std::string value() const;
    void setValue(const std::string& value) const;
    bool checked() const;
    void setChecked(bool checked) const;
    void setDisabled(bool disabled) const;
    // Marks the control to take the focus each time it is put into the document.
    void setAutofocus(bool autofocus) const;
    void focus() const;
    void blur() const;
    // Whether the keyboard focus is on this node or inside it.
    bool containsFocus() const;
    // The elements inside this one that Tab stops at, in document order: enabled controls, links
    // and elements with a tabindex of 0 or more, as far as they are drawn.
    std::vector<Node> tabStops() const;
    // Scrolls the node's scrollable ancestors so that the node comes into view; `smooth` animates.
    void scrollIntoView(bool smooth) const;
    // A scrollable element's vertical scrolling, in CSS pixels: how far its content is scrolled,
    // the height of all its content and of the part shown. Reading the heights lays the page out.
    double scrollTop() const;
    void setScrollTop(double top) const;
    double scrollHeight() const;
    double clientHeight() const;
    // How far the node's top edge lies below the top of its scroller's content, in CSS pixels:
    // comparable with the scroller's scrollTop. (The browser's offsetTop: this program positions
    // its scrollers, so they are the offset parents.)
    double offsetTop() const;
    // The platform's own constraint validation (e-mail fields, required fields).
    bool checkValidity() const;
    // As checkValidity, and on failure shows the platform's standard hint at the first invalid field.
    bool reportValidity() const;

    // Moves the focus among this node's descendants that carry the class `itemClass` and are not
    // disabled, in document order, as arrow keys move through a list or a grid. Nothing moves, and
    // the answer is false, when the step leads past either end or (from the focused item) the
    // focus is on none of them.
    bool focusAmong(const std::string& itemClass, FocusStep step) const;

    ListenerId listen(const std::string& type, Listener listener) const;
    void unlisten(ListenerId id) const;

    NodeBackend* backend() const { return m_backend.get(); }
    const std::shared_ptr<NodeBackend>& shared() const { return m_backend; }

private:
    std::shared_ptr<NodeBackend> m_backend;
};

// One node as a document implementation keeps it.
class NodeBackend {
public:
    virtual ~NodeBackend() = default;

    virtual void insertBefore(NodeBackend& child, NodeBackend* before) = 0;
    virtual void remove() = 0;
    virtual void setAttribute(const std::string& name, const std::string& value) = 0;
    virtual void removeAttribute(const std::string& name) = 0;
    virtual void setClass(const std::string& name, bool on) = 0;
    virtual void setStyle(const std::string& property, const std::string& value) = 0;
    virtual void setText(const std::string& text) = 0;
    virtual std::string value() const = 0;
    virtual void setValue(const std::string& value) = 0;
    virtual bool checked() const = 0;
    virtual void setChecked(bool checked) = 0;
    virtual void setDisabled(bool disabled) = 0;
    virtual void setAutofocus(bool autofocus) = 0;
    virtual void focus() = 0;
    virtual void blur() = 0;
    virtual bool containsFocus() const = 0;
    virtual std::vector<Node> tabStops() const = 0;
    virtual void scrollIntoView(bool smooth) = 0;
    virtual double scrollTop() const = 0;
    virtual void setScrollTop(double top) = 0;
    virtual double scrollHeight() const = 0;
    virtual double clientHeight() const = 0;
    virtual double offsetTop() const = 0;
    virtual bool checkValidity() = 0;
    virtual bool reportValidity() = 0;
    virtual bool focusAmong(const std::string& itemClass, FocusStep step) = 0;
    virtual ListenerId listen(const std::string& type, Listener listener) = 0;
    virtual void unlisten(ListenerId id) = 0;
};

}
