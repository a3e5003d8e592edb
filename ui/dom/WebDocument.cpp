#include "dom/WebDocument.h"

#include "dom/Document.h"
#include "platform/web/JsCallback.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/val.h>
#include <map>
#include <memory>

namespace tovik::dom {

namespace {

using emscripten::val;
using emscripten::EM_VAL;

// The calls a view makes by the thousand (creating, placing, classing and filling elements), each
// one crossing into JavaScript with its text as UTF-8 in place: no method looked up by name, no
// text copied into a temporary buffer, no handle made for a passing property.
EM_JS(EM_VAL, domCreateElement, (const char* tag), {
    return Emval.toHandle(document.createElement(UTF8ToString(tag)));
});

EM_JS(EM_VAL, domCreateText, (const char* text, size_t length), {
    return Emval.toHandle(document.createTextNode(UTF8ToString(text, length)));
});

// The browser honours `autofocus` only once per page; views ask for it each time a field is shown,
// so a subtree put into the page gets its field focused here. A field shown focused is drawn
// focused from its first frame: focusing styles it unfocused first, and its colour transition would
// then fade the focus colour in after the screen has appeared.
EM_JS(void, domInsertBefore, (EM_VAL parentHandle, EM_VAL childHandle, EM_VAL beforeHandle), {
    const parent = Emval.toValue(parentHandle);
    const child = Emval.toValue(childHandle);
    parent.insertBefore(child, beforeHandle ? Emval.toValue(beforeHandle) : null);
    if (parent.isConnected && child.nodeType === 1) {
        const target = child.matches("[autofocus]") ? child : child.querySelector("[autofocus]");
        if (target) {
            const transition = target.style.transition;
            target.style.transition = "none";
            target.focus();
            getComputedStyle(target).borderColor;
            target.style.transition = transition;
        }
    }
});

EM_JS(void, domSetClass, (EM_VAL node, const char* name, bool on), {
    Emval.toValue(node).classList.toggle(UTF8ToString(name), on);
});

EM_JS(void, domSetText, (EM_VAL node, const char* text, size_t length), {
    Emval.toValue(node).textContent = UTF8ToString(text, length);
});

EM_JS(void, domSetAttribute, (EM_VAL node, const char* name, const char* value, size_t length), {
    Emval.toValue(node).setAttribute(UTF8ToString(name), UTF8ToString(value, length));
});

EM_JS(void, domSetStyle, (EM_VAL node, const char* property, const char* value), {
    const style = Emval.toValue(node).style;
    const name = UTF8ToString(property);
    const text = UTF8ToString(value);
    if (text)
        style.setProperty(name, text);
    else
        style.removeProperty(name);
});

// The reading of UTF-8 in place stops at a zero byte; text holding one goes the general way.
bool holdsZero(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

class WebNode final : public NodeBackend {
public:
    explicit WebNode(val node) : m_node(std::move(node)) { }
    ~WebNode() override
    {
        for (auto& [id, entry] : m_listeners)
            m_node.call<void>("removeEventListener", entry.type, entry.callback->function());
    }

    const val& js() const { return m_node; }

    void insertBefore(NodeBackend& child, NodeBackend* before) override
    {
        domInsertBefore(m_node.as_handle(), static_cast<WebNode&>(child).js().as_handle(),
            before ? static_cast<WebNode*>(before)->js().as_handle() : nullptr);
    }
    void remove() override { m_node.call<void>("remove"); }
    void setAttribute(const std::string& name, const std::string& value) override
    {
        if (holdsZero(value))
            m_node.call<void>("setAttribute", name, value);
        else
            domSetAttribute(m_node.as_handle(), name.c_str(), value.data(), value.size());
    }
    void removeAttribute(const std::string& name) override { m_node.call<void>("removeAttribute", name); }
    void setClass(const std::string& name, bool on) override { domSetClass(m_node.as_handle(), name.c_str(), on); }
    void setStyle(const std::string& property, const std::string& value) override
    {
        domSetStyle(m_node.as_handle(), property.c_str(), value.c_str());
    }
    // textContent, never markup.
    void setText(const std::string& text) override
    {
        if (holdsZero(text))
            m_node.set("textContent", text);
        else
            domSetText(m_node.as_handle(), text.data(), text.size());
    }
    std::string value() const override { return m_node["value"].as<std::string>(); }
    void setValue(const std::string& value) override { m_node.set("value", value); }
    bool checked() const override { return m_node["checked"].as<bool>(); }
    void setChecked(bool checked) override { m_node.set("checked", checked); }
    void setDisabled(bool disabled) override { m_node.set("disabled", disabled); }
    void setAutofocus(bool autofocus) override
    {
        if (autofocus)
            setAttribute("autofocus", "");
        else
            removeAttribute("autofocus");
    }
    void focus() override { m_node.call<void>("focus"); }
    void blur() override { m_node.call<void>("blur"); }
    void scrollIntoView(bool smooth) override
    {
        val options = val::object();
        options.set("block", std::string("end"));
        options.set("behavior", std::string(smooth ? "smooth" : "auto"));
        m_node.call<void>("scrollIntoView", options);
    }
    double scrollTop() const override { return m_node["scrollTop"].as<double>(); }
    void setScrollTop(double top) override { m_node.set("scrollTop", top); }
    double scrollHeight() const override { return m_node["scrollHeight"].as<double>(); }
    double clientHeight() const override { return m_node["clientHeight"].as<double>(); }
    bool checkValidity() override { return m_node.call<bool>("checkValidity"); }
    bool reportValidity() override { return m_node.call<bool>("reportValidity"); }

    ListenerId listen(const std::string& type, Listener listener) override
    {
        auto callback = std::make_unique<web::JsCallback>([listener = std::move(listener)](val js) {
            Event event = toEvent(js);
            // Copy: the listener may end the view that owns it.
            Listener run = listener;
            run(event);
            if (event.defaultPrevented)
                js.call<void>("preventDefault");
            if (event.propagationStopped)
                js.call<void>("stopPropagation");
        });
        m_node.call<void>("addEventListener", type, callback->function());
        ListenerId id = m_nextId++;
        m_listeners.emplace(id, Entry { type, std::move(callback) });
        return id;
    }
    void unlisten(ListenerId id) override
    {
        auto it = m_listeners.find(id);
        if (it == m_listeners.end())
            return;
        m_node.call<void>("removeEventListener", it->second.type, it->second.callback->function());
        m_listeners.erase(it);
    }

private:
    static Event toEvent(const val& js)
    {
        Event event;
        event.type = js["type"].as<std::string>();
        val key = js["key"];
        if (key.isString())
            event.key = key.as<std::string>();
        auto flag = [&](const char* name) {
            val v = js[name];
            return v.isTrue();
        };
        event.shiftKey = flag("shiftKey");
        event.ctrlKey = flag("ctrlKey");
        event.altKey = flag("altKey");
        event.metaKey = flag("metaKey");
        event.isComposing = flag("isComposing");
        return event;
    }

    struct Entry {
        std::string type;
        std::unique_ptr<web::JsCallback> callback;
    };
    val m_node;
    std::map<ListenerId, Entry> m_listeners;
    ListenerId m_nextId { 1 };
};

class WebDocument final : public Document {
public:
    WebDocument() : m_document(val::global("document")) { }

    Node createElement(const std::string& tag) override { return wrap(val::take_ownership(domCreateElement(tag.c_str()))); }
    Node createSvgElement(const std::string& tag) override
    {
        return wrap(m_document.call<val>("createElementNS", std::string("http://www.w3.org/2000/svg"), tag));
    }
    Node createText(const std::string& text) override
    {
        if (holdsZero(text))
            return wrap(m_document.call<val>("createTextNode", text));
        return wrap(val::take_ownership(domCreateText(text.data(), text.size())));
    }
    Node createComment(const std::string& note) override { return wrap(m_document.call<val>("createComment", note)); }
    Node documentElement() override
    {
        if (!m_root)
            m_root = wrap(m_document["documentElement"]);
        return m_root;
    }
    Node body() override
    {
        if (!m_body)
            m_body = wrap(m_document["body"]);
        return m_body;
    }
    Node elementById(const std::string& id) override
    {
        val found = m_document.call<val>("getElementById", id);
        return found.isNull() ? Node {} : wrap(found);
    }
    Node window() override
    {
        if (!m_window)
            m_window = wrap(val::global("window"));
        return m_window;
    }
    void beforeNextPaint(std::function<void()> action) override
    {
        auto* pending = new std::function<void()>(std::move(action));
        emscripten_request_animation_frame([](double, void* data) -> EM_BOOL {
            std::unique_ptr<std::function<void()>> action(static_cast<std::function<void()>*>(data));
            (*action)();
            return EM_FALSE;
        }, pending);
    }

private:
    static Node wrap(val node) { return Node(std::make_shared<WebNode>(std::move(node))); }

    val m_document;
    Node m_root;
    Node m_body;
    Node m_window;
};

}

void installWebDocument()
{
    static WebDocument document;
    installDocument(&document);
}

}
