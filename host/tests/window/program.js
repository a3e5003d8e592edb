// Starts the real program with its DevTools endpoint open and attaches to its page.
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const { PageSession, waitFor, sleep } = require('./devtools.js');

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

// The program's environment for a start: DevTools on `port` when given.
function programEnv(port) {
  const env = { ...process.env };
  if (port) env.QTWEBENGINE_REMOTE_DEBUGGING = `127.0.0.1:${port}`;
  if (process.getuid && process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  return env;
}

// A start of the program that is expected to end soon (one handing over to the running copy):
// resolves with its exit.
function runToEnd(args, program = process.env.TOVIK_PROGRAM) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { env: programEnv(), stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    child.on('error', reject);
    child.on('exit', (code, signal) => resolve({ code, signal, stderr }));
  });
}

class RunningProgram {
  static async start(args = []) {
    const port = await freePort();
    const child = spawn(process.env.TOVIK_PROGRAM, args, { env: programEnv(port), stdio: ['ignore', 'ignore', 'pipe'] });
    const program = new RunningProgram(child, port);
    child.stderr.on('data', (chunk) => { program.stderr += chunk; });
    child.on('exit', (code, signal) => { program.exit = { code, signal }; });
    // An end of the program stops the wait (a throw inside the check would only be retried).
    await waitFor('the DevTools endpoint', async () => program.exit || (await fetch(`http://127.0.0.1:${port}/json/version`)).ok)
      .catch((error) => {
        error.message += `\n${program.stderr}`;
        throw error;
      });
    if (program.exit) throw new Error(`the program ended early: ${JSON.stringify(program.exit)}\n${program.stderr}`);
    program.page = await PageSession.attach(port, (url) => url.startsWith(APP_ORIGIN));
    // The target can carry the app address while the initial blank document is still current.
    await waitFor('the document', () => program.page.evaluate(
      (origin) => location.origin === origin && document.readyState === 'complete', APP_ORIGIN));
    return program;
  }

  constructor(child, port) {
    this.child = child;
    this.port = port;
    this.stderr = '';
    this.exit = null;
  }

  get running() { return this.exit === null; }

  // Signed in as after an earlier session: the refresh token in the keyring, the interface started
  // afresh. The first document has to be done looking for a token first: one it found would be
  // renewed (and the stored one spent) under the next.
  async signInWith(refreshToken) {
    await this.page.waitForText('Регистрация');
    const saved = await this.invoke('save_refresh_token', { token: refreshToken });
    if (!saved.ok) throw new Error(`the token was not saved: ${JSON.stringify(saved)}`);
    await this.page.send('Page.navigate', { url: `${APP_ORIGIN}/` });
  }

