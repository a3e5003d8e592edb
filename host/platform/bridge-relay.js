// Runs in the host's own script world of the app's top-level pages, where alone the web channel's
// transport is installed: pages of any origin, the app's included, never reach it. It relays calls
// from the page's message port (bootstrap.js) to the bridge object and answers back. The host
// prepends qwebchannel.js and wraps the whole text in one function.
if (location.protocol !== "http:" || location.host !== "@APP_HOST@")
    return;

let port = null;
let bridge = null;

function relayCalls() {
    if (!port || !bridge)
        return;
    port.onmessage = ({ data }) => {
        if (Array.isArray(data) && data[0] === "invoke" && data.length === 5)
            bridge.invoke(...data.slice(1));
    };
}

// The page's bootstrap posts its port before any script of the page runs; only that first one is
// taken.
window.addEventListener("message", function takePort(event) {
    if (event.source !== window || event.data !== "tovik-bridge-port" || event.ports.length !== 1)
        return;
    window.removeEventListener("message", takePort);
    event.stopImmediatePropagation();
    port = event.ports[0];
    relayCalls();
});

// The document's background whenever its theme may have changed, as #rrggbb: the host shows it
// before the next start's first paint.
function reportBackground(windowBackground) {
    const report = () => {
        const colour = document.body && /^rgb\((\d+), (\d+), (\d+)\)$/.exec(getComputedStyle(document.body).backgroundColor);
        if (colour)
            windowBackground.painted("#" + colour.slice(1).map((v) => Number(v).toString(16).padStart(2, "0")).join(""));
    };
    new MutationObserver(report).observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
    if (document.readyState === "loading")
        document.addEventListener("DOMContentLoaded", report, { once: true });
    else
        report();
}

function connect() {
    if (typeof qt === "undefined" || !qt.webChannelTransport) {
        setTimeout(connect, 0);
        return;
    }
    new QWebChannel(qt.webChannelTransport, (channel) => {
        const object = channel.objects.tovikBridge;
        object.settled.connect((id, ok, text) => port && port.postMessage(["settled", id, ok, text]));
        object.channelMessage.connect((id, index, payload) => port && port.postMessage(["message", id, index, payload]));
        object.channelEnd.connect((id, endIndex) => port && port.postMessage(["end", id, endIndex]));
        bridge = object;
        relayCalls();
        reportBackground(channel.objects.tovikWindow);
    });
}
connect();
