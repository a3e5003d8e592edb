// One message's round trips on loopback inside the desktop program (its own web engine, reference
// service), beside the plain socket.io-client page in a second copy of the program whose interface
// script is kept from loading (conversation/roundTrip.js says what is timed and how). Keys go in
// through DevTools as the window's own key events would.
// Usage (under a display and a keyring, the service's port free):
//   node --experimental-websocket desktop-latency.js <tovik>     (BENCH_MESSAGES, default 50)
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startService, SERVICE_ORIGIN } = require('../tests/e2e/harness');
const { waitFor } = require('../host/tests/window/devtools.js');
const { registerFriends, startProgram, isTovikPage, signInAndOpen } = require('./desktop-world.js');
const { SOCKET_IO, BATCH, installWatch, installSender, plainChat, watchDone, alternate, printTable } = require('./conversation/roundTrip');

const [tovik] = process.argv.slice(2);
const messages = Number(process.env.BENCH_MESSAGES || 50);
const COMPOSER = '[placeholder="Написать сообщение..."]';
const ENTER = { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 };

const loadSocketIo = (page) => page.send('Runtime.evaluate', { expression: fs.readFileSync(SOCKET_IO, 'utf8') });

// Loads the app's page again with the interface's script refused, leaving the program's document
// bare. (A navigation, not a reload: the program refuses reloads of its page.)
async function withoutInterface(page) {
  page.socket.addEventListener('message', (event) => {
    const message = JSON.parse(event.data);
    if (message.method === 'Fetch.requestPaused')
      page.send('Fetch.failRequest', { requestId: message.params.requestId, errorReason: 'BlockedByClient' });
  });
  await page.send('Fetch.enable', { patterns: [{ urlPattern: '*/assets/tovik.js', requestStage: 'Request' }] });
  await page.send('Page.navigate', { url: 'http://tovik.localhost/' });
  await waitFor('the bare document', () => page.evaluate(() => document.readyState === 'complete'
    && typeof TovikModule === 'undefined' && !!document.getElementById('root')), 60000);
}

async function sendOne(page, text) {
  await page.evaluate((selector) => document.querySelector(selector).focus(), COMPOSER);
  await page.send('Input.insertText', { text });
  await page.evaluate((t) => window.__arm(t, true), text);
  await page.send('Input.dispatchKeyEvent', { type: 'keyDown', ...ENTER, text: '\r', unmodifiedText: '\r' });
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...ENTER });
  const w = await page.evaluate(watchDone);
  return w.done - w.key;
}

async function receiveOne(page, text) {
  await page.evaluate((t) => { window.__arm(t, false); window.__otherSend(t); }, text);
  const w = await page.evaluate(watchDone);
  return w.done - w.sent;
}

(async () => {
  const service = await startService();
  const programs = [];
  try {
    const { people, channelId } = await registerFriends(50);
    const { anna, boris } = people;
    const sender = { origin: SERVICE_ORIGIN, token: boris.token, channelId };

    const program = await startProgram(tovik, [], isTovikPage);
    programs.push(program);
    await signInAndOpen(program.page, anna, boris);
    await program.page.evaluate(installWatch);
    await loadSocketIo(program.page);
    await program.page.evaluate(installSender, sender);

    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-plain-'));
    const plain = await startProgram(tovik, [], isTovikPage, { XDG_DATA_HOME: profile });
    programs.push(plain);
    await withoutInterface(plain.page);
    await plain.page.evaluate(installWatch);
    await loadSocketIo(plain.page);
    await plain.page.evaluate(plainChat, { origin: SERVICE_ORIGIN, token: anna.token, channelId, ownId: anna.id });
    await plain.page.evaluate(installSender, sender);

    const runs = await alternate({ program: program.page, plain: plain.page }, messages, {
      send: sendOne, receive: receiveOne, bringToFront: (page) => page.send('Page.bringToFront').catch(() => {}),
    });
    const version = await program.page.evaluate(() => navigator.userAgent.match(/Chrome\/[\d.]+/)?.[0] ?? 'Chromium');
    printTable(`conversation round trips on loopback inside the desktop program: ${messages} messages of each kind per page, alternating batches of ${BATCH}, Qt WebEngine (${version})`, runs);
  } finally {
    for (const p of programs) await p.stop();
    await service.stop();
  }
})().catch((error) => { console.error(error); process.exit(1); });
