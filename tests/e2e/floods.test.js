'use strict';
// Floods of ordinary events. The service's HTTP interface is the real one; the Socket.IO endpoint
// at the same origin is a peer of this test's own that sends, as fast as the socket takes them,
// tens of thousands of well-formed messages, presence and typing updates, with its heartbeat
// running all the while as a real service's does: a ping answered too late closes the link. The
// program must take every message in without the link dropping, and show a friend's next message
// promptly after each flood. The figures (pong delays, time to the probe, the renderer's busy time)
// are reported, not asserted: speed is the benchmarks' business.

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { WebSocketServer } = require('ws');
const { SERVICE_PORT, startStaticServer, openBrowser, registeredUser, apiAs } = require('./harness');
const { waitFor, startRealtimeFront } = require('./scriptedRealtime');
const { openApp, expectMainLayout, login } = require('./signInPage');
const { expectAccessible } = require('./accessibility');

const MESSAGES = 20000;
const UPDATES = 20000;
// The heartbeat the peer keeps: pings more often than the reference service's (every 25 s), with
// its time limit for the answer (20 s).
const PING_INTERVAL = 2000;
const PING_TIMEOUT = 20000;

// Engine.IO / Socket.IO by hand: a handshake, CONNECT accepted, a heartbeat that measures every
// pong and closes the link when one is later than PING_TIMEOUT, and floods sent in bursts.
class FloodPeer {
  constructor() {
    this.connections = [];
    this.server = new WebSocketServer({ noServer: true });
    this.server.on('connection', (ws) => {
      const connection = { ws, frames: [], connected: false, closed: false, pongDelays: [], droppedForLatePong: false };
      this.connections.push(connection);
      let pingSentAt = null;
      const heartbeat = setInterval(() => {
        if (pingSentAt !== null) return; // the last one is still unanswered
        pingSentAt = Date.now();
        ws.send('2');
      }, PING_INTERVAL);
      const watchdog = setInterval(() => {
        if (pingSentAt !== null && Date.now() - pingSentAt > PING_TIMEOUT) {
          connection.droppedForLatePong = true;
          ws.terminate();
        }
      }, 250);
      ws.on('message', (data) => {
        const frame = data.toString();
        if (frame === '3') {
          if (pingSentAt !== null) connection.pongDelays.push(Date.now() - pingSentAt);
          pingSentAt = null;
          return;
        }
        connection.frames.push(frame);
        if (frame.startsWith('40')) {
          connection.connected = true;
          ws.send('40{"sid":"flood"}');
        }
      });
      ws.on('close', () => {
        connection.closed = true;
        clearInterval(heartbeat);
        clearInterval(watchdog);
      });
      ws.send('0' + JSON.stringify({ sid: 'f', upgrades: [], pingInterval: PING_INTERVAL, pingTimeout: PING_TIMEOUT, maxPayload: 1000000 }));
    });
  }

  live() {
    const last = this.connections.at(-1);
    return last && last.connected && !last.closed ? last : null;
  }

  // Sends `count` frames made by `frame(i)`, in bursts that let the peer's own heartbeat run, and
  // resolves once the last one has been handed to the socket.
  async flood(count, frame) {
    const connection = this.live();
    assert.ok(connection, 'a live connection to flood');
    for (let i = 1; i <= count; i += 1000) {
      const end = Math.min(count, i + 999);
      for (let k = i; k < end; ++k) connection.ws.send(frame(k));
      await new Promise((resolve, reject) => connection.ws.send(frame(end), (err) => (err ? reject(err) : resolve())));
    }
  }
}

let front;
let peer;
let files;
before(async () => {
  peer = new FloodPeer();
  front = await startRealtimeFront(peer);
  files = await startStaticServer();
});
after(async () => {
  await files?.stop();
  await front?.stop();
});

