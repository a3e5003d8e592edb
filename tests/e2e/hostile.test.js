'use strict';
// A hostile realtime peer. The service's HTTP interface is the real one, but the Socket.IO endpoint
// at the same origin is a server of this test's own that sends what no honest service would:
// undecodable frames, a 10 MB frame, JSON nested 10,000 deep, payloads of the wrong types and
// acknowledgements for ids never sent. The program must not crash or hang, must drop what it
// cannot read, and must keep its link or open it again.

const assert = require('node:assert/strict');
const http = require('node:http');
const { after, before, describe, it } = require('node:test');
const { WebSocketServer } = require('ws');
const { SERVICE_PORT, startStaticServer, openBrowser, freshUser, portIsFree } = require('./harness');
const { startService } = require('../../service/test/support/service');
const { openApp, expectMainLayout, register } = require('./signInPage');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function waitFor(what, check, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// The Engine.IO / Socket.IO side, written by hand so that it can break the protocol at will.
class HostilePeer {
  constructor() {
    this.connections = [];
    this.server = new WebSocketServer({ noServer: true });
    this.server.on('connection', (ws) => {
      const connection = { ws, frames: [], connected: false, closed: false };
      this.connections.push(connection);
      ws.on('message', (data) => {
        const frame = data.toString();
        connection.frames.push(frame);
        if (frame.startsWith('40')) {
          connection.connected = true;
          ws.send('40{"sid":"hostile"}');
        }
      });
      ws.on('close', () => { connection.closed = true; });
      ws.send('0{"sid":"e","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000}');
    });
  }

  // The newest connection on which the client has sent CONNECT and that is still open.
  live() {
    const last = this.connections.at(-1);
    return last && last.connected && !last.closed ? last : null;
  }

  // Waits for a live connection that answers a ping: the link is there and the program's event
  // loop is running.
  async answersPing() {
    await waitFor('a live connection that answers a ping', async () => {
      const connection = this.live();
      if (!connection) return false;
      const before = connection.frames.length;
      connection.ws.send('2');
      await waitFor('the pong', () => connection.frames.slice(before).includes('3') || connection.closed, 5000).catch(() => {});
      return connection.frames.slice(before).includes('3');
    }, 30000);
  }

  send(frames) {
    const connection = this.live();
    assert.ok(connection, 'a live connection to send on');
    for (const frame of frames) connection.ws.send(frame);
  }
}

let realService;
let front;
let peer;
let files;
before(async () => {
  realService = await startService();
  peer = new HostilePeer();
  // The origin the build talks to: HTTP goes to the real service, the realtime link to the peer.
  if (!(await portIsFree(SERVICE_PORT))) throw new Error(`port ${SERVICE_PORT} is in use`);
  const target = new URL(realService.base);
  front = http.createServer((req, res) => {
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
  files = await startStaticServer();
});
after(async () => {
  for (const c of peer?.connections ?? []) c.ws.terminate();
  front?.closeAllConnections();
  await new Promise((resolve) => (front ? front.close(resolve) : resolve()));
  await files?.stop();
  await realService?.stop();
});

describe('a hostile realtime peer', () => {
  it('cannot crash or hang the program, which drops what it cannot read and keeps or reopens its link', async (t) => {
    const browser = await openBrowser(files.port);
    const { page } = browser;
    try {
      await openApp(page);
      await register(page, freshUser('hostile'));
      await expectMainLayout(page);
      await peer.answersPing();

      const deep = '['.repeat(10000) + ']'.repeat(10000);
      const attacks = {
        'undecodable frames': ['x', '', '4', '42[', '4{"a":', '9', '42["message:new",{"content":"\ud800"}]',
          Buffer.from([0xff, 0xfe, 0x00, 0x42]), '451-["message:new",{"_placeholder":true,"num":0}]', '4/evil,42["x"]'],
        'a 10 MB frame': ['42' + JSON.stringify(['message:new', { id: 'm', content: 'x'.repeat(10 * 1024 * 1024) }])],
        'JSON nested 10,000 deep': [`42["message:new",${deep}]`, `42["presence:update",{"userId":${deep}}]`, `430${deep}`],
        'payloads of the wrong types': ['42["message:new",5]', '42["presence:update","ONLINE"]', '42["voice:snapshot",[1,2]]',
          '42["typing:update",{"userId":7,"typing":"yes"}]', '42["call:incoming",null]', '42["friend:request:new",[]]',
          '42["message:deleted",{"id":{"$gt":""}}]', '42[42,{}]', '42[]', '42["connect"]', '42["voice:participants",{"channelId":"c","participants":"u"}]'],
        'acknowledgements for ids never sent': ['430[{}]', '437[{"message":{"id":"m"}}]', '43123456789[{"error":"X"}]',
          '43-1[]', '4399999999999999999999999[]', '43[]', '430'],
      };
      for (const [name, frames] of Object.entries(attacks)) {
        const before = peer.connections.length;
        peer.send(frames);
        await peer.answersPing();
        const alive = await Promise.race([page.evaluate(() => document.title), sleep(10000).then(() => 'hung')]);
        assert.notEqual(alive, 'hung', `the page stopped answering after ${name}`);
        t.diagnostic(`${name}: link ${peer.connections.length === before ? 'kept' : 'reopened'}`);
      }
      // Still the working program: the main layout is drawn, no wasm trap or abort was reported.
      await expectMainLayout(page);
      const fatal = browser.problems.filter((p) => /RuntimeError|abort|unreachable|Aborted/i.test(p));
      assert.deepEqual(fatal, []);
    } catch (err) {
      if (browser.problems.length) err.message += `\npage said:\n${browser.problems.join('\n')}`;
      throw err;
    } finally {
      await browser.close();
    }
  });
});
