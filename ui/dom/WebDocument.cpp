/*
 * Draws into the browser's DOM through Emscripten. A WebNode holds a number in the page's node
 * table; changes to the tree, attributes, classes, styles and text are queued in the shared
 * domWrites(), while reads and direct property changes go through js(), which applies the queue
 * first so that they see the writes made before them. Browser events are copied into an Event for
 * the listener, and its wish to prevent or stop them is passed back once it returns. WebDocument
 * creates and finds nodes and wraps them as Node handles.
 */
#include "dom/WebDocument.h"

#include "dom/Document.h"
#include "dom/WebDomWrites.h"
#include "platform/web/JsCallback.h"
#include "platform/web/WebLocalFiles.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/val.h>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tovik::dom {

namespace {

using emscripten::EM_VAL;
using emscripten::val;

// The elements inside `root` that Tab stops at, in document order; one crossing for all of them.
EM_JS(EM_VAL, domTabStops, (EM_VAL root), {
    const found = Emval.toValue(root).querySelectorAll("a[href], button, input, select, textarea, [tabindex]");
    const stops = [];
    for (const element of found) {
        // An element that is not rendered, for instance under display: none, has no client rects.
        // Links have no `disabled` property, so the undefined value lets them through.
        if (element.tabIndex >= 0 && !element.disabled && element.type !== "hidden" && element.getClientRects().length > 0)
            stops.push(element);
    }
    return Emval.toHandle(stops);
});

Node wrapNode(const val& node);

// A node the views hold. Writes go through the page's write queue; reads, and calls that hand the
// node to the page's own code, apply the queue first and use the node itself.
class WebNode final : public NodeBackend {
public:
    // Takes over the number: the destructor gives it back, so two WebNodes must not share one.
    explicit WebNode(DomId id) : m_id(id) { }
    ~WebNode() override
    {
        // The browser must let go of the functions before m_listeners destroys the callbacks
        // behind them.
        for (auto& [id, entry] : m_listeners)
            js().call<void>("removeEventListener", entry.type, entry.callback->function());
        // Queued behind the node's earlier writes, so those still find it in the table. The number
        // is reused only after the batch with this release has been applied. An element still in
        // the page stays there; just the table's reference goes.
        domWrites().release(m_id);
    }

    DomId id() const { return m_id; }

