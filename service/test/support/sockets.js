'use strict';
// Real socket.io-client links to the service, and waiting for what they receive.
const { io } = require('socket.io-client');

const sockets = new Set();

function connect(base, token, options = {}) {
  const socket = io(base, {
    path: '/socket.io/', transports: ['websocket'], auth: { token }, reconnection: false, forceNew: true, ...options,
  });
  sockets.add(socket);
  socket.received = [];
  socket.onAny((event, payload) => socket.received.push({ event, payload }));
  return new Promise((resolve, reject) => {
    socket.once('connect', () => resolve(socket));
    socket.once('connect_error', (err) => reject(err));
  });
}

// The next `event` (optionally one that satisfies `match`) received from now on or already
// received and not yet taken.
function nextEvent(socket, event, match = () => true, timeoutMs = 5000) {
  const i = socket.received.findIndex((r) => r.event === event && match(r.payload));
  if (i >= 0) return Promise.resolve(socket.received.splice(i, 1)[0].payload);
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      socket.offAny(listener);
      reject(new Error(`no ${event} within ${timeoutMs} ms`));
    }, timeoutMs);
    const listener = (name, payload) => {
      if (name !== event || !match(payload)) return;
      clearTimeout(timer);
      socket.offAny(listener);
      const at = socket.received.findIndex((r) => r.payload === payload && r.event === name);
      if (at >= 0) socket.received.splice(at, 1);
      resolve(payload);
    };
    socket.onAny(listener);
  });
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Events of that name received so far (after a short settling pause).
async function receivedOf(socket, event, settleMs = 200) {
  await pause(settleMs);
  return socket.received.filter((r) => r.event === event).map((r) => r.payload);
}

function closeAll() {
  for (const socket of sockets) socket.close();
  sockets.clear();
}

module.exports = { connect, nextEvent, receivedOf, pause, closeAll };
