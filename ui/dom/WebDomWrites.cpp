#include "dom/WebDomWrites.h"

#include <emscripten.h>
#include <emscripten/bind.h>
#include <utility>

namespace tovik::dom {

namespace {

using emscripten::EM_VAL;

// One write: its code, the node it writes, then its operands (node ids, flags, names by number,
// and each other text as its offset into the queue's texts and its length in bytes).
enum Op : std::uint32_t {
    CreateElement = 1, // node, tag name
    CreateSvgElement, // node, tag name
    CreateText, // node, text
    CreateComment, // node, note
    InsertBefore, // parent, child, before (0: append)
    Remove, // node
    SetClass, // node, class name, on
    SetText, // node, text
    SetAttribute, // node, attribute name, value
    RemoveAttribute, // node, attribute name
    SetStyle, // node, property name, value
    Release, // node
    DefineName, // number, text
};

EM_JS(void, domWritesStart, (), {
    Module.tovikDom = { nodes: [null], names: [], decoder: new TextDecoder() };
});

EM_JS(void, domAdopt, (DomId id, EM_VAL handle), {
    Module.tovikDom.nodes[id] = Emval.toValue(handle);
});

EM_JS(EM_VAL, domNodeHandle, (DomId id), {
    return Emval.toHandle(Module.tovikDom.nodes[id]);
});

EM_JS(void, domQueueFlush, (), {
    queueMicrotask(function() { Module["flushDomWrites"](); });
});

// Applies `count` words of writes. Nothing here calls back into the module, except the browser
// itself (a removed field's blur): the heap views are read afresh each time for that reason.
// Fields shown with `autofocus` are focused once everything is in place. The browser honours the
// attribute only once per page, and views ask for it each time a field is shown. A field shown
// focused is drawn focused from its first frame: focusing styles it unfocused first, and its
// colour transition would then fade the focus colour in after the screen has appeared.
EM_JS(void, domApplyWrites, (const std::uint32_t* ops, size_t count, const char* texts), {
    const dom = Module.tovikDom;
    const nodes = dom.nodes;
    const names = dom.names;
    const text = function(at, length) {
        const start = texts + at;
        const bytes = HEAPU8;
        if (length < 32) {
            let plain = "";
            for (let i = 0; i < length; i++) {
                const c = bytes[start + i];
                if (c > 127)
                    return dom.decoder.decode(bytes.subarray(start, start + length));
                plain += String.fromCharCode(c);
            }
            return plain;
        }
        return dom.decoder.decode(bytes.subarray(start, start + length));
    };
    // Each write's length in words, by its code.
    const lengths = [0, 3, 3, 4, 4, 4, 2, 4, 4, 5, 3, 5, 2, 4];
    const focusing = [];
    let i = ops >> 2;
    const end = i + count;
    while (i < end) {
        const w = HEAPU32;
        const at = i;
        const code = w[at];
        const node = w[at + 1];
        if (!(code > 0 && code < lengths.length))
            throw new Error("unknown page write " + code);
        i += lengths[code];
        // A write the page refuses is reported and skipped; the rest of the batch still lands.
        try {
            switch (code) {
            case 1: nodes[node] = document.createElement(names[w[at + 2]]); break;
            case 2: nodes[node] = document.createElementNS("http://www.w3.org/2000/svg", names[w[at + 2]]); break;
            case 3: nodes[node] = document.createTextNode(text(w[at + 2], w[at + 3])); break;
            case 4: nodes[node] = document.createComment(text(w[at + 2], w[at + 3])); break;
            case 5: {
                const parent = nodes[node];
                const child = nodes[w[at + 2]];
                const before = w[at + 3];
                parent.insertBefore(child, before ? nodes[before] : null);
                if (parent.isConnected && child.nodeType === 1) {
                    const target = child.matches("[autofocus]") ? child : child.querySelector("[autofocus]");
                    if (target)
                        focusing.push(target);
                }
                break;
            }
            case 6: nodes[node].remove(); break;
            case 7: nodes[node].classList.toggle(names[w[at + 2]], w[at + 3] !== 0); break;
            case 8: nodes[node].textContent = text(w[at + 2], w[at + 3]); break;
            case 9: nodes[node].setAttribute(names[w[at + 2]], text(w[at + 3], w[at + 4])); break;
            case 10: nodes[node].removeAttribute(names[w[at + 2]]); break;
            case 11: {
                const style = nodes[node].style;
                const value = text(w[at + 3], w[at + 4]);
                if (value)
                    style.setProperty(names[w[at + 2]], value);
                else
                    style.removeProperty(names[w[at + 2]]);
                break;
            }
            case 12: nodes[node] = null; break;
            case 13: names[node] = text(w[at + 2], w[at + 3]); break;
            }
        } catch (error) {
            console.error("page write " + code + " failed:", error);
        }
    }
    for (const target of focusing) {
        if (!target.isConnected)
            continue;
        const transition = target.style.transition;
        target.style.transition = "none";
        target.focus();
        getComputedStyle(target).borderColor;
        target.style.transition = transition;
    }
});

}

DomWrites& domWrites()
{
    static DomWrites* writes = [] {
        domWritesStart();
        return new DomWrites();
    }();
    return *writes;
}

DomId DomWrites::allocate()
{
    if (m_free.empty())
        return m_nextId++;
    DomId id = m_free.back();
    m_free.pop_back();
    return id;
}

void DomWrites::begin(std::uint32_t op, DomId node)
{
    if (!m_flushQueued) {
        m_flushQueued = true;
        domQueueFlush();
    }
    m_ops.push_back(op);
    m_ops.push_back(node);
}

void DomWrites::putText(std::string_view text)
{
    m_ops.push_back(static_cast<std::uint32_t>(m_texts.size()));
    m_ops.push_back(static_cast<std::uint32_t>(text.size()));
    m_texts.append(text);
}

std::uint32_t DomWrites::nameNumber(std::string_view name)
{
    auto found = m_names.find(name);
    if (found != m_names.end())
        return found->second;
    auto number = static_cast<std::uint32_t>(m_nameTexts.size());
    const std::string& kept = m_nameTexts.emplace_back(name);
    m_names.emplace(kept, number);
    begin(DefineName, number);
    putText(name);
    return number;
}

DomId DomWrites::createNamed(std::uint32_t op, std::string_view name)
{
    DomId id = allocate();
    std::uint32_t number = nameNumber(name);
    begin(op, id);
    m_ops.push_back(number);
    return id;
}

DomId DomWrites::createWithText(std::uint32_t op, std::string_view text)
{
    DomId id = allocate();
    begin(op, id);
    putText(text);
    return id;
}

DomId DomWrites::createElement(std::string_view tag)
{
    return createNamed(CreateElement, tag);
}

DomId DomWrites::createSvgElement(std::string_view tag)
{
    return createNamed(CreateSvgElement, tag);
}

DomId DomWrites::createText(std::string_view text)
{
    return createWithText(CreateText, text);
}

DomId DomWrites::createComment(std::string_view note)
{
    return createWithText(CreateComment, note);
}

DomId DomWrites::adopt(const emscripten::val& node)
{
    DomId id = allocate();
    domAdopt(id, node.as_handle());
    return id;
}

void DomWrites::insertBefore(DomId parent, DomId child, DomId before)
{
    begin(InsertBefore, parent);
    m_ops.push_back(child);
    m_ops.push_back(before);
}

void DomWrites::remove(DomId node)
{
    begin(Remove, node);
}

void DomWrites::setClass(DomId node, std::string_view name, bool on)
{
    std::uint32_t number = nameNumber(name);
    begin(SetClass, node);
    m_ops.push_back(number);
    m_ops.push_back(on ? 1 : 0);
}

void DomWrites::setText(DomId node, std::string_view text)
{
    begin(SetText, node);
    putText(text);
}

void DomWrites::setAttribute(DomId node, std::string_view name, std::string_view value)
{
    std::uint32_t number = nameNumber(name);
    begin(SetAttribute, node);
    m_ops.push_back(number);
    putText(value);
}

void DomWrites::removeAttribute(DomId node, std::string_view name)
{
    std::uint32_t number = nameNumber(name);
    begin(RemoveAttribute, node);
    m_ops.push_back(number);
}

void DomWrites::setStyle(DomId node, std::string_view property, std::string_view value)
{
    std::uint32_t number = nameNumber(property);
    begin(SetStyle, node);
    m_ops.push_back(number);
    putText(value);
}

void DomWrites::release(DomId node)
{
    begin(Release, node);
    m_releasing.push_back(node);
}

void DomWrites::flush()
{
    // A listener the browser calls while a batch is applied (a field focused once the batch is in
    // place) writes into fresh buffers: a flush it asks for applies them then, and this loop
    // applies whatever is left after the batch.
    while (!m_ops.empty()) {
        std::vector<std::uint32_t> ops = std::exchange(m_ops, {});
        std::string texts = std::exchange(m_texts, {});
        std::vector<DomId> releasing = std::exchange(m_releasing, {});
        domApplyWrites(ops.data(), ops.size(), texts.data());
        m_free.insert(m_free.end(), releasing.begin(), releasing.end());
        // Keeps the buffers' room for the next batch.
        if (m_ops.empty()) {
            ops.clear();
            texts.clear();
            m_ops = std::move(ops);
            m_texts = std::move(texts);
        }
    }
}

emscripten::val DomWrites::node(DomId id)
{
    flush();
    return emscripten::val::take_ownership(domNodeHandle(id));
}

void DomWrites::flushQueued()
{
    m_flushQueued = false;
    flush();
}

EMSCRIPTEN_BINDINGS(tovik_dom_writes)
{
    emscripten::function("flushDomWrites", +[] { domWrites().flushQueued(); });
}

}