describe('floods of ordinary events', () => {
  it('are all taken in without the link dropping, and the next message shows promptly after each', async (t) => {
    const anna = await registeredUser('anna');
    const boris = await registeredUser('boris');
    await apiAs(anna.token, 'POST', '/friends/requests', { username: boris.username });
    await apiAs(boris.token, 'POST', '/friends/requests', { username: anna.username });
    const dm = (await apiAs(anna.token, 'GET', '/spaces')).find((s) => s.isDm && s.members.some((m) => m.id === boris.id));
    const channelId = dm.channels.find((c) => c.type === 'TEXT').id;
    const author = { id: boris.id, username: boris.username, displayName: boris.displayName, avatarUrl: null, statusText: null };
    let sequence = 0;
    const messageFrame = (content) => {
      sequence += 1;
      return '42' + JSON.stringify(['message:new', {
        id: `flood-${sequence}`, channelId, authorId: boris.id, author, content, stickerId: null,
        createdAt: '2026-01-01T09:00:00.000Z', editedAt: null,
      }]);
    };

    const browser = await openBrowser(files.port);
    const { page } = browser;
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const busySeconds = async () => {
      const { metrics } = await cdp.send('Performance.getMetrics');
      return metrics.find((m) => m.name === 'TaskDuration').value;
    };
    const texts = () => page.locator('.message-text').allTextContents();
    try {
      await openApp(page);
      await login(page, anna.username, anna.password);
      await expectMainLayout(page);
      await waitFor('the link', () => peer.live());
      await page.locator('.friend-row', { hasText: boris.displayName }).click();
      await waitFor('the conversation joined', () => peer.live()?.frames.some((f) => f.includes('"channel:join"')));
      await page.getByText('Сообщений пока нет — напишите первое').waitFor();
      const connection = peer.live();

      // Messages: every one taken in, in order, once.
      let busy = await busySeconds();
      let started = Date.now();
      await peer.flood(MESSAGES, (i) => messageFrame(`Поток ${i}`));
      const sentMs = Date.now() - started;
      await page.locator('.message-text', { hasText: new RegExp(`^Поток ${MESSAGES}$`) }).waitFor({ timeout: 120000 });
      t.diagnostic(`${MESSAGES} messages: sent in ${sentMs} ms, the last shown ${Date.now() - started} ms after the first was sent, `
        + `renderer busy ${((await busySeconds()) - busy).toFixed(1)} s, slowest pong ${Math.max(0, ...connection.pongDelays)} ms`);
      assert.equal(peer.live(), connection, `the link was kept${connection.droppedForLatePong ? ' (a pong came too late)' : ''}`);
      // The reader scrolls back through all the conversation holds: the latest messages, each once, in order.
      // The conversation holds the latest 1000 messages; the list draws older rows as it is scrolled.
      const oldestHeld = `Поток ${MESSAGES - 999}`;
      const shown = await waitFor(`the list scrolled back to ${oldestHeld}`, async () => {
        await page.locator('.message-list').evaluate((list) => { list.scrollTop = 0; });
        const now = await texts();
        return now[0] === oldestHeld && now;
      });
      const first = Number(shown[0].replace('Поток ', ''));
      assert.deepEqual(shown, Array.from({ length: MESSAGES - first + 1 }, (_, k) => `Поток ${first + k}`));
      t.diagnostic(`held after the flood: messages ${first}..${MESSAGES} (${shown.length})`);
      await expectAccessible(page, 'the conversation after a flood of messages, scrolled back');

      // Presence, then typing: each flood is followed by a real message, shown promptly.
      // The last one sent is OFFLINE.
      const statuses = ['OFFLINE', 'ONLINE', 'IDLE', 'DND'];
      const floods = {
        presence: (i) => '42' + JSON.stringify(['presence:update', { userId: boris.id, status: statuses[(UPDATES - i) % 4] }]),
        typing: (i) => '42' + JSON.stringify(['typing:update', { userId: boris.id, typing: i % 2 === 1 }]),
      };
      for (const [name, frame] of Object.entries(floods)) {
        busy = await busySeconds();
        started = Date.now();
        await peer.flood(UPDATES, frame);
        const probe = `Проба после ${name}`;
        const floodEnded = Date.now();
        connection.ws.send(messageFrame(probe));
        await page.locator('.message-text', { hasText: probe }).waitFor({ timeout: 120000 });
        t.diagnostic(`${UPDATES} ${name} updates: sent in ${floodEnded - started} ms, the probe shown ${Date.now() - floodEnded} ms `
          + `after the flood, renderer busy ${((await busySeconds()) - busy).toFixed(1)} s`);
      }
      // The last updates won: Boris is not typing, and his last presence shows.
      await page.locator('.header-subtitle', { hasText: /^Offline$/ }).waitFor();
      assert.equal(peer.live(), connection, 'the link was kept through every flood');
      t.diagnostic(`pongs: ${connection.pongDelays.length}, slowest ${Math.max(0, ...connection.pongDelays)} ms`);
    } catch (err) {
      if (browser.problems.length) err.message += `\npage said:\n${browser.problems.join('\n')}`;
      throw err;
    } finally {
      await browser.close();
    }
  });
});
