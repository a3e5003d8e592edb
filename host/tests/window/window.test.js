// The real program under Xvfb: window, embedded page, bridge, keyring and persistent profile.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const net = require('node:net');
const { execFileSync } = require('node:child_process');
const { RunningProgram, APP_ORIGIN, clipboardText, waitFor, sleep } = require('./program.js');
const { findCopies } = require('./memory.js');

const dist = process.env.TOVIK_UI_DIST;

function keyringBlob() {
  try {
    return execFileSync('secret-tool', ['lookup', 'xdg:schema', 'com.tovik.app.Credential',
      'target', 'refresh-token.com.tovik.app', 'type', '1']);
  } catch {
    return null;  // secret-tool exits non-zero when nothing is stored
  }
}

// The addresses the system handler was given so far.
function openedAddresses() {
  const log = process.env.TOVIK_OPENED_LOG;
  return fs.existsSync(log) ? fs.readFileSync(log, 'utf8').trim().split('\n') : [];
}

// Makes the recorder the desktop's default handler for web, mail and phone addresses, in the
// temporary home the keyring wrapper set up, so opened addresses land in a log.
function installRecordingHandler() {
  const applications = path.join(process.env.XDG_DATA_HOME, 'applications');
  fs.mkdirSync(applications, { recursive: true });
  const schemes = ['http', 'https', 'mailto', 'tel'].map((s) => `x-scheme-handler/${s}`);
  fs.writeFileSync(path.join(applications, 'tovik-test-browser.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=Recorder', `Exec=${process.env.TOVIK_RECORD_BROWSER} %u`,
    `MimeType=${schemes.join(';')};`, ''].join('\n'));
  const config = path.join(process.env.HOME, '.config');
  fs.mkdirSync(config, { recursive: true });
  fs.writeFileSync(path.join(config, 'mimeapps.list'),
    ['[Default Applications]', ...schemes.map((s) => `${s}=tovik-test-browser.desktop`), ''].join('\n'));
}

let program;
test.before(async () => {
  installRecordingHandler();
  program = await RunningProgram.start();
});
test.after(async () => { if (program) await program.stop(); });

test('the window opens at 1180 x 760 and declares 940 x 600 as its minimum', async () => {
  const window = await waitFor('the mapped window', () => program.xWindow());
  assert.equal(window.width, 1180);
  assert.equal(window.height, 760);
  assert.equal(window.minWidth, 940);
  assert.equal(window.minHeight, 600);
  const viewport = await program.page.evaluate(() => [innerWidth, innerHeight]);
  assert.deepEqual(viewport, [1180, 760]);
  assert.equal(await program.page.title(), 'Tovik');

  // The page may read the size but not change it.
  const size = await program.invoke('window_inner_size', {});
  assert.deepEqual(JSON.parse(size.value), { width: 1180, height: 760 });
  const resize = await program.invoke('window_set_size', { width: 500, height: 300 });
  assert.equal(resize.ok, false);
  assert.match(resize.value, /not allowed/);
  assert.equal(program.xWindow().width, 1180);
});

test('a right click shows the program\'s own edit menu in a text field and no menu elsewhere', async () => {
  const field = 'input[placeholder="Email или имя пользователя"]';
  await waitFor('the sign-in form', () => program.page.evaluate((f) => Boolean(document.querySelector(f)), field));
  assert.deepEqual(program.popupMenus(), []);
  await program.page.evaluate(() => {
    window.contextMenus = [];
    addEventListener('contextmenu', (event) => window.contextMenus.push(event.target.localName));
  });

  // The logo, where the engine's own menu would offer to save the picture.
  await program.clickOn('.signin-brand-mark', { button: 3 });
  await waitFor('the page to see the right click', () => program.page.evaluate(() => window.contextMenus.length === 1));
  // A selection in the field, then a right click on it: had the first click opened a menu, this
  // one would only close it.
  const text = 'a-text-long-enough-to-fill-half-of-the-field';
  await program.page.evaluate(({ field, text }) => {
    const input = document.querySelector(field);
    input.focus();
    input.value = text;
    input.select();
  }, { field, text });
  await program.clickOn(field, { button: 3 });
  const menus = await waitFor('the menu', () => {
    const shown = program.popupMenus();
    return shown.length > 0 && shown;
  });
  assert.equal(menus.length, 1);
  const main = program.xWindow();
  const box = await program.page.evaluate((f) => document.querySelector(f).getBoundingClientRect().toJSON(), field);
  assert.ok(menus[0].x - main.x >= box.left && menus[0].x - main.x <= box.right &&
    menus[0].y - main.y >= box.top && menus[0].y - main.y <= box.bottom, `menu at ${JSON.stringify(menus[0])}, field at ${JSON.stringify(box)}`);

  // Its first entry cuts the selection (the engine's own menu starts with undo, which has nothing to undo here).
  program.pressKeys('Down', 'Return');
  await waitFor('the text cut', () => program.page.evaluate((f) => document.querySelector(f).value === '', field));
  assert.equal(clipboardText(), text);
  await waitFor('the menu to close', () => program.popupMenus().length === 0);
  assert.deepEqual(await program.page.evaluate(() => window.contextMenus), ['img', 'input']);
});