    void insertBefore(NodeBackend& child, NodeBackend* before) override
    {
        // The casts hold only for nodes made by this document, so nodes of different
        // implementations must not be mixed.
        domWrites().insertBefore(m_id, static_cast<WebNode&>(child).id(), before ? static_cast<WebNode*>(before)->id() : noDomId);
    }
    void remove() override { domWrites().remove(m_id); }
    void setAttribute(const std::string& name, const std::string& value) override { domWrites().setAttribute(m_id, name, value); }
    void removeAttribute(const std::string& name) override { domWrites().removeAttribute(m_id, name); }
    void setClass(const std::string& name, bool on) override { domWrites().setClass(m_id, name, on); }
    void setStyle(const std::string& property, const std::string& value) override { domWrites().setStyle(m_id, property, value); }
    // textContent, never markup.
    void setText(const std::string& text) override { domWrites().setText(m_id, text); }
    std::string value() const override { return js()["value"].as<std::string>(); }
    // Sets the live property, at once and outside the queue; js() has applied the queue by then,
    // so a control created just before already exists.
    void setValue(const std::string& value) override { js().set("value", value); }
    bool checked() const override { return js()["checked"].as<bool>(); }
    void setChecked(bool checked) override { js().set("checked", checked); }
    void setDisabled(bool disabled) override { js().set("disabled", disabled); }
    void setAutofocus(bool autofocus) override
    {
        if (!autofocus) {
            removeAttribute("autofocus");
            return;
        }
        setAttribute("autofocus", "");
        // The browser honours the attribute only for the first element of the document's life
        // (the sign-in field): a dialog or panel built later takes the focus here, once the task
        // that builds it has put it into the page.
        val node = js();
        // The lambda holds the element itself and not this WebNode, which may be gone when the
        // microtask runs. The element may also have left the page or lost the attribute by then,
        // hence both tests.
        val::global().call<void>("queueMicrotask", web::JsCallback::once([node](val) {
            domWrites().flush();
            if (node["isConnected"].isTrue() && node.call<bool>("hasAttribute", std::string("autofocus")))
                node.call<void>("focus");
        }));
    }
    void focus() override { js().call<void>("focus"); }
    void blur() override { js().call<void>("blur"); }
    // The DOM's `contains` counts the node itself as inside, and answers false for null when
    // nothing is active.
    bool containsFocus() const override { return js().call<bool>("contains", val::global("document")["activeElement"]); }
    std::vector<Node> tabStops() const override
    {
        // The script returns a handle that already carries a reference; taking ownership lets val
        // release it.
        val stops = val::take_ownership(domTabStops(js().as_handle()));
        const int count = stops["length"].as<int>();
        std::vector<Node> nodes;
        nodes.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            nodes.push_back(wrapNode(stops[i]));
        return nodes;
    }
    void scrollIntoView(bool smooth) override
    {
        val options = val::object();
        options.set("block", std::string("end"));
        options.set("behavior", std::string(smooth ? "smooth" : "auto"));
        js().call<void>("scrollIntoView", options);
    }
    double scrollTop() const override { return js()["scrollTop"].as<double>(); }
    void setScrollTop(double top) override { js().set("scrollTop", top); }
    double scrollHeight() const override { return js()["scrollHeight"].as<double>(); }
    double clientHeight() const override { return js()["clientHeight"].as<double>(); }
    double offsetTop() const override { return js()["offsetTop"].as<double>(); }
    bool checkValidity() override { return js().call<bool>("checkValidity"); }
    bool reportValidity() override { return js().call<bool>("reportValidity"); }
    bool focusAmong(const std::string& itemClass, FocusStep step) override
    {
        // The class name goes into the selector as it is, so it must be valid there without
        // escaping.
        val found = js().call<val>("querySelectorAll", "." + itemClass);
        // Read after js() above has applied the queue, since applying a batch can itself move the
        // focus.
        const val active = val::global("document")["activeElement"];
        std::vector<val> items;
        std::optional<std::size_t> focused;
        const int length = found["length"].as<int>();
        for (int i = 0; i < length; ++i) {
            val item = found[i];
            // Disabled items are dropped before counting, so the indexes run over enabled ones
            // only. With A, B (disabled) and C, and the focus on C, `focused` is 1 and an offset
            // of -1 leads to 0, which is A.
            if (item["disabled"].isTrue())
                continue;
            if (item.strictlyEquals(active))
                focused = items.size();
            items.push_back(item);
        }
        const auto target = focusStepTarget(items.size(), focused, step);
        if (!target)
            return false;
        items[*target].call<void>("focus");
        return true;
    }

    ListenerId listen(const std::string& type, Listener listener) override
    {
        auto callback = std::make_unique<web::JsCallback>([listener = std::move(listener)](val js) {
            Event event = toEvent(js);
            // Copy: the listener may end the view that owns it.
            Listener run = listener;
            // This object's captures may be destroyed during the call, so the lines after it use
            // just the locals `event` and `js`.
            run(event);
            if (event.defaultPrevented)
                js.call<void>("preventDefault");
            if (event.propagationStopped)
                js.call<void>("stopPropagation");
        });
        js().call<void>("addEventListener", type, callback->function());
        ListenerId id = m_nextId++;
        m_listeners.emplace(id, Entry { type, std::move(callback) });
        return id;
    }
    void unlisten(ListenerId id) override
    {
        auto it = m_listeners.find(id);
        if (it == m_listeners.end())
            return;
        // Must come before the erase, which destroys the callback the browser would otherwise
        // still call.
        js().call<void>("removeEventListener", it->second.type, it->second.callback->function());
        m_listeners.erase(it);
    }

private:
    static Event toEvent(const val& js)
    {
        Event event;
        event.type = js["type"].as<std::string>();
        // Events other than keyboard ones have no `key` or `code`; the value is then undefined and
        // the string stays empty.
        val key = js["key"];
        if (key.isString())
            event.key = key.as<std::string>();
        val code = js["code"];
        if (code.isString())
            event.code = code.as<std::string>();
        auto flag = [&](const char* name) {
            val v = js[name];
            return v.isTrue();
        };
        event.shiftKey = flag("shiftKey");
        event.ctrlKey = flag("ctrlKey");
        event.altKey = flag("altKey");
        event.metaKey = flag("metaKey");
        event.isComposing = flag("isComposing");
        // A listener nearer the target may have taken the key already (Escape in an editor).
        event.defaultPrevented = flag("defaultPrevented");
        const std::string& type = event.type;
        // Reading a property of null or undefined would throw in JavaScript, and an event may come
        // without its clipboardData or dataTransfer.
        auto member = [](const val& holder, const char* name) {
            return holder.isUndefined() || holder.isNull() ? val::undefined() : holder[name];
        };
        val list = type == "change" ? member(js["target"], "files")
            : type == "paste"       ? member(js["clipboardData"], "files")
            : type == "drop"        ? member(js["dataTransfer"], "files")
                                    : val::undefined();
        // A "change" from a text field or a select also gets here: its `files` is null or
        // undefined, and the event carries no files.
        if (!list.isUndefined() && !list.isNull()) {
            const int count = list["length"].as<int>();
            for (int i = 0; i < count; ++i)
                event.files.push_back(web::holdFile(list[i]));
        }
        if (type == "dragenter" || type == "dragover") {
            // While a drag is under way the browser withholds the files themselves and shows only
            // the kinds of data, so "Files" among the types is the sign to go by.
            val types = member(js["dataTransfer"], "types");
            event.carriesFiles = !types.isUndefined() && types.call<bool>("includes", std::string("Files"));
        }
        return event;
    }

