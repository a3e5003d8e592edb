'use strict';
// A hostile realtime peer. The service's HTTP interface is the real one, but the Socket.IO endpoint
// at the same origin is a server of this test's own that sends what no honest service would:
// undecodable frames, a 10 MB frame, JSON nested 10,000 deep, payloads of the wrong types and
// acknowledgements for ids never sent; floods before its answer to CONNECT, frames past the size
// cap and its own DISCONNECT. The program must not crash or hang, must drop what it cannot read,
// must keep its memory bounded, and must keep its link or open it again.

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { WebSocketServer } = require('ws');
const { SERVICE_PORT, startStaticServer, openBrowser, freshUser } = require('./harness');
const { sleep, waitFor, startRealtimeFront } = require('./scriptedRealtime');
const { openApp, expectMainLayout, register, login } = require('./signInPage');
const { expectAccessible } = require('./accessibility');

// The Engine.IO / Socket.IO side, written by hand so that it can break the protocol at will.
class HostilePeer {
  constructor() {
    this.connections = [];
    // Off: CONNECT packets are noted but not answered (see answerConnect).
    this.answeringConnect = true;
    this.server = new WebSocketServer({ noServer: true });
    this.server.on('connection', (ws) => {
      const connection = { ws, frames: [], connected: false, closed: false, asked: false };
      this.connections.push(connection);
      ws.on('message', (data) => {
        const frame = data.toString();
        connection.frames.push(frame);
        if (frame.startsWith('40')) {
          connection.asked = true;
          if (this.answeringConnect) this.answerConnect(connection);
        }
      });
      ws.on('close', () => { connection.closed = true; });
      ws.send('0{"sid":"e","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000}');
    });
  }