test('the page is the embedded interface, served at the app origin', async (t) => {
  const page = program.page;
  assert.equal(new URL(await page.url()).origin, APP_ORIGIN);
  const served = await page.evaluate(async () => {
    // `head`: only the first bytes come back; a megabytes-long answer would not fit through DevTools.
    const answer = async (p, head) => {
      const r = await fetch(p);
      return { status: r.status, type: r.headers.get('content-type'), allow: r.headers.get('access-control-allow-origin'),
        csp: r.headers.get('content-security-policy'), bytes: Array.from(new Uint8Array(await r.arrayBuffer()).subarray(0, head)) };
    };
    return { index: await answer('/index.html'), root: await answer('/'), wasm: await answer('/assets/tovik.wasm', 4),
      unknown: await answer('/no/such/file.js?x=1#y') };
  });
  const index = Buffer.from(served.index.bytes);
  assert.match(index.toString(), /^<!doctype html>/i);
  assert.deepEqual(Buffer.from(served.root.bytes), index);
  assert.deepEqual(Buffer.from(served.unknown.bytes), index);
  // The table holds the interface as it was when the program was built.
  const indexFile = path.join(dist, 'index.html');
  if (fs.statSync(indexFile).mtimeMs <= fs.statSync(process.env.TOVIK_PROGRAM).mtimeMs) {
    assert.deepEqual(index, fs.readFileSync(indexFile));
  } else {
    t.diagnostic('the interface was rebuilt after the program; not comparing the document with it');
  }
  assert.equal(served.unknown.type, 'text/html');
  assert.equal(served.index.type, 'text/html');
  assert.equal(served.index.allow, APP_ORIGIN);
  assert.equal(served.index.csp, null);
  assert.equal(served.wasm.type, 'application/wasm');
  assert.deepEqual(Buffer.from(served.wasm.bytes.slice(0, 4)), Buffer.from('\0asm', 'latin1'));

  // The interface's first screen is "Входим..." while it checks for a stored session; it may be
  // gone by the time the test looks, so watch the document from its creation across a new load.
  const wasm = fs.readFileSync(path.join(dist, 'assets', 'tovik.wasm'));
  if (wasm.includes(Buffer.from('Входим...'))) {
    await page.send('Page.enable');
    await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `
      new MutationObserver(() => {
        if (document.body && document.body.innerText.includes('Входим...')) window.__sawChecking = true;
      }).observe(document, { subtree: true, childList: true, characterData: true });` });
    await page.send('Page.navigate', { url: `${APP_ORIGIN}/` });
    await waitFor('the checking screen', () => page.evaluate(() => window.__sawChecking === true), 20000);
  } else {
    t.diagnostic('the interface build does not draw the start-up screen yet');
  }
});

