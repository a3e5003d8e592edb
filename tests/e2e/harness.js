'use strict';
// What every end-to-end test needs: the reference service on the port the WebAssembly build has
// compiled in, the built interface served under its real origin http://tovik.localhost, and a
// Chromium with a fresh profile that maps that name to the local file server.

const { spawn } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const ROOT = path.resolve(__dirname, '..', '..');
// TOVIK_E2E_DIST runs the suites against another build of the interface (a sanitizer build, say).
const DIST = process.env.TOVIK_E2E_DIST ? path.resolve(process.env.TOVIK_E2E_DIST) : path.join(ROOT, 'build', 'wasm', 'dist');
const SCREENSHOTS = path.join(ROOT, 'build', 'e2e-screenshots');
// The service listens where the WebAssembly build expects it: the origin compiled into that build
// (the Makefile's SERVICE_PORT, 8787 unless set), so that several checkouts can test side by side.
function compiledServicePort() {
  try {
    const cache = fs.readFileSync(path.join(ROOT, 'build', 'wasm', 'CMakeCache.txt'), 'utf8');
    const match = /^TOVIK_SERVICE_ORIGIN:STRING=http:\/\/127\.0\.0\.1:(\d+)\/?$/m.exec(cache);
    if (match) return Number(match[1]);
  } catch (_) { /* no wasm build configured here: the default */ }
  return 8787;
}
const SERVICE_PORT = compiledServicePort();
const SERVICE_ORIGIN = `http://127.0.0.1:${SERVICE_PORT}`;
const APP_ORIGIN = 'http://tovik.localhost';

const CHROMIUM_FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

function portIsFree(port) {
  return new Promise((resolve) => {
    const probe = net.createServer();
    probe.once('error', () => resolve(false));
    probe.listen(port, '127.0.0.1', () => probe.close(() => resolve(true)));
  });
}

// Starts `node service/src/main.js --port <SERVICE_PORT> --memory --test-mode` (with `--data DIR`
// among the extra arguments: kept in that folder instead of memory, so it survives a restart) and
// waits for its "listening on" line. Fails at once, saying why, when the port is taken.
async function startService(extraArgs = []) {
  if (!(await portIsFree(SERVICE_PORT))) {
    throw new Error(`port ${SERVICE_PORT} is already in use; the end-to-end tests need it for the reference `
      + `service because the WebAssembly build talks to ${SERVICE_ORIGIN}. Stop whatever listens there.`);
  }
  const child = spawn(process.execPath,
    [path.join(ROOT, 'service', 'src', 'main.js'), '--port', String(SERVICE_PORT),
      ...(extraArgs.includes('--data') ? [] : ['--memory']), '--test-mode', ...extraArgs],
    // Passwords hashed at a low cost keep the suites fast; the default is for real use.
    { cwd: ROOT, stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, TOVIK_SCRYPT_COST: '12' } });
  let output = '';
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL'); // a service left behind would hold the port for every later suite
      reject(new Error(`the service did not start within 60 s:\n${output}`));
    }, 60000);
    const onData = (chunk) => {
      output += chunk;
      if (/listening on http:\/\/127\.0\.0\.1:\d+/.test(output)) {
        clearTimeout(timer);
        resolve();
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`the service exited with ${code} before listening:\n${output}`));
    });
  });
  child.removeAllListeners('exit');
  return {
    origin: SERVICE_ORIGIN,
    log: () => output,
    async stop() { await this.end('SIGTERM'); },
    // Ends it as a crash would: no chance to close anything.
    async kill() { await this.end('SIGKILL'); },
    // Hangs it as a stuck process would: its connections stay open, nothing is answered, until resumed.
    pause() { child.kill('SIGSTOP'); },
    resume() { child.kill('SIGCONT'); },
    async end(signal) {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill(signal);
      await exited;
    },
  };
}

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
};

