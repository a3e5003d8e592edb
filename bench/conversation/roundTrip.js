'use strict';
// One message's round trips on loopback, the parts every engine's bench shares: the watch that
// times them inside the page, the other user's socket that sends to it, the plain socket.io-client
// page they are measured beside, and the table they are printed as.
// - send: Enter pressed in the composer → the service's acknowledgement applied → the bubble
//   redrawn as confirmed;
// - receive: the other user's send (a socket.io-client socket of Борис in the same page, so that
//   one clock times both ends) → the bubble listed.
// Times end when the page's DOM holds the result (a MutationObserver, run right after the change).

const path = require('node:path');
const { ROOT } = require('../../tests/e2e/harness');

const SOCKET_IO = path.join(ROOT, 'node_modules/socket.io-client/dist/socket.io.min.js');
const WARMUP = 5;
const BATCH = 10;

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


// Resolves in the page, polled once a frame, with the watch once its awaited bubble is drawn.
function watchDone() {
  return new Promise((resolve) => {
    const check = () => (window.__latency.done > 0 ? resolve(window.__latency) : requestAnimationFrame(check));
    check();
  });
}

// Runs `send(page, text)` and `receive(page, text)` for both pages in alternating batches of
// BATCH after a warm-up, and returns the kept times per page and kind.
async function alternate(pages, messages, { send, receive, bringToFront }) {
  const runs = { program: { send: [], receive: [] }, plain: { send: [], receive: [] } };
  let n = 0;
  const round = async (kind, count, keep) => {
    const page = pages[kind];
    await bringToFront(page);
    for (let i = 0; i < count; i++) {
      n += 1;
      const sent = await send(page, `Проверка ${n}`);
      const received = await receive(page, `Ответ ${n}`);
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
  return runs;
}

function printTable(title, runs) {
  console.log(title);
  console.log('');
  console.log('| round trip | Tovik median ms | Tovik p90 ms | socket.io-client page median ms | p90 ms | difference ms | target |');
  console.log('|---|---|---|---|---|---|---|');
  for (const [kind, name] of [['send', 'Enter → acknowledged → bubble confirmed'], ['receive', "other user's send → bubble listed"]]) {
    const t = runs.program[kind];
    const p = runs.plain[kind];
    console.log(`| ${name} | ${median(t).toFixed(2)} | ${percentile(t, 0.9).toFixed(2)} | ${median(p).toFixed(2)} | ${percentile(p, 0.9).toFixed(2)} | ${(median(t) - median(p)).toFixed(2)} | < 10 ms, within 2 ms |`);
  }
}

module.exports = { SOCKET_IO, BATCH, installWatch, installSender, plainChat, watchDone, alternate, printTable };