test('refresh-token commands round-trip through the bridge into the keyring', async () => {
  assert.deepEqual(await program.invoke('clear_refresh_token', {}), { ok: true, value: 'null' });
  assert.deepEqual(await program.invoke('load_refresh_token', {}), { ok: true, value: 'null' });
  assert.deepEqual(await program.invoke('save_refresh_token', { token: 'tok-Ω-😀' }), { ok: true, value: 'null' });
  assert.deepEqual(keyringBlob(), Buffer.from('tok-Ω-😀', 'utf16le'));
  assert.deepEqual(await program.invoke('load_refresh_token', {}), { ok: true, value: '"tok-Ω-😀"' });

  const missing = await program.invoke('save_refresh_token', {});
  assert.equal(missing.ok, false);
  assert.match(missing.value, /save_refresh_token.*missing required key token/);
  const tooLong = await program.invoke('save_refresh_token', { token: 'x'.repeat(1281) });
  assert.equal(tooLong.ok, false);
  assert.deepEqual(keyringBlob(), Buffer.from('tok-Ω-😀', 'utf16le'));
  // A lone surrogate sent raw is refused, not stored as "A?B"; so is one sent escaped.
  for (const text of ['{"token":"A\uD800B"}', '{"token":"A\\uD800B"}']) {
    const lone = await program.page.evaluate((t) => window.tovikHost.invoke('save_refresh_token', t, window.tovikHost.callKey)
      .then((value) => ({ ok: true, value }), (value) => ({ ok: false, value })), text);
    assert.equal(lone.ok, false, text);
  }
  assert.deepEqual(keyringBlob(), Buffer.from('tok-Ω-😀', 'utf16le'));

  assert.deepEqual(await program.invoke('clear_refresh_token', {}), { ok: true, value: 'null' });
  assert.equal(keyringBlob(), null);
  assert.deepEqual(await program.invoke('clear_refresh_token', {}), { ok: true, value: 'null' });
});

// The host's own copies are wiped (BridgeObjectTest and the commands' tests); this counts what a
// whole save, load and clear leaves in the host's memory. Not asserted: what is left is the web
// channel's (its messages, the temporaries of its JSON reader and writer) and the engine's IPC
// buffers, freed unwiped, and how many survive depends on whether their memory was reused.
test('copies of the refresh token left in the host after save, load and clear are counted', async (t) => {
  // The token is made in the page and crosses DevTools only reversed, so every copy in the host
  // came through the bridge. It is ASCII, as the service's tokens are.
  const token = [...await program.page.evaluate(() => {
    const bytes = crypto.getRandomValues(new Uint8Array(24));
    window.testToken = `rt-${Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('')}`;
    return [...window.testToken].reverse().join('');
  })].reverse().join('');
  const key = await program.page.evaluate(() => window.tovikHost.callKey);
  const argumentsText = Buffer.from(JSON.stringify({ token }), 'utf16le');
  const scan = () => findCopies(program.child.pid, [Buffer.from(token, 'utf8'), Buffer.from(token, 'utf16le'), argumentsText,
    Buffer.from(key, 'utf8'), Buffer.from('com.tovik.app', 'utf16le')]);

  const before = scan();
  assert.deepEqual(before.slice(0, 2).map((c) => c.length), [0, 0]);
  try {
    assert.equal(await program.page.evaluate(async () => {
      const call = (command, args) => window.tovikHost.invoke(command, JSON.stringify(args), window.tovikHost.callKey);
      await call('save_refresh_token', { token: window.testToken });
      return await call('load_refresh_token', {}) === JSON.stringify(window.testToken);
    }), true);
  } finally {
    await program.page.evaluate(() => {
      delete window.testToken;
      return window.tovikHost.invoke('clear_refresh_token', '{}', window.tovikHost.callKey);
    });
  }
  const [utf8, utf16, decoded, keyUtf8, nameUtf16] = scan();
  // The scan sees both encodings: the call key is held as UTF-8, the profile's name as UTF-16.
  assert.ok(keyUtf8.length > 0 && nameUtf16.length > 0, `the call key: ${keyUtf8.length} UTF-8; the profile name: ${nameUtf16.length} UTF-16`);
  // The web channel's decoded message keeps the arguments text as one entry after its length in bytes.
  const inDecodedMessage = decoded.filter((b) => b.length === 8 && b.readBigUInt64LE() === BigInt(argumentsText.length)).length;
  t.diagnostic(`refresh token copies in the host: 0 before; after: ${utf8.length} UTF-8, ${utf16.length} UTF-16 ` +
    `(${inDecodedMessage} in the web channel's decoded message)`);
});

