'use strict';
// Round trips of one message on loopback, in the real program (WebAssembly in Chromium, reference
// service) beside a plain page that does the same with socket.io-client and a few DOM calls:
// - send: Enter pressed in the composer → the service's acknowledgement applied → the bubble
//   redrawn as confirmed;
// - receive: the other user's send (a socket.io-client socket of Борис in the same page, so that
//   one clock times both ends) → the bubble listed.
// Times end when the page's DOM holds the result (a MutationObserver, run right after the change).
//   node bench/conversation/latency.js       (BENCH_MESSAGES per kind and page, default 50)

const path = require('node:path');
const { ROOT, SERVICE_ORIGIN, APP_ORIGIN } = require('../../tests/e2e/harness');
const { startConversationWorld, TIMEOUT } = require('./world');

const messages = Number(process.env.BENCH_MESSAGES || 50);
const WARMUP = 5;
const BATCH = 10;
const SOCKET_IO = path.join(ROOT, 'node_modules/socket.io-client/dist/socket.io.min.js');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];

// Installed in both pages: watches the list for the awaited bubble.
function installWatch() {
  const watch = { key: 0, sent: 0, done: 0, text: null, confirmed: false };
  window.__latency = watch;
  addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && watch.text && !watch.key) watch.key = performance.now();
  }, true);
  const lastRowMatches = () => {
    const rows = document.getElementsByClassName('message-row');
    const row = rows[rows.length - 1];
    if (!row) return false;
    const text = row.getElementsByClassName('message-text')[0];
    if (!text || text.textContent !== watch.text) return false;
    return !watch.confirmed || !row.querySelector('.message-body.is-sending');
  };
  new MutationObserver(() => {
    if (watch.text && !watch.done && lastRowMatches()) watch.done = performance.now();
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
  window.__arm = (text, confirmed) => Object.assign(watch, { key: 0, sent: 0, done: 0, text, confirmed });
}

// Борис's socket in the page: sends `text` to the channel and notes when.
function installSender({ origin, token, channelId }) {
  const socket = io(origin, { auth: { token }, transports: ['websocket'] });
  window.__otherSend = (text) => {
    window.__latency.sent = performance.now();
    socket.emit('message:send', { channelId, content: text, clientTempId: crypto.randomUUID() }, () => {});
  };
  return new Promise((resolve) => socket.on('connect', resolve));
}

// The plain page: Анна's socket.io-client socket, a field and a list drawn with DOM calls.
function plainChat({ origin, token, channelId, ownId }) {
  document.body.innerHTML = '<div class="message-list"></div><input placeholder="Написать сообщение...">';
  const list = document.querySelector('.message-list');
  const field = document.querySelector('input');
  const bubble = (text, sending) => {
    const row = document.createElement('div');
    row.className = 'message-row';
    const body = document.createElement('div');
    body.className = sending ? 'message-body is-text is-sending' : 'message-body is-text';
    const span = document.createElement('span');
    span.className = 'message-text';
    span.textContent = text;
    body.appendChild(span);
    row.appendChild(body);
    return row;
  };
  const socket = io(origin, { auth: { token }, transports: ['websocket'] });
  socket.on('message:new', (m) => { if (m.authorId !== ownId) list.appendChild(bubble(m.content, false)); });
  field.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || !field.value) return;
    const text = field.value;
    field.value = '';
    const row = bubble(text, true);
    list.appendChild(row);
    socket.emit('message:send', { channelId, content: text, clientTempId: crypto.randomUUID() }, (ack) => {
      if (ack && ack.message) row.replaceChildren(bubble(text, false).firstChild);
    });
  });
  field.focus();
  return new Promise((resolve) => socket.on('connect', () => { socket.emit('channel:join', { channelId }); resolve(); }));
}

async function waitDone(page) {
  await page.waitForFunction(() => window.__latency.done > 0, null, { timeout: TIMEOUT, polling: 'raf' });
  return page.evaluate(() => window.__latency);
}

async function sendOne(page, text) {
  const field = page.getByPlaceholder('Написать сообщение...', { exact: true });
  await field.fill(text);
  await page.evaluate((t) => window.__arm(t, true), text);
  await field.press('Enter');
  const w = await waitDone(page);
  return w.done - w.key;
}

async function receiveOne(page, text) {
  await page.evaluate((t) => { window.__arm(t, false); window.__otherSend(t); }, text);
  const w = await waitDone(page);
  return w.done - w.sent;
}

(async () => {
  const world = await startConversationWorld();
  try {
    const { anna, boris } = world;
    const sender = { origin: SERVICE_ORIGIN, token: boris.token, channelId: boris.channelId };

    const program = await world.signedInPage(anna, installWatch);
    await world.openConversationWith(program.page, boris);
    await program.page.addScriptTag({ path: SOCKET_IO });
    await program.page.evaluate(installSender, sender);

    // The plain page is the program's own document (same origin, same address space, same
    // stylesheets) with the program's script kept from loading.
    const plain = await program.context.newPage();
    await plain.route('**/assets/tovik.js', (route) => route.abort());
    await plain.addInitScript(installWatch);
    await plain.goto(`${APP_ORIGIN}/`);
    await plain.addScriptTag({ path: SOCKET_IO });
    await plain.evaluate(plainChat, { origin: SERVICE_ORIGIN, token: anna.token, channelId: boris.channelId, ownId: anna.id });
    await plain.evaluate(installSender, sender);

    const pages = { program: program.page, plain };
    const runs = { program: { send: [], receive: [] }, plain: { send: [], receive: [] } };
    let n = 0;
    const round = async (kind, count, keep) => {
      const page = pages[kind];
      await page.bringToFront();
      for (let i = 0; i < count; i++) {
        n += 1;
        const sent = await sendOne(page, `Проверка ${n}`);
        const received = await receiveOne(page, `Ответ ${n}`);
        if (keep) {
          runs[kind].send.push(sent);
          runs[kind].receive.push(received);
        }
      }
    };
    await round('program', WARMUP, false);
    await round('plain', WARMUP, false);
    for (let done = 0; done < messages; done += BATCH) {
      await round('program', Math.min(BATCH, messages - done), true);
      await round('plain', Math.min(BATCH, messages - done), true);
    }
    if (program.problems.length) console.error(program.problems.join('\n'));

    const version = program.context.browser()?.version() ?? 'Chromium';
    console.log(`conversation round trips on loopback: ${messages} messages of each kind per page, alternating batches of ${BATCH}, ${version}, headless`);
    console.log('');
    console.log('| round trip | Tovik median ms | Tovik p90 ms | socket.io-client page median ms | p90 ms | difference ms | target |');
    console.log('|---|---|---|---|---|---|---|');
    for (const [kind, name] of [['send', 'Enter → acknowledged → bubble confirmed'], ['receive', "other user's send → bubble listed"]]) {
      const t = runs.program[kind];
      const p = runs.plain[kind];
      console.log(`| ${name} | ${median(t).toFixed(2)} | ${percentile(t, 0.9).toFixed(2)} | ${median(p).toFixed(2)} | ${percentile(p, 0.9).toFixed(2)} | ${(median(t) - median(p)).toFixed(2)} | < 10 ms, within 2 ms |`);
    }
  } finally {
    await world.stop();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