  // A bridge call from the page; resolves to {ok, value} or to 'pending' when it did not settle.
  invoke(command, args, { key, waitMs = 5000 } = {}) {
    return this.page.evaluate(async ({ command, args, key, waitMs }) => {
      const call = window.tovikHost.invoke(command, JSON.stringify(args), key ?? window.tovikHost.callKey)
        .then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }));
      const timeout = new Promise((resolve) => setTimeout(() => resolve('pending'), waitMs));
      return Promise.race([call, timeout]);
    }, { command, args, key, waitMs });
  }

  // The loopback port the program serves its assets on: its one listening socket besides DevTools.
  assetPort() {
    const inodes = new Set();
    for (const fd of fs.readdirSync(`/proc/${this.child.pid}/fd`)) {
      try {
        const match = /^socket:\[(\d+)\]$/.exec(fs.readlinkSync(`/proc/${this.child.pid}/fd/${fd}`));
        if (match) inodes.add(match[1]);
      } catch { /* closed meanwhile */ }
    }
    const ports = fs.readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)
      .map((line) => line.trim().split(/\s+/))
      .filter((f) => f.length > 9 && f[3] === '0A' && inodes.has(f[9]))
      .map((f) => parseInt(f[1].split(':')[1], 16))
      .filter((port) => port !== this.port);
    if (ports.length !== 1) throw new Error(`expected one asset port, found ${ports}`);
    return ports[0];
  }

  // Whether the program's window is on the screen (mapped), not hidden in the tray.
  windowShown() {
    const tree = execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' });
    return tree.split('\n').filter((l) => /"Tovik": \("tovik"/.test(l) && /\b\d{3,}x\d{3,}\+/.test(l)).some((line) => {
      const id = line.trim().split(/\s+/)[0];
      return /Map State: IsViewable/.test(execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' }));
    });
  }

  // The window manager's close request, as the frame's close button sends it (WM_DELETE_WINDOW).
  closeWindow() {
    return sendDeleteWindow(Number(this.xWindow().id));
  }

  // The top-level X window of the program: its place on the screen, its size and size hints.
  xWindow() {
    // The largest of them: the program's menus carry its name too.
    const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
    const lines = tree.split('\n').filter((l) => /"Tovik"/.test(l) && /\b\d{3,}x\d{3,}\+/.test(l));
    const area = (l) => l.match(/(\d+)x(\d+)\+/).slice(1).reduce((a, b) => a * b, 1);
    const line = lines.sort((a, b) => area(b) - area(a))[0];
    if (!line) throw new Error('no window titled Tovik');
    const id = line.trim().split(/\s+/)[0];
    const [, width, height, x, y] = line.match(/(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/);
    const hints = execFileSync('xprop', ['-id', id, 'WM_NORMAL_HINTS'], { encoding: 'utf8' });
    const min = hints.match(/minimum size: (\d+) by (\d+)/);
    return { id, x: Number(x), y: Number(y), width: Number(width), height: Number(height), minWidth: min && Number(min[1]), minHeight: min && Number(min[2]) };
  }

  // Real input on the X display, as a person gives it: the pointer at the centre of the element
  // the selector finds (the view fills the window, whose coordinates are the page's), and keys
  // (xdotool key names) to the focused window.
  async clickOn(selector, { button = 1 } = {}) {
    const point = await this.page.evaluate((selector) => {
      const element = document.querySelector(selector);
      if (!element) return null;
      const box = element.getBoundingClientRect();
      return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];
    }, selector);
    if (!point) throw new Error(`nothing matches ${selector}`);
    const { id } = this.xWindow();
    execFileSync('xdotool', ['windowfocus', '--sync', id, 'mousemove', '--window', id, String(point[0]), String(point[1]),
      'click', String(button)]);
  }

  pressKeys(...keys) {
    execFileSync('xdotool', ['windowfocus', '--sync', this.xWindow().id, 'key', '--clearmodifiers', ...keys]);
  }

  // The pop-up windows on the screen now (menus): shown, and placed by the program itself rather
  // than by a window manager.
  popupMenus() {
    const tree = execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' });
    return tree.split('\n').map((line) => /^\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/.exec(line)).filter(Boolean)
      .map(([, id, width, height, x, y]) => ({ id, width: Number(width), height: Number(height), x: Number(x), y: Number(y) }))
      .filter(({ id }) => {
        try {
          const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
          return /Map State: IsViewable/.test(info) && /Override Redirect State: yes/.test(info);
        } catch {
          return false;  // gone meanwhile
        }
      });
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

// The text on the X clipboard, or null while nobody holds it.
function clipboardText() {
  try {
    return execFileSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8', timeout: 5000 });
  } catch {
    return null;
  }
}

// Sends WM_DELETE_WINDOW to the window, as a window manager does for its close button.
function sendDeleteWindow(windowId) {
  const x11 = require('x11');
  return new Promise((resolve, reject) => {
    x11.createClient({ display: process.env.DISPLAY }, (error, display) => {
      if (error) return reject(error);
      const X = display.client;
      X.on('error', reject);
      X.InternAtom(false, 'WM_PROTOCOLS', (e1, protocols) => {
        X.InternAtom(false, 'WM_DELETE_WINDOW', (e2, deleteWindow) => {
          if (e1 || e2) return reject(e1 || e2);
          const event = Buffer.alloc(32);
          event[0] = 33;                          // ClientMessage
          event[1] = 32;                          // format
          event.writeUInt32LE(windowId, 4);
          event.writeUInt32LE(protocols, 8);
          event.writeUInt32LE(deleteWindow, 12);
          event.writeUInt32LE(0, 16);             // CurrentTime
          X.SendEvent(windowId, false, 0, event);
          X.GetInputFocus(() => { X.terminate(); resolve(); });
        });
      });
    });
  });
}

module.exports = { RunningProgram, APP_ORIGIN, clipboardText, runToEnd, waitFor, sleep };