test('exit_app, window-changing calls and calls with a wrong key are refused and the program runs on', async () => {
  const exit = await program.invoke('exit_app', { code: 0 });
  assert.equal(exit.ok, false);
  assert.match(exit.value, /exit_app not allowed/);
  const close = await program.invoke('window_close', {});
  assert.equal(close.ok, false);
  assert.match(close.value, /not allowed/);

  const wrongKey = await program.invoke('save_refresh_token', { token: 'intruder' },
    { key: '00000000000000000000000000000000', waitMs: 1500 });
  assert.equal(wrongKey, 'pending');
  assert.equal(keyringBlob(), null);

  const file = await program.invoke('open_external', { url: 'file:///etc/passwd' });
  assert.equal(file.ok, false);
  const attach = await program.invoke('open_external', { url: 'mailto:a@b.c?subject=x#&attach=/etc/passwd' });
  assert.equal(attach.ok, false);
  assert.equal((await program.invoke('no_such_command', {})).value, 'command no_such_command not found');

  await sleep(500);
  assert.ok(program.running, 'the program is still running');
  assert.deepEqual(await program.invoke('load_refresh_token', {}), { ok: true, value: 'null' });
});

test('links to web, mail and phone addresses that would open a window go to the system handler', async () => {
  const decisions = await program.page.evaluate(() => {
    // Runs after the host's listener: records its decision, then keeps the page where it is.
    let prevented;
    const after = (event) => { prevented = event.defaultPrevented; event.preventDefault(); };
    window.addEventListener('click', after);
    const click = (href, target, keys = {}) => {
      const link = document.createElement('a');
      link.href = href;
      if (target) link.target = target;
      const inner = link.appendChild(document.createElement('span'));
      document.body.appendChild(link);
      inner.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...keys }));
      link.remove();
      return prevented;
    };
    const result = {
      blankHttps: click('https://example.com/a?b=1', '_blank'),
      ctrlMail: click('mailto:someone@example.com', null, { ctrlKey: true }),
      blankFile: click('file:///etc/passwd', '_blank'),
      sameWindowHttps: click('https://example.com/same', null),
      altHttps: click('https://example.com/alt', '_blank', { altKey: true }),
    };
    window.removeEventListener('click', after);
    return result;
  });
  assert.deepEqual(decisions, { blankHttps: true, ctrlMail: true, blankFile: false, sameWindowHttps: false, altHttps: false });
  const opened = await waitFor('the system handler', () => {
    const lines = openedAddresses();
    return lines.length >= 2 && lines;
  });
  assert.deepEqual(opened.sort(), ['https://example.com/a?b=1', 'mailto:someone@example.com']);
});

test('the window stays on the app origin: web addresses go to the system handler, other documents are refused', async () => {
  const requests = [];
  const site = http.createServer((request, response) => {
    requests.push(request.url);
    response.end('<p>elsewhere</p>');
  });
  await new Promise((resolve) => site.listen(0, '127.0.0.1', resolve));
  const address = `http://127.0.0.1:${site.address().port}/x.html`;
  try {
    const before = await program.page.url();
    await program.page.evaluate(() => {
      location.href = URL.createObjectURL(new Blob(['<p>blob</p>'], { type: 'text/html' }));
    });
    await program.page.evaluate((a) => { location.href = a; }, address);
    await waitFor('the system handler', () => openedAddresses().includes(address));
    // Navigations are taken in order: by now the blob document was refused too.
    assert.equal(await program.page.url(), before);
    assert.equal(await program.page.evaluate(() => typeof window.tovikHost.invoke), 'function');
    assert.deepEqual(requests, []);
  } finally {
    site.close();
  }
});