  answerConnect(connection) {
    connection.connected = true;
    connection.ws.send('40{"sid":"hostile"}');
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

  // Sends each frame once the socket's buffer has drained below a few MB, so that a flood is
  // paced by the page taking it in rather than piled up in this process; resolves once all went.
  async flood(connection, count, frame) {
    for (let i = 0; i < count && !connection.closed; i += 1) {
      if (connection.ws.bufferedAmount > 8 * 2 ** 20) await waitFor('the flood to drain', () => connection.ws.bufferedAmount <= 8 * 2 ** 20 || connection.closed, 60000);
      connection.ws.send(frame);
    }
  }

  // A ping on `connection` answered: everything sent before it has been taken in.
  async pingAnswered(connection) {
    const before = connection.frames.length;
    connection.ws.send('2');
    await waitFor('the pong', () => connection.frames.slice(before).includes('3'), 60000);
  }
}

let front;
let peer;
let files;
before(async () => {
  peer = new HostilePeer();
  front = await startRealtimeFront(peer);
  files = await startStaticServer();
});
after(async () => {
  await files?.stop();
  await front?.stop();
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
      await expectAccessible(page, 'the main layout after undecodable frames');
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

// Runs in the page before its own scripts: keeps the module's WebAssembly memory where the test
// can read its size, whether the module exports it or is given it.
function keepWasmMemory() {
  const remember = (instance, imports) => {
    const candidates = [...Object.values(instance.exports), ...Object.values((imports && imports.env) || {})];
    const memory = candidates.find((v) => v instanceof WebAssembly.Memory);
    if (memory) window.__tovikWasmMemory = memory;
  };
  const wrap = (original) => async (source, imports) => {
    const result = await original(source, imports);
    remember(result.instance || result, imports);
    return result;
  };
  WebAssembly.instantiate = wrap(WebAssembly.instantiate.bind(WebAssembly));
  WebAssembly.instantiateStreaming = wrap(WebAssembly.instantiateStreaming.bind(WebAssembly));
}

const MiB = 2 ** 20;
// The module's memory never shrinks, so "after" is the high-water mark of each attack. Bounds:
// the receive room is at most 3 MiB (a 1 MiB frame at three bytes a character), a frame's copy and
// its decoded form a few MiB more; 32 MiB over the start leaves room for the page's own work and
// is far below what each attack took before (a pre-CONNECT flood of 200 MB took it past 200 MB,
// one 16 MB frame past 64 MB). The renderer's JavaScript heap holds each frame only while the
// browser hands it over: 96 MiB over the start.
const WASM_GROWTH_BOUND = 32 * MiB;
const JS_HEAP_GROWTH_BOUND = 96 * MiB;

async function memoryOf(page, cdp) {
  const wasm = await page.evaluate(() => window.__tovikWasmMemory.buffer.byteLength);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
  const { metrics } = await cdp.send('Performance.getMetrics');
  const jsHeap = metrics.find((m) => m.name === 'JSHeapUsedSize').value;
  return { wasm, jsHeap };
}

function messageFrame(channelId, author, content, id) {
  return '42' + JSON.stringify(['message:new', {
    id, channelId, authorId: author.id,
    author: { id: author.id, username: author.username, displayName: author.displayName, avatarUrl: null, statusText: null },
    content, stickerId: null, createdAt: new Date().toISOString(), editedAt: null,
  }]);
}

describe('a hostile realtime peer that floods, oversizes and kicks', () => {
  it('keeps the page\'s memory bounded, reconnects after a kick, and shows a friend\'s message soon after each', async (t) => {
    const api = (token, method, p, body) => front.service.api(method, `/api${p}`, { token, body }).then((r) => {
      if (r.status >= 400) throw new Error(`${method} ${p} answered ${r.status}: ${r.text}`);
      return r.body;
    });
    const account = async (prefix) => {
      const user = freshUser(prefix);
      const auth = await api(null, 'POST', '/auth/register', user);
      return { ...user, id: auth.user.id, displayName: auth.user.displayName, token: auth.accessToken };
    };
    const me = await account('flooded');
    const friend = await account('prober');
    await api(me.token, 'POST', '/friends/requests', { username: friend.username });
    await api(friend.token, 'POST', '/friends/requests', { username: me.username });

    const browser = await openBrowser(files.port);
    const { page } = browser;
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    let channelId = null;
    page.on('request', (req) => {
      const match = /\/api\/channels\/([^/]+)\/messages/.exec(req.url());
      if (match) channelId = decodeURIComponent(match[1]);
    });
    try {
      await page.addInitScript(keepWasmMemory);
      await openApp(page);
      await login(page, me.username, me.password);
      await expectMainLayout(page);
      await page.locator('.friend-row', { hasText: friend.displayName }).click();
      await waitFor('the conversation\'s history to be asked for', () => channelId);
      await peer.answersPing();

      let probes = 0;
      // The friend's message for the open conversation, once the link is back: the time from the
      // frame leaving this process to the text being on screen is reported, not asserted.
      const probe = async (after) => {
        await waitFor('a live link', () => peer.live(), 30000);
        probes += 1;
        const text = `Проба ${probes} после: ${after}`;
        const sent = Date.now();
        peer.send([messageFrame(channelId, friend, text, `probe-${probes}`)]);
        await page.locator('.message-text', { hasText: text }).waitFor({ timeout: 30000 });
        t.diagnostic(`${after}: the friend's message showed ${Date.now() - sent} ms after it was sent`);
      };
      const within = async (what, attack) => {
        const before = await memoryOf(page, cdp);
        await attack();
        const after = await memoryOf(page, cdp);
        t.diagnostic(`${what}: WebAssembly memory ${(before.wasm / MiB).toFixed(1)} -> ${(after.wasm / MiB).toFixed(1)} MiB, `
          + `JavaScript heap ${(before.jsHeap / MiB).toFixed(1)} -> ${(after.jsHeap / MiB).toFixed(1)} MiB`);
        assert.ok(after.wasm - before.wasm <= WASM_GROWTH_BOUND, `${what} grew the module's memory by ${((after.wasm - before.wasm) / MiB).toFixed(1)} MiB`);
        assert.ok(after.jsHeap - before.jsHeap <= JS_HEAP_GROWTH_BOUND, `${what} grew the JavaScript heap by ${((after.jsHeap - before.jsHeap) / MiB).toFixed(1)} MiB`);
        await probe(what);
      };

      // A service that answers the handshake and pings but never CONNECT, meanwhile sending 400
      // events of 512 KB for a channel that is not open: none of it is the protocol's.
      await within('a flood before the answer to CONNECT', async () => {
        peer.answeringConnect = false;
        peer.live().ws.terminate();
        const withheld = await waitFor('a CONNECT left unanswered', () => peer.connections.find((c) => c.asked && !c.connected && !c.closed), 30000);
        const frame = messageFrame('not-open-channel', friend, 'x'.repeat(512 * 1024), 'flood');
        await peer.flood(withheld, 400, frame);
        await peer.pingAnswered(withheld);
        assert.equal(withheld.closed, false, 'the withheld connection was kept: a flood of legal-sized frames is no reason to drop it');
        peer.answeringConnect = true;
        peer.answerConnect(withheld);
      });

      // Frames past the cap close the link, which comes back by itself.
      await within('frames past the size cap', async () => {
        for (const size of [16 * MiB, 2 * MiB]) {
          const connection = peer.live();
          connection.ws.send(messageFrame(channelId, friend, 'y'.repeat(size), `big-${size}`));
          await waitFor('the link to drop the oversized frame', () => connection.closed, 60000);
          await waitFor('the link to come back', () => peer.live(), 30000);
        }
      });
      // The probe came after them on the same path, so they would be on screen by now.
      assert.equal(await page.locator('.message-text', { hasText: 'yyyyyyyy' }).count(), 0, 'an oversized message was shown');

      // The service's own DISCONNECT, as a restart or a kick sends: the link comes back with a
      // freshly renewed token. While the service keeps refusing it for a while (its CONNECT left
      // unanswered), the page says the connection is gone; once back, the notice goes.
      const notice = page.locator('.connection-strip[role="status"]', { hasText: 'Нет соединения. Переподключаемся...' });
      await within('a DISCONNECT from the service', async () => {
        const kicked = peer.live();
        peer.answeringConnect = false;
        kicked.ws.send('41');
        const unanswered = () => peer.connections.findLast((c) => c !== kicked && c.asked && !c.connected && !c.closed);
        await waitFor('a CONNECT after the kick', unanswered, 30000);
        await notice.waitFor({ state: 'visible', timeout: 30000 });
        peer.answeringConnect = true;
        const withheld = await waitFor('a CONNECT to answer', unanswered, 30000);
        peer.answerConnect(withheld);
        await waitFor('the link to come back after the kick', () => peer.live() === withheld, 30000);
        // Back once what the link missed (read from the real service) is in.
        await notice.waitFor({ state: 'detached', timeout: 30000 });
        const connect = withheld.frames.find((f) => f.startsWith('40'));
        assert.match(connect, /"token":"[^"]+"/);
      });

      await expectMainLayout(page);
      await expectAccessible(page, 'the conversation after floods, oversized frames and a kick');
      const fatal = browser.problems.filter((p) => /RuntimeError|abort|unreachable|Aborted|memory access out of bounds/i.test(p));
      assert.deepEqual(fatal, []);
    } catch (err) {
      if (browser.problems.length) err.message += `\npage said:\n${browser.problems.join('\n')}`;
      throw err;
    } finally {
      await browser.close();
    }
  });
});
