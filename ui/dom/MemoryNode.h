#pragma once

#include "dom/Node.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik::dom {

class MemoryDocument;

// One node of the in-memory document. Holds what the browser would: attributes, classes, style
// properties, children, the live state of form controls and the listeners.
class MemoryNode final : public NodeBackend, public std::enable_shared_from_this<MemoryNode> {
public:
    enum class Kind { Element, Text, Comment, Window };

    MemoryNode(MemoryDocument& document, Kind kind, std::string name, bool svg = false);
    // Children that outlive this node (a handle still holds them) become roots of their own.
    ~MemoryNode() override;

    // NodeBackend
    void insertBefore(NodeBackend& child, NodeBackend* before) override;
    void remove() override;
    void setAttribute(const std::string& name, const std::string& value) override;
    void removeAttribute(const std::string& name) override;
    void setClass(const std::string& name, bool on) override;
    void setStyle(const std::string& property, const std::string& value) override;
    void setText(const std::string& text) override;
    std::string value() const override;
    void setValue(const std::string& value) override;
    bool checked() const override { return m_checked; }
    void setChecked(bool checked) override { m_checked = checked; }
    void setDisabled(bool disabled) override;
    void setAutofocus(bool autofocus) override;
    void focus() override;
    void blur() override;
    bool containsFocus() const override;
    std::vector<Node> tabStops() const override;
    // Recorded, and the nearest scroller (see MemoryDocument::setLayout) brings the node's end to
    // its bottom edge.
    void scrollIntoView(bool smooth) override;
    // Kept within the content, as the browser does, also when the content shrinks.
    double scrollTop() const override;
    void setScrollTop(double top) override;
    double scrollHeight() const override;
    double clientHeight() const override;
    // Within the nearest scroller (an ancestor drawn at a fixed height).
    double offsetTop() const override;
    bool checkValidity() override;
    bool reportValidity() override;
    bool focusAmong(const std::string& itemClass, FocusStep step) override;
    ListenerId listen(const std::string& type, Listener listener) override;
    void unlisten(ListenerId id) override;

    Kind kind() const { return m_kind; }
    bool isElement() const { return m_kind == Kind::Element; }
    // Lower-case tag for HTML elements, the tag as written for SVG ones.
    const std::string& tag() const { return m_name; }
    bool isSvg() const { return m_svg; }
    // Text and comment nodes: their data.
    const std::string& data() const { return m_name; }

    std::optional<std::string> attribute(const std::string& name) const;
    bool hasAttribute(const std::string& name) const { return attribute(name).has_value(); }
    bool hasClass(const std::string& name) const;
    const std::vector<std::string>& classes() const { return m_classes; }
    // A style property's value, empty when unset.
    std::string style(const std::string& property) const;
    bool disabled() const { return hasAttribute("disabled"); }
    bool autofocus() const { return m_autofocus; }
    // The text the field's editor shows (the value before the type's sanitising).
    const std::string& editorText() const { return m_editorText; }
    void setEditorText(std::string text) { m_editorText = std::move(text); }

    MemoryNode* parent() const { return m_parent; }
    const std::vector<std::shared_ptr<MemoryNode>>& children() const { return m_children; }
    bool connected() const;
    bool contains(const MemoryNode& other) const;
    // textContent: every descendant text, in order.
    std::string textContent() const;
    // Only the node's own text children, joined.
    std::string ownText() const;

    // Whether the platform's validation hint is showing on this field.
    bool validationHintShown() const { return m_hintShown; }
    // Every scrollIntoView asked of this node, in order: true for a smooth one.
    const std::vector<bool>& scrolledIntoView() const { return m_scrolledIntoView; }
    void setValidationHintShown(bool shown) { m_hintShown = shown; }
    // Why the control is invalid ("typeMismatch", "valueMissing"), empty when valid.
    std::string validityProblem() const;

    struct Registration {
        ListenerId id;
        std::string type;
        Listener listener;
    };
    const std::vector<Registration>& listeners() const { return m_listeners; }
    std::size_t listenerCount() const { return m_listeners.size(); }

    // The height the node takes in its parent under the document's layout, and the distance of
    // its top from the top of `ancestor`'s content.
    double layoutHeight() const;
    double offsetWithin(const MemoryNode& ancestor) const;

    MemoryDocument& document() const { return m_document; }
    Node handle() { return Node(shared_from_this()); }

private:
    MemoryDocument& m_document;
    Kind m_kind;
    std::string m_name;
    bool m_svg;
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::vector<std::string> m_classes;
    std::vector<std::pair<std::string, std::string>> m_styles;
    MemoryNode* m_parent { nullptr };
    std::vector<std::shared_ptr<MemoryNode>> m_children;
    std::string m_editorText;
    bool m_checked { false };
    bool m_autofocus { false };
    bool m_hintShown { false };
    std::vector<bool> m_scrolledIntoView;
    double m_scrollTop { 0 };
    std::vector<Registration> m_listeners;
};

// The memory node behind a handle (the handle must come from a MemoryDocument).
MemoryNode& memoryNode(const Node& node);

}