test('the page cannot take the window off the app, and a document that gets it anyway has no transport', async () => {
  const site = http.createServer((request, response) => response.end('<p>elsewhere</p>'));
  await new Promise((resolve) => site.listen(0, '127.0.0.1', resolve));
  const address = `http://127.0.0.1:${site.address().port}/after-blank.html`;
  try {
    await program.page.evaluate(() => { window.stayed = true; });
    for (const attempt of ['about:blank', 'about:blank#x', 'data:text/html,<p>data</p>'])
      await program.page.evaluate((a) => { location.href = a; }, attempt);
    await program.page.evaluate(() => {
      const frame = document.body.appendChild(document.createElement('iframe'));
      frame.contentWindow.top.location.href = 'about:blank';
      frame.remove();
    });
    // Navigations are taken in order: once the web address reached the system handler, the
    // attempts before it were settled.
    await program.page.evaluate((a) => { location.href = a; }, address);
    await waitFor('the system handler', () => openedAddresses().includes(address));
    assert.deepEqual(await program.page.evaluate(() => [location.href, window.stayed, typeof window.tovikHost.invoke]),
      [`${APP_ORIGIN}/`, true, 'function']);
  } finally {
    site.close();
  }

  // A navigation the page cannot refuse (here the DevTools client's own): the document it brings
  // reports whether it can reach the transport, and the app takes the window back.
  const seen = [];
  await program.page.send('Page.enable');
  await program.page.send('Runtime.enable');
  program.page.on('Runtime.bindingCalled', ({ name, payload }) => { if (name === 'reportTransport') seen.push(JSON.parse(payload)); });
  await program.page.send('Runtime.addBinding', { name: 'reportTransport' });
  const { identifier } = await program.page.send('Page.addScriptToEvaluateOnNewDocument', { source:
    `addEventListener('load', () => reportTransport(JSON.stringify([location.href, typeof qt === 'object' && qt !== null && typeof qt.webChannelTransport])));` });
  try {
    await program.page.send('Page.navigate', { url: 'about:blank' });
    await waitFor('the app back in the window', () => seen.some(([url]) => url.startsWith(APP_ORIGIN)) && program.page.evaluate(
      (origin) => location.origin === origin && document.readyState === 'complete' && typeof window.tovikHost === 'object', APP_ORIGIN));
    const blank = seen.filter(([url]) => !url.startsWith(APP_ORIGIN));
    assert.ok(blank.length > 0, `reports: ${JSON.stringify(seen)}`);
    for (const [url, transport] of blank) assert.equal(transport, false, url);
  } finally {
    await program.page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
    await program.page.send('Runtime.removeBinding', { name: 'reportTransport' });
  }
});

test('the engine\'s reload and history commands leave the document in place', async () => {
  const page = program.page;
  // A document the engine commits unasked, which the app then replaces, leaves nothing to go back to.
  await page.send('Page.navigate', { url: 'about:blank' });
  await waitFor('the app back in the window', () => page.evaluate(
    (origin) => location.origin === origin && document.readyState === 'complete' && typeof window.tovikHost === 'object', APP_ORIGIN));
  const { entries } = await page.send('Page.getNavigationHistory');
  assert.deepEqual(entries.map((entry) => entry.url), [`${APP_ORIGIN}/`]);

  await page.evaluate(() => { window.kept = true; });
  const documents = [];
  page.on('Network.requestWillBeSent', ({ type, request }) => { if (type === 'Document') documents.push(request.url); });
  await page.send('Network.enable');
  const attempts = {
    'a reload': () => page.send('Page.reload'),
    'a reload past the cache': () => page.send('Page.reload', { ignoreCache: true }),
    'a step back': () => page.evaluate(() => history.back()),
    'a step forward': () => page.evaluate(() => history.forward()),
  };
  try {
    for (const [name, attempt] of Object.entries(attempts)) {
      await attempt();
      // A document the engine went on to load would be asked for before this answer.
      assert.equal(await page.evaluate(() => fetch('/logo.png', { cache: 'no-store' }).then((r) => r.status)), 200, name);
      assert.deepEqual(documents, [], name);
      assert.equal(await page.evaluate(() => window.kept), true, name);
    }
  } finally {
    await page.send('Network.disable');
  }
});

test('the asset server keeps serving the page through a burst of malformed and partial requests', async () => {
  const port = program.assetPort();
  const head = 'GET / HTTP/1.1\r\nHost: tovik.localhost\r\n';
  const attacks = [
    head + 'X-Pad: ' + 'a'.repeat(60000) + '\r\n\r\n',                   // over the head limit, in one write
    head + 'X-Never: ',                                                    // a head that never ends
    'POST / HTTP/1.1\r\nHost: tovik.localhost\r\nContent-Length: 3\r\n\r\nabc', // not GET or HEAD
    'GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n',                        // another Host name
    'GET /a b c HTTP/1.9garbage\r\nHost: tovik.localhost\r\n\r\n',          // a malformed request line
    'GET /assets/tovik.wasm HTTP/1.1\r\nHost: tovik.localhost\r\n\r\n'.repeat(200), // pipelined, never read
  ];
  const sockets = [];
  for (let i = 0; i < 240; i++) {
    const socket = net.connect(port, '127.0.0.1');
    socket.on('error', () => {});
    socket.pause();  // reads nothing
    socket.write(attacks[i % attacks.length]);
    sockets.push(socket);
  }
  try {
    await program.page.evaluate(() => { window.beforeTheBurst = true; });
    await program.page.send('Page.navigate', { url: `${APP_ORIGIN}/` });
    await waitFor('the new document', () => program.page.evaluate(
      () => document.readyState === 'complete' && typeof window.tovikHost === 'object' && !window.beforeTheBurst));
    const wasm = await program.page.evaluate(async () => {
      const r = await fetch('/assets/tovik.wasm', { cache: 'no-store' });
      const bytes = new Uint8Array(await r.arrayBuffer());
      return { status: r.status, size: bytes.length, magic: Array.from(bytes.slice(0, 4)) };
    });
    assert.equal(wasm.status, 200);
    assert.deepEqual(wasm.magic, [0, 0x61, 0x73, 0x6d]);
    assert.ok(wasm.size > 100000);
    assert.ok(program.running);
  } finally {
    for (const socket of sockets) socket.destroy();
  }
});

