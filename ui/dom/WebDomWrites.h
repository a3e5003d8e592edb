#pragma once

#include <cstdint>
#include <deque>
#include <emscripten/val.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovik::dom {

// A node of the page as the write queue knows it: an index into a table on the page's side.
using DomId = std::uint32_t;
constexpr DomId noDomId = 0;

// The page's DOM, written in batches. A view builds rows by the hundred, each a few dozen
// writes; crossing into JavaScript for each one cost several times what the browser spends
// doing them. Writes are queued here, with their texts, and applied by one crossing: before the
// task that queued them ends (a microtask, so before any frame is drawn), or sooner, when
// something is about to read the page or hand a node to the page's own code.
class DomWrites {
public:
    DomId createElement(std::string_view tag);
    DomId createSvgElement(std::string_view tag);
    DomId createText(std::string_view text);
    DomId createComment(std::string_view note);
    // Gives a node the page already has (the body, the window) an id.
    DomId adopt(const emscripten::val& node);

    // `before` noDomId appends.
    void insertBefore(DomId parent, DomId child, DomId before);
    void remove(DomId node);
    void setClass(DomId node, std::string_view name, bool on);
    void setText(DomId node, std::string_view text);
    void setAttribute(DomId node, std::string_view name, std::string_view value);
    void removeAttribute(DomId node, std::string_view name);
    // An empty value removes the property.
    void setStyle(DomId node, std::string_view property, std::string_view value);
    // The node's handle is gone: the page's table lets go of it, and the id is used again.
    void release(DomId node);

    // Applies every queued write.
    void flush();
    // The node itself, with every queued write applied.
    emscripten::val node(DomId id);
    // Run by the microtask that the first write of a batch queues.
    void flushQueued();

private:
    DomId allocate();
    DomId createNamed(std::uint32_t op, std::string_view name);
    DomId createWithText(std::uint32_t op, std::string_view text);
    void begin(std::uint32_t op, DomId node);
    void putText(std::string_view text);
    // The name's number, defined in the queue the first time it is used.
    std::uint32_t nameNumber(std::string_view name);

    std::vector<std::uint32_t> m_ops;
    std::string m_texts;
    // Tags, class, attribute and property names: a few dozen, each sent to the page once and then
    // named by its number, so that the page does not decode the same short texts row after row.
    std::deque<std::string> m_nameTexts;
    std::unordered_map<std::string_view, std::uint32_t> m_names;
    std::vector<DomId> m_free;
    // Released in the queue, free once it has been applied.
    std::vector<DomId> m_releasing;
    DomId m_nextId { 1 };
    bool m_flushQueued { false };
};

DomWrites& domWrites();

}