// Serves build/wasm/dist read-only on a free loopback port; "/" is index.html.
async function startStaticServer(root = DIST) {
  if (!fs.existsSync(path.join(root, 'index.html'))) {
    throw new Error(`${root}/index.html is missing: build the interface first (make wasm)`);
  }
  const server = http.createServer((req, res) => {
    let pathname;
    try {
      pathname = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (pathname === '/') pathname = '/index.html';
    const file = path.normalize(path.join(root, pathname));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {
      'content-type': CONTENT_TYPES[path.extname(file)] || 'application/octet-stream',
      'cache-control': 'no-store',
    });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    port: server.address().port,
    stop: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

// A Chromium with a fresh profile folder in which http://tovik.localhost is the static server.
// Page errors and console errors are collected so a test can show them when it fails.
// `timezoneId` (an IANA zone) sets the page's local time zone; the machine's own otherwise.
// `engineFlags`: switches for this Chromium beyond the tests' own (a bench gives the ones the desktop
// program gives its engine). `profileDir`: a profile folder of the test's own, kept when the browser
// closes (the program closed and started again keeps its storage); a fresh one removed on close
// otherwise. `zoom`: the page drawn as the desktop window's zoom draws it (200: half the CSS pixels
// of the 1100 × 760 window, each twice as large).
async function openBrowser(staticPort, { colorScheme = 'light', timezoneId, engineFlags = [], profileDir, zoom = 100 } = {}) {
  const profile = profileDir || fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-e2e-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [...CHROMIUM_FLAGS, ...engineFlags, `--host-resolver-rules=MAP tovik.localhost 127.0.0.1:${staticPort}`],
    viewport: { width: Math.round(1100 * 100 / zoom), height: Math.round(760 * 100 / zoom) },
    deviceScaleFactor: zoom / 100,
    colorScheme,
    ...(timezoneId ? { timezoneId } : {}),
  });
  const page = context.pages()[0] || await context.newPage();
  const problems = [];
  page.on('pageerror', (err) => problems.push(`page error: ${err.stack || err.message}`));
  page.on('console', (msg) => { if (msg.type() === 'error') problems.push(`console: ${msg.text()}`); });
  return {
    context,
    page,
    problems,
    async close() {
      await context.close();
      if (!profileDir) fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Records every request the page makes to the service API, for counting.
function recordApiRequests(page) {
  const seen = [];
  page.on('request', (req) => {
    const url = new URL(req.url());
    if (url.origin === SERVICE_ORIGIN && url.pathname.startsWith('/api/') && req.method() !== 'OPTIONS') {
      seen.push({ method: req.method(), path: url.pathname.slice('/api'.length) });
    }
  });
  return seen;
}

async function screenshot(page, name) {
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  const file = path.join(SCREENSHOTS, `${name}.png`);
  // Transitions finished, so a picture never catches a colour half-way.
  await page.screenshot({ path: file, animations: 'disabled' });
  return file;
}

// Calls the service's API directly, as a second client would.
async function serviceApi(method, apiPath, body) {
  const res = await fetch(`${SERVICE_ORIGIN}/api${apiPath}`, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  return { status: res.status, body: text ? JSON.parse(text) : null };
}

// Test-mode control endpoints of the service (/test/...).
async function serviceControl(controlPath, body = {}) {
  const res = await fetch(`${SERVICE_ORIGIN}/test${controlPath}`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`/test${controlPath} answered ${res.status}: ${await res.text()}`);
  return res.json();
}

let counter = 0;
// A user nobody has registered yet in this service run.
function freshUser(prefix = 'user') {
  counter += 1;
  const tag = `${prefix}${process.pid % 10000}${counter}`;
  // The service refuses a password that contains the username.
  return { email: `${tag}@example.com`, username: tag, password: `Long-Secret-42-${crypto.randomBytes(4).toString('hex')}` };
}

// A request to the service API as `token`'s user (or anonymous); the parsed answer, or an error
// naming the refusal.
async function apiAs(token, method, apiPath, body) {
  const res = await fetch(`${SERVICE_ORIGIN}/api${apiPath}`, {
    method,
    headers: { 'content-type': 'application/json', ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  if (!res.ok) throw new Error(`${method} ${apiPath} answered ${res.status}: ${text}`);
  return text ? JSON.parse(text) : null;
}

// A fresh user registered through the API, with its id, display name and access token.
async function registeredUser(prefix) {
  const user = freshUser(prefix);
  const auth = await apiAs(null, 'POST', '/auth/register', { email: user.email, username: user.username, password: user.password });
  return { ...user, id: auth.user.id, displayName: auth.user.displayName, token: auth.accessToken };
}

// Signs out as a person does: the rail's profile button opens the settings dialog, whose profile
// section holds "Выйти из аккаунта"; resolves once the main layout has given way, and the dialog
// with it: the end of the signed-in period closes it.
async function signOut(page) {
  const dialog = page.getByRole('dialog', { name: 'Настройки' });
  if (!(await dialog.isVisible())) await page.getByTitle('Профиль', { exact: true }).click();
  await dialog.getByRole('button', { name: 'Мой профиль', exact: true }).click();
  const control = dialog.getByRole('button', { name: 'Выйти из аккаунта', exact: true });
  await control.click();
  await control.waitFor({ state: 'detached' });
}

// One test's world: service, file server and browser, torn down in reverse order.
async function startWorld(options = {}) {
  const service = await startService(options.serviceArgs);
  let files;
  try {
    files = await startStaticServer();
  } catch (err) {
    await service.stop();
    throw err;
  }
  return {
    service,
    files,
    APP_ORIGIN,
    openBrowser: (browserOptions) => openBrowser(files.port, browserOptions),
    async stop() {
      await files.stop();
      await service.stop();
    },
  };
}

module.exports = {
  APP_ORIGIN, SERVICE_ORIGIN, SERVICE_PORT, CHROMIUM_FLAGS, ROOT, DIST, SCREENSHOTS,
  portIsFree, startService, startStaticServer, openBrowser, recordApiRequests, screenshot, serviceApi, serviceControl,
  freshUser, apiAs, registeredUser, startWorld, signOut,
};