test('the call key reaches only pages of the app origin', async () => {
  const key = await program.page.evaluate(() => window.tovikHost.callKey);
  assert.match(key, /^[0-9a-f]{32}$/);
  const elsewhere = await program.page.evaluate(() => new Promise((resolve) => {
    const frame = document.createElement('iframe');
    frame.srcdoc = '<p>x</p>';
    frame.onload = () => resolve([typeof frame.contentWindow.tovikHost, typeof frame.contentWindow.qt]);
    document.body.appendChild(frame);
  }));
  assert.deepEqual(elsewhere, ['undefined', 'undefined']);
});

test('a stored dark theme is painted before the interface\'s module has run', async () => {
  const page = program.page;
  await page.evaluate(() => localStorage.setItem('tovik-ui', JSON.stringify({ state: { theme: 'dark' }, version: 0 })));
  // The module is held back: what the document shows meanwhile is drawn without it.
  const held = [];
  page.on('Fetch.requestPaused', (params) => held.push(params.requestId));
  await page.send('Fetch.enable', { patterns: [{ urlPattern: '*/assets/tovik.wasm', requestStage: 'Request' }] });
  await page.send('Page.navigate', { url: `${APP_ORIGIN}/` });
  await waitFor('the module held', () => held.length > 0);
  const painted = await page.evaluate(() => ({
    dark: document.documentElement.classList.contains('dark'),
    background: getComputedStyle(document.body).backgroundColor,
    drawn: document.getElementById('root').childElementCount,
  }));
  assert.deepEqual(painted, { dark: true, background: 'rgb(15, 16, 20)', drawn: 0 });

  for (const requestId of held) await page.send('Fetch.continueRequest', { requestId });
  await page.send('Fetch.disable');
  await page.waitForText('Регистрация');
  await page.evaluate(() => localStorage.removeItem('tovik-ui'));
});

test('a window whose last document was dark opens dark, before its document paints', async () => {
  await program.page.evaluate(() => localStorage.setItem('tovik-ui', JSON.stringify({ state: { theme: 'dark' }, version: 0 })));
  await program.page.send('Page.navigate', { url: `${APP_ORIGIN}/` });
  await program.page.waitForText('Регистрация');
  await program.stop();

  // A point near the window's corner (plain background on the sign-in screen), sampled from the
  // moment the window is mapped until the program answers.
  const samples = [];
  let starting = true;
  const sampling = (async () => {
    while (starting && samples.length < 40) {
      let window;
      try { window = program.xWindow(); } catch { await sleep(5); continue; }
      const crop = `1x1+${window.x + 12}+${window.y + 12}`;
      samples.push(execFileSync('import', ['-window', 'root', '-crop', crop, '-depth', '8', 'txt:-'], { encoding: 'utf8' })
        .match(/#([0-9A-F]{6})/i)[1].toLowerCase());
    }
  })();
  program = await RunningProgram.start();
  await program.page.waitForText('Регистрация');
  starting = false;
  await sampling;
  assert.ok(samples.length > 0, 'the window was seen');
  assert.deepEqual([...new Set(samples)], ['0f1014'], 'every frame drawn in the dark background');
  await program.page.evaluate(() => localStorage.removeItem('tovik-ui'));
});

test('local storage survives a restart', async () => {
  const value = `kept-${Date.now()}`;
  await program.page.evaluate((v) => localStorage.setItem('tovik-test', v), value);
  await program.stop();
  assert.equal(program.exit.signal, null, `ended by ${program.exit.signal}: ${program.stderr}`);
  program = await RunningProgram.start();
  assert.equal(await program.page.evaluate(() => localStorage.getItem('tovik-test')), value);
});
