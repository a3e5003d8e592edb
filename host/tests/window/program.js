// Starts the real program with its DevTools endpoint open and drives its page over the DevTools
// Protocol. playwright-core's connectOverCDP cannot attach to Qt WebEngine 6.4 (it needs browser
// context management, which Qt's engine refuses), so a page session is enough and is used directly.
// Needs node's --experimental-websocket.
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const net = require('node:net');

const APP_ORIGIN = 'http://tovik.localhost';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(what, check, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch { /* not yet */ }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// One DevTools session on one page target.
class PageSession {
  static async attach(port) {
    const target = await waitFor('the app page', async () => {
      const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      return list.find((t) => t.type === 'page' && t.url.startsWith(APP_ORIGIN));
    });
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
    socket.addEventListener('message', (event) => {
      const message = JSON.parse(event.data);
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

class RunningProgram {
  static async start() {
    const port = await freePort();
    const env = { ...process.env, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` };
    if (process.getuid && process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
    const child = spawn(process.env.TOVIK_PROGRAM, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    const program = new RunningProgram(child, port);
    child.stderr.on('data', (chunk) => { program.stderr += chunk; });
    child.on('exit', (code, signal) => { program.exit = { code, signal }; });
    await waitFor('the DevTools endpoint', async () => {
      if (program.exit) throw new Error(`program ended early: ${JSON.stringify(program.exit)}\n${program.stderr}`);
      const response = await fetch(`http://127.0.0.1:${port}/json/version`);
      return response.ok;
    });
    program.page = await PageSession.attach(port);
    await waitFor('the document', () => program.page.evaluate(() => document.readyState === 'complete'));
    return program;
  }

  constructor(child, port) {
    this.child = child;
    this.port = port;
    this.stderr = '';
    this.exit = null;
  }

  get running() { return this.exit === null; }

  // A bridge call from the page; resolves to {ok, value} or to 'pending' when it did not settle.
  invoke(command, args, { key, waitMs = 5000 } = {}) {
    return this.page.evaluate(async ({ command, args, key, waitMs }) => {
      const call = window.tovikHost.invoke(command, JSON.stringify(args), key ?? window.tovikHost.callKey)
        .then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }));
      const timeout = new Promise((resolve) => setTimeout(() => resolve('pending'), waitMs));
      return Promise.race([call, timeout]);
    }, { command, args, key, waitMs });
  }

  // The top-level X window of the program: its geometry and size hints.
  xWindow() {
    const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
    const line = tree.split('\n').find((l) => /"Tovik"/.test(l) && /\b\d{3,}x\d{3,}\+/.test(l));
    if (!line) throw new Error('no window titled Tovik');
    const id = line.trim().split(/\s+/)[0];
    const [, width, height] = line.match(/(\d+)x(\d+)\+/);
    const hints = execFileSync('xprop', ['-id', id, 'WM_NORMAL_HINTS'], { encoding: 'utf8' });
    const min = hints.match(/minimum size: (\d+) by (\d+)/);
    return { id, width: Number(width), height: Number(height), minWidth: min && Number(min[1]), minHeight: min && Number(min[2]) };
  }

  // Ends the program the way the session manager does, and waits until it has written its profile.
  async stop() {
    if (this.page) this.page.close();
    if (this.running) {
      this.child.kill('SIGTERM');
      await waitFor('the program to end', () => !this.running, 20000).catch(() => this.child.kill('SIGKILL'));
    }
  }
}

module.exports = { RunningProgram, APP_ORIGIN, waitFor, sleep };
