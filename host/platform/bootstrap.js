// Placed in every page before its own scripts (qwebchannel.js is prepended by the host, and the
// whole text is wrapped in one function so nothing but window.tovikHost becomes global).
// The call key is handed only to the app's own pages, by the host's rule: the document's own
// address is plain http on the app host without a port. blob:, data: and about: documents that
// inherit the app's origin do not count.
if (location.protocol !== "http:" || location.host !== "@APP_HOST@")
    return;

const callKey = "@CALL_KEY@";
const externalSchemes = ["http:", "https:", "mailto:", "tel:"];
const pending = new Map();
const queued = [];
let nextId = 1;
let bridge = null;

const host = {
    callKey,
    // Resolves with the result's JSON text, rejects with the host's rejection text. Calls made
    // before the channel is up wait for it.
    invoke(command, argumentsJson, key) {
        return new Promise((resolve, reject) => {
            const id = nextId++;
            pending.set(id, { resolve, reject });
            const call = [id, String(command), String(argumentsJson), String(key)];
            if (bridge)
                bridge.invoke(...call);
            else
                queued.push(call);
        });
    },
    // Set by the interface: receive the messages and end notices of its channels.
    onChannelMessage: null,
    onChannelEnd: null,
};
Object.defineProperty(window, "tovikHost", { value: host, writable: false, configurable: false, enumerable: false });

function connect() {
    if (typeof qt === "undefined" || !qt.webChannelTransport) {
        setTimeout(connect, 0);
        return;
    }
    new QWebChannel(qt.webChannelTransport, (channel) => {
        const object = channel.objects.tovikBridge;
        object.settled.connect((id, ok, text) => {
            const call = pending.get(id);
            if (!call)
                return;
            pending.delete(id);
            if (ok)
                call.resolve(text);
            else
                call.reject(text);
        });
        object.channelMessage.connect((id, index, payload) => {
            if (typeof host.onChannelMessage === "function")
                host.onChannelMessage(id, index, payload);
        });
        object.channelEnd.connect((id, endIndex) => {
            if (typeof host.onChannelEnd === "function")
                host.onChannelEnd(id, endIndex);
        });
        bridge = object;
        for (const call of queued.splice(0))
            bridge.invoke(...call);
    });
}
connect();

// Links that would open a new window (target "_blank", or Ctrl/Shift held) to a web, mail or phone
// address go to the system's default handler; the host checks the address again.
window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey)
        return;
    const link = event.composedPath().find((node) => node instanceof Element && (node.localName === "a" || node.localName === "area"));
    if (!link || !link.href)
        return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey)
        return;
    let address;
    try {
        address = new URL(link.href);
    } catch {
        return;
    }
    if (!externalSchemes.includes(address.protocol))
        return;
    event.preventDefault();
    host.invoke("open_external", JSON.stringify({ url: address.href }), callKey).catch(() => {});
});
