#include "dom/WebDocument.h"

#include "dom/Document.h"
#include "platform/web/JsCallback.h"

#include <emscripten/val.h>
#include <map>
#include <memory>

namespace tovik::dom {

namespace {

using emscripten::val;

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
        const val& node = static_cast<WebNode&>(child).js();
        m_node.call<void>("insertBefore", node, before ? static_cast<WebNode*>(before)->js() : val::null());
        if (m_node["isConnected"].as<bool>())
            focusAutofocusIn(node);
    }
    void remove() override { m_node.call<void>("remove"); }
    void setAttribute(const std::string& name, const std::string& value) override
    {
        m_node.call<void>("setAttribute", name, value);
    }
    void removeAttribute(const std::string& name) override { m_node.call<void>("removeAttribute", name); }
    void setClass(const std::string& name, bool on) override { m_node["classList"].call<bool>("toggle", name, on); }
    void setStyle(const std::string& property, const std::string& value) override
    {
        if (value.empty())
            m_node["style"].call<val>("removeProperty", property);
        else
            m_node["style"].call<void>("setProperty", property, value);
    }
    // textContent, never markup.
    void setText(const std::string& text) override { m_node.set("textContent", text); }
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

    // The browser honours `autofocus` only once per page; views ask for it each time a field is shown.
    static void focusAutofocusIn(const val& node)
    {
        if (node["nodeType"].as<int>() != 1)
            return;
        val target = node.call<bool>("matches", std::string("[autofocus]"))
            ? node
            : node.call<val>("querySelector", std::string("[autofocus]"));
        if (!target.isNull())
            target.call<void>("focus");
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

    Node createElement(const std::string& tag) override
    {
        return wrap(m_document.call<val>("createElement", tag));
    }
    Node createSvgElement(const std::string& tag) override
    {
        return wrap(m_document.call<val>("createElementNS", std::string("http://www.w3.org/2000/svg"), tag));
    }
    Node createText(const std::string& text) override { return wrap(m_document.call<val>("createTextNode", text)); }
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
