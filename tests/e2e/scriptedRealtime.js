'use strict';
// The origin the build talks to, split: HTTP goes to the real reference service, the Socket.IO
// endpoint to a peer of the test's own (a `ws` WebSocketServer in noServer mode), so that a test
// can send what it likes over the realtime link while sign-in, friends and history stay real.

const http = require('node:http');
const { SERVICE_PORT, portIsFree } = require('./harness');
const { startService } = require('../../service/test/support/service');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(what, check, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// Starts the real service and, on the port the build was compiled for, a front that forwards HTTP
// to it and hands WebSocket upgrades under /socket.io/ to `peer.server`. `stop` ends the peer's
// connections (`peer.connections[].ws`), the front and the service.
async function startRealtimeFront(peer) {
  if (!(await portIsFree(SERVICE_PORT))) throw new Error(`port ${SERVICE_PORT} is in use`);
  const service = await startService();
  const target = new URL(service.base);
  const front = http.createServer((req, res) => {
    const forward = http.request({ host: target.hostname, port: target.port, method: req.method, path: req.url, headers: req.headers },
      (answer) => {
        res.writeHead(answer.statusCode, answer.headers);
        answer.pipe(res);
      });
    forward.on('error', () => res.destroy());
    req.pipe(forward);
  });
  front.on('upgrade', (req, socket, head) => {
    if (!req.url.startsWith('/socket.io/')) return socket.destroy();
    peer.server.handleUpgrade(req, socket, head, (ws) => peer.server.emit('connection', ws, req));
  });
  await new Promise((resolve) => front.listen(SERVICE_PORT, '127.0.0.1', resolve));
  return {
    service,
    async stop() {
      for (const c of peer.connections ?? []) c.ws.terminate();
      front.closeAllConnections();
      await new Promise((resolve) => front.close(resolve));
      await service.stop();
    },
  };
}

module.exports = { sleep, waitFor, startRealtimeFront };
