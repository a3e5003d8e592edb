// A DevTools Protocol session on one page of a running Qt WebEngine. playwright-core's
// connectOverCDP cannot attach to Qt WebEngine 6.4 (it needs browser context management, which the
// engine refuses), so tests and benchmarks talk to the page target directly.
// Needs node's --experimental-websocket.
'use strict';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(what, check, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch { /* not yet */ }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// One DevTools session on one page target.
class PageSession {
  // Attaches to the first page whose address passes the test.
  static async attach(port, wantedUrl, timeoutMs = 30000) {
    const target = await waitFor('the page', async () => {
      const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      return list.find((t) => t.type === 'page' && wantedUrl(t.url));
    }, timeoutMs);
    const session = new PageSession(new WebSocket(target.webSocketDebuggerUrl));
    await new Promise((resolve, reject) => {
      session.socket.addEventListener('open', resolve, { once: true });
      session.socket.addEventListener('error', () => reject(new Error('DevTools connection failed')), { once: true });
    });
    return session;
  }

  constructor(socket) {
    this.socket = socket;
    this.nextId = 1;
    this.calls = new Map();
    this.listeners = [];
    socket.addEventListener('message', (event) => {
      const message = JSON.parse(event.data);
      if (message.method) {
        for (const [method, listener] of this.listeners) if (method === message.method) listener(message.params);
        return;
      }
      const call = this.calls.get(message.id);
      if (!call) return;
      this.calls.delete(message.id);
      if (message.error) call.reject(new Error(message.error.message));
      else call.resolve(message.result);
    });
    socket.addEventListener('close', () => {
      for (const call of this.calls.values()) call.reject(new Error('DevTools connection closed'));
      this.calls.clear();
    });
  }

  send(method, params = {}) {
    return new Promise((resolve, reject) => {
      const id = this.nextId++;
      this.calls.set(id, { resolve, reject });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }

  // Calls listener(params) for every event of the method (for the domains enabled).
  on(method, listener) { this.listeners.push([method, listener]); }

  // Runs fn(arg) in the page and returns its (awaited) value.
  async evaluate(fn, arg) {
    const result = await this.send('Runtime.evaluate', {
      expression: `(${fn})(${JSON.stringify(arg)})`, awaitPromise: true, returnByValue: true });
    if (result.exceptionDetails) throw new Error(result.exceptionDetails.exception?.description ?? result.exceptionDetails.text);
    return result.result.value;
  }

  url() { return this.evaluate(() => location.href); }
  title() { return this.evaluate(() => document.title); }

  // Waits until an element whose own text is exactly `text` is rendered with a size.
  waitForText(text, timeoutMs = 20000) {
    return waitFor(`"${text}" to show`, () => this.evaluate((wanted) => {
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (node.textContent.trim() !== wanted) continue;
        const element = node.parentElement;
        const box = element.getBoundingClientRect();
        const style = getComputedStyle(element);
        if (box.width > 0 && box.height > 0 && style.visibility !== 'hidden' && style.opacity !== '0') return true;
      }
      return false;
    }, text), timeoutMs);
  }

  close() { this.socket.close(); }
}

module.exports = { PageSession, waitFor, sleep };
