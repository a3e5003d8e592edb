// Finding elements in the in-memory document the way a person or a screen reader would.
#include "dom/MemoryDocument.h"

#include <stdexcept>

namespace tovik::dom {

namespace {

// A space is written only when a further character follows, so none appears at either end: "  Save
// \n as " becomes "Save as".
std::string normalize(const std::string& text)
{
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            // Stays false while nothing has been written, which drops leading white space.
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// An explicit role is returned as written, before the tag is looked at, and counts for SVG
// elements too. An empty result means the element has no role here.
std::string implicitRole(const MemoryNode& node)
{
    if (auto role = node.attribute("role"))
        return *role;
    if (node.isSvg())
        return {};
    const std::string& tag = node.tag();
    std::string type = node.attribute("type").value_or("");
    if (tag == "button")
        return "button";
    if (tag == "input") {
        if (type == "button" || type == "submit" || type == "reset")
            return "button";
        if (type == "checkbox" || type == "radio")
            return type;
        if (type == "range")
            return "slider";
        // A missing type counts as text. Types not listed, such as "password", get no role, so
        // allByRole("textbox") passes over them.
        if (type == "" || type == "text" || type == "email" || type == "search" || type == "tel" || type == "url")
            return "textbox";
        return {};
    }
    if (tag == "textarea")
        return "textbox";
    if (tag == "a")
        return node.hasAttribute("href") ? "link" : "";
    if (tag == "img")
        return "img";
    // The length is checked first so that both characters exist; "hr" fails the digit range.
    if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6')
        return "heading";
    if (tag == "ul" || tag == "ol")
        return "list";
    if (tag == "li")
        return "listitem";
    if (tag == "dialog")
        return "dialog";
    if (tag == "form")
        return "form";
    if (tag == "nav")
        return "navigation";
    if (tag == "aside")
        return "complementary";
    if (tag == "main")
        return "main";
    // A section is a landmark only once it has a name.
    if (tag == "section")
        return node.hasAttribute("aria-label") ? "region" : "";
    return {};
}

// The first source that applies decides. An aria-label that is present but empty gives an empty
// name and ends the search, and so does an empty title, which keeps the placeholder from being
// used.
std::string accessibleName(const MemoryNode& node)
{
    if (auto label = node.attribute("aria-label"))
        return normalize(*label);
    // An image is named by its alt text alone once there is no aria-label; its title is not
    // considered.
    if (node.tag() == "img")
        return normalize(node.attribute("alt").value_or(""));
    // Fields skip their text content, so they go on to title and placeholder. For other elements
    // the text of all descendants counts: a button holding a <b> with "Save" is named "Save".
    if (node.tag() != "input" && node.tag() != "textarea") {
        std::string text = normalize(node.textContent());
        if (!text.empty())
            return text;
    }
    if (auto title = node.attribute("title"))
        return normalize(*title);
    return normalize(node.attribute("placeholder").value_or(""));
}

// Tests a node before its children, which gives document order; the `find...` methods rely on it
// for the first match.
void walk(const MemoryNode& node, const std::function<bool(const MemoryNode&)>& test, std::vector<Node>& out)
{
    if (node.isElement() && test(node))
        out.push_back(const_cast<MemoryNode&>(node).handle());
    for (const auto& child : node.children())
        walk(*child, test, out);
}

}

// Starts at the html element, so nodes that were created but not inserted, or were removed, are
// not found.
std::vector<Node> MemoryDocument::collect(const std::function<bool(const MemoryNode&)>& test) const
{
    std::vector<Node> out;
    walk(*m_html, test, out);
    return out;
}

// The message carries the count, which tells a missing element from an ambiguous one: expected one
// element with text "Save", found 2.
Node MemoryDocument::single(std::vector<Node> found, const std::string& what) const
{
    if (found.size() != 1)
        throw std::runtime_error("expected one element " + what + ", found " + std::to_string(found.size()));
    return found.front();
}

// Only direct text counts, so for a button holding a <b> with "Save" the <b> is found, not the
// button. The whole text must match, with case. An empty `text` matches the elements that have no
// text of their own.
std::vector<Node> MemoryDocument::allByText(const std::string& text) const
{
    std::string wanted = normalize(text);
    return collect([&](const MemoryNode& n) { return normalize(n.ownText()) == wanted; });
}

Node MemoryDocument::findByText(const std::string& text) const
{
    auto found = allByText(text);
    return found.empty() ? Node {} : found.front();
}

Node MemoryDocument::getByText(const std::string& text) const
{
    return single(allByText(text), "with text \"" + text + "\"");
}

// Elements without the attribute never match, not even when the wanted title is empty.
std::vector<Node> MemoryDocument::allByTitle(const std::string& title) const
{
    std::string wanted = normalize(title);
    return collect([&](const MemoryNode& n) {
        auto value = n.attribute("title");
        return value && normalize(*value) == wanted;
    });
}

Node MemoryDocument::findByTitle(const std::string& title) const
{
    auto found = allByTitle(title);
    return found.empty() ? Node {} : found.front();
}

Node MemoryDocument::getByTitle(const std::string& title) const
{
    return single(allByTitle(title), "titled \"" + title + "\"");
}

// Matches the attribute only, so an element is found whether or not it has a value at the moment.
std::vector<Node> MemoryDocument::allByPlaceholder(const std::string& placeholder) const
{
    std::string wanted = normalize(placeholder);
    return collect([&](const MemoryNode& n) {
        auto value = n.attribute("placeholder");
        return value && normalize(*value) == wanted;
    });
}

Node MemoryDocument::findByPlaceholder(const std::string& placeholder) const
{
    auto found = allByPlaceholder(placeholder);
    return found.empty() ? Node {} : found.front();
}

Node MemoryDocument::getByPlaceholder(const std::string& placeholder) const
{
    return single(allByPlaceholder(placeholder), "with placeholder \"" + placeholder + "\"");
}

// A name that is empty or only white space puts no condition on the name. Otherwise the whole
// accessible name must match: "Save" does not find a button named "Save all".
std::vector<Node> MemoryDocument::allByRole(const std::string& role, const std::string& name) const
{
    std::string wanted = normalize(name);
    return collect([&](const MemoryNode& n) {
        return implicitRole(n) == role && (wanted.empty() || accessibleName(n) == wanted);
    });
}

Node MemoryDocument::findByRole(const std::string& role, const std::string& name) const
{
    auto found = allByRole(role, name);
    return found.empty() ? Node {} : found.front();
}

Node MemoryDocument::getByRole(const std::string& role, const std::string& name) const
{
    // The name appears in the message only when one was given.
    return single(allByRole(role, name), "with role " + role + (name.empty() ? "" : " named \"" + name + "\""));
}

// Compares one class name exactly and does not normalise it. Stored names hold no spaces, so "a b"
// finds nothing, even on an element with both classes.
std::vector<Node> MemoryDocument::allByClass(const std::string& name) const
{
    return collect([&](const MemoryNode& n) { return n.hasClass(name); });
}

Node MemoryDocument::findByClass(const std::string& name) const
{
    auto found = allByClass(name);
    return found.empty() ? Node {} : found.front();
}

Node MemoryDocument::getByClass(const std::string& name) const
{
    return single(allByClass(name), "with class " + name);
}

}
