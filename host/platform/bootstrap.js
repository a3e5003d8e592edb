// Placed in every top-level page before its own scripts, in the page's own world (the host wraps
// the text in one function so nothing but window.tovikHost becomes global). The call key is
// handed only to the app's own pages, by the host's rule: the document's own address is plain http
// on the app host without a port. blob:, data: and about: documents that inherit the app's origin
// do not count. The web channel itself lives in a world of the host's own (bridge-relay.js), out of
// reach of every page: calls and answers cross to it through a message port.
const isAppAddress = (address) => address.protocol === "http:" && address.host === "@APP_HOST@";
if (!isAppAddress(location))
    return;

const externalSchemes = ["http:", "https:", "mailto:", "tel:"];

// The window stays on the app. Web, mail and phone addresses are left to the host's navigation rule
// (the system's handler takes them); every other address, about:blank among them, is stopped here
// before the engine replaces the app: the engine commits about:blank without asking the host.
if (typeof navigation === "object" && navigation) {
    navigation.addEventListener("navigate", (event) => {
        const destination = new URL(event.destination.url);
        if (event.cancelable && !isAppAddress(destination) && !externalSchemes.includes(destination.protocol))
            event.preventDefault();
    });
}

const callKey = "@CALL_KEY@";
const pending = new Map();
let nextId = 1;
// Calls posted before the relay has taken its end wait in the port.
const relay = new MessageChannel();

const host = {
    callKey,
    // Resolves with the result's JSON text, rejects with the host's rejection text.
    invoke(command, argumentsJson, key) {
        return new Promise((resolve, reject) => {
            const id = nextId++;
            pending.set(id, { resolve, reject });
            relay.port1.postMessage(["invoke", id, String(command), String(argumentsJson), String(key)]);
        });
    },
    // Set by the interface: receive the messages and end notices of its channels.
    onChannelMessage: null,
    onChannelEnd: null,
};
Object.defineProperty(window, "tovikHost", { value: host, writable: false, configurable: false, enumerable: false });

relay.port1.onmessage = ({ data: [kind, id, ...rest] }) => {
    if (kind === "settled") {
        const call = pending.get(id);
        if (!call)
            return;
        pending.delete(id);
        const [ok, text] = rest;
        if (ok)
            call.resolve(text);
        else
            call.reject(text);
    } else if (kind === "message") {
        if (typeof host.onChannelMessage === "function")
            host.onChannelMessage(id, ...rest);
    } else if (kind === "end") {
        if (typeof host.onChannelEnd === "function")
            host.onChannelEnd(id, ...rest);
    }
};
window.postMessage("tovik-bridge-port", location.origin, [relay.port2]);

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