    // removeEventListener matches by type and function identity, so both are kept just as they
    // were given to addEventListener.
    struct Entry {
        std::string type;
        std::unique_ptr<web::JsCallback> callback;
    };
    // The node itself, every queued write applied; fetched once from the page's table.
    val& js() const
    {
        // Both branches apply the queue, as node() flushes too. The first fetch depends on it: the
        // write that creates the element may still be waiting, with the table slot not yet filled.
        if (!m_node)
            m_node = domWrites().node(m_id);
        else
            domWrites().flush();
        return *m_node;
    }

    DomId m_id;
    mutable std::optional<val> m_node;
    std::map<ListenerId, Entry> m_listeners;
    // Counted per node, so an id means something only to the node whose listen() returned it.
    ListenerId m_nextId { 1 };
};

// The root, the body and the window are wrapped once and kept, so asking again gives an equal
// handle. elementById and activeElement wrap afresh, so their handles do not compare equal to ones
// held for the same element.
class WebDocument final : public Document {
public:
    WebDocument() : m_document(val::global("document")) { }

    Node createElement(const std::string& tag) override { return wrap(domWrites().createElement(tag)); }
    Node createSvgElement(const std::string& tag) override { return wrap(domWrites().createSvgElement(tag)); }
    Node createText(const std::string& text) override { return wrap(domWrites().createText(text)); }
    Node createComment(const std::string& note) override { return wrap(domWrites().createComment(note)); }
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
        // An element inserted or given its id a moment ago may still be in the queue and would not
        // be found.
        domWrites().flush();
        val found = m_document.call<val>("getElementById", id);
        return found.isNull() ? Node {} : wrap(found);
    }
    Node window() override
    {
        if (!m_window)
            m_window = wrap(val::global("window"));
        return m_window;
    }
    bool hasFocus() override { return m_document.call<bool>("hasFocus"); }
    Node activeElement() override
    {
        domWrites().flush();
        val active = m_document["activeElement"];
        // Browsers report the body when no element has the focus, so that counts as none.
        if (active.isNull() || active.isUndefined() || active.strictlyEquals(m_document["body"]))
            return {};
        return wrap(active);
    }
    void setTitle(const std::string& title) override { m_document.set("title", title); }
    void beforeNextPaint(std::function<void()> action) override
    {
        // The C callback takes a bare pointer, so the action moves to the heap; the callback runs
        // once and its unique_ptr frees it.
        auto* pending = new std::function<void()>(std::move(action));
        emscripten_request_animation_frame([](double, void* data) -> EM_BOOL {
            std::unique_ptr<std::function<void()>> action(static_cast<std::function<void()>*>(data));
            (*action)();
            return EM_FALSE;
        }, pending);
    }
    void afterChanges(std::function<void()> action) override
    {
        // Microtasks run in the order they were queued, and the first waiting write has already
        // queued a flush, so writes made before this call are in the page when the action runs.
        val::global().call<void>("queueMicrotask", web::JsCallback::once([action = std::move(action)](val) { action(); }));
    }

private:
    static Node wrap(DomId id) { return Node(std::make_shared<WebNode>(id)); }
    static Node wrap(const val& node) { return wrapNode(node); }

    val m_document;
    Node m_root;
    Node m_body;
    Node m_window;
};

// Adopting fills the table slot at once, without the queue. That is sound because a number becomes
// free only after its release was applied, so no waiting write can clear the slot again.
Node wrapNode(const val& node)
{
    return Node(std::make_shared<WebNode>(domWrites().adopt(node)));
}

}

void installWebDocument()
{
    // Static because installDocument is given a bare pointer; built on the first call, and a later
    // call installs the same object.
    static WebDocument document;
    installDocument(&document);
}

}
