'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { startService } = require('./support/service');
const { registerUser } = require('./support/people');
const { connect, nextEvent, receivedOf, pause, closeAll } = require('./support/sockets');
const { friendsInEachTest } = require('./support/eachTest');

let svc;
let anna;
let boris;
let dm;
friendsInEachTest((world) => ({ svc, anna, boris, dm } = world));

const control = (path, body) => svc.api('POST', `/test${path}`, { body });

test('the next acknowledgement can be delayed, withheld (the message is kept) or turned into an error', async () => {
  const a = await connect(svc.base, anna.token);
  const send = (content, clientTempId) => a.timeout(1500).emitWithAck('message:send', { channelId: dm.text.id, content, clientTempId });

  await control('/next-ack', { mode: 'delay', delayMs: 400 });
  const started = Date.now();
  assert.equal((await send('медленно')).message.content, 'медленно');
  assert.ok(Date.now() - started >= 380);

  await control('/next-ack', { mode: 'withhold', username: 'anna' });
  await assert.rejects(send('потеряется', 'retry-1'));
  const retried = await send('потеряется', 'retry-1');
  assert.equal(retried.message.clientTempId, 'retry-1');

  await control('/next-ack', { mode: 'error', error: 'RATE_LIMITED' });
  assert.deepEqual(await send('отказ'), { error: 'RATE_LIMITED' });
  assert.equal((await send('снова можно')).message.content, 'снова можно');

  const history = (await svc.api('GET', `/api/channels/${dm.text.id}/messages`, { token: anna.token })).body;
  assert.deepEqual(history.map((m) => m.content), ['медленно', 'потеряется', 'снова можно']);
});

test('a dropped acknowledgement stores the message, tells the rest of the room, and a resend answers the stored copy', async () => {
  const a = await connect(svc.base, anna.token);
  const aElsewhere = await connect(svc.base, anna.token);
  const b = await connect(svc.base, boris.token);
  for (const s of [a, aElsewhere, b]) s.emit('channel:join', { channelId: dm.text.id });
  await receivedOf(b, 'message:new', 100);
  const payload = { channelId: dm.text.id, content: 'ответ потерялся', clientTempId: 'drop-1' };

  await control('/next-ack', { mode: 'drop', username: 'anna' });
  await assert.rejects(a.timeout(500).emitWithAck('message:send', payload));
  const delivered = await nextEvent(b, 'message:new');
  assert.equal(delivered.content, 'ответ потерялся');
  assert.deepEqual(await nextEvent(aElsewhere, 'message:new'), delivered, 'the sender\'s other sockets hear of it');
  assert.deepEqual(await receivedOf(a, 'message:new'), [], 'the sending socket hears nothing');

  const resent = await a.emitWithAck('message:send', payload);
  assert.deepEqual(resent.message, delivered);
  assert.deepEqual(await receivedOf(b, 'message:new'), [], 'the resend is not delivered again');
  const history = (await svc.api('GET', `/api/channels/${dm.text.id}/messages`, { token: anna.token })).body;
  assert.deepEqual(history.map((m) => m.content), ['ответ потерялся']);
});

test('a held user\'s CONNECT waits, with the transport open, until let go; others connect meanwhile', async () => {
  await control('/hold-connect', { username: 'anna', hold: true });
  let connected = false;
  const waiting = connect(svc.base, anna.token).then((socket) => { connected = true; return socket; });
  const b = await connect(svc.base, boris.token);
  await pause(300);
  assert.equal(connected, false, 'no answer to the held CONNECT');
  // Not counted online while held.
  assert.deepEqual((await receivedOf(b, 'presence:update')).filter((p) => p.userId === anna.id), []);

  // A client that gives up meanwhile leaves nothing behind when the hold ends.
  const givenUp = connect(svc.base, anna.token);
  givenUp.catch(() => {});
  await pause(100);
  closeAll();
  const b2 = await connect(svc.base, boris.token);
  const again = connect(svc.base, anna.token);
  await pause(100);
  assert.deepEqual((await control('/hold-connect', { username: 'anna', hold: false })).body, { ok: true });
  const a = await again;
  assert.equal(a.connected, true);
  assert.deepEqual(await nextEvent(b2, 'presence:update', (p) => p.userId === anna.id), { userId: anna.id, status: 'ONLINE' });
  waiting.catch(() => {});

  // Reset lets go too; a bad body is refused.
  await control('/hold-connect', { username: 'boris', hold: true });
  const held = connect(svc.base, boris.token);
  await pause(100);
  await control('/reset');
  assert.equal((await held).connected, true, 'answered once the reset let go');
  assert.equal((await control('/hold-connect', { username: 'anna' })).status, 400);
});

test('the next request to a path is answered with the planned status, once', async () => {
  await control('/next-response', { path: '/api/auth/refresh', status: 503, body: { code: 'DOWN' } });
  await control('/next-response', { method: 'GET', path: '/api/friends', status: 500 });
  const refused = await svc.api('POST', '/api/auth/refresh', { body: { refreshToken: anna.refreshToken } });
  assert.deepEqual([refused.status, refused.body], [503, { code: 'DOWN' }]);
  assert.equal((await svc.api('POST', '/api/auth/refresh', { body: { refreshToken: anna.refreshToken } })).status, 200);
  assert.deepEqual((await svc.api('GET', '/api/friends', { token: anna.token })).body, { code: 'TEST_FAILURE' });
  assert.equal((await svc.api('GET', '/api/friends', { token: anna.token })).status, 200);
});

test('a user can be sent any event, and all of their sockets can be dropped', async () => {
  const a1 = await connect(svc.base, anna.token);
  const a2 = await connect(svc.base, anna.token);
  const b = await connect(svc.base, boris.token);
  await control('/emit', { username: 'anna', event: 'call:declined', payload: { by: 'Тест' } });
  assert.deepEqual(await nextEvent(a1, 'call:declined'), { by: 'Тест' });
  assert.deepEqual(await nextEvent(a2, 'call:declined'), { by: 'Тест' });
  assert.deepEqual(await receivedOf(b, 'call:declined'), []);

  // Closing only the connections looks like a network failure to the client, which reconnects
  // (a2 is not allowed to).
  const lost = [a1, a2].map((s) => new Promise((resolve) => s.once('disconnect', resolve)));
  const back = new Promise((resolve) => a1.io.once('reconnect', resolve));
  a1.io.reconnection(true);
  assert.deepEqual((await control('/drop-sockets', { username: 'anna', transportOnly: true })).body, { dropped: 2 });
  assert.deepEqual(await Promise.all(lost), ['transport close', 'transport close']);
  await back;

  // The DISCONNECT packet ends the socket for good.
  const closed = new Promise((resolve) => a1.once('disconnect', resolve));
  assert.deepEqual((await control('/drop-sockets', { userId: anna.id })).body, { dropped: 1 });
  assert.equal(await closed, 'io server disconnect');
  assert.equal(b.connected, true);
  assert.equal((await control('/drop-sockets', { username: 'nobody' })).status, 404);
});

test('reset wipes every account; control endpoints do not exist outside test mode', async () => {
  await control('/reset');
  const res = await svc.api('POST', '/api/auth/login', { body: { identifier: 'anna', password: 'horse battery staple 9' } });
  assert.equal(res.status, 401);

  const plain = await startService({ testMode: false });
  try {
    assert.equal((await plain.api('POST', '/test/reset')).status, 404);
    assert.equal((await plain.api('POST', '/test/config', { body: { accessTtlSeconds: 1 } })).status, 404);
  } finally {
    await plain.stop();
  }
});

test('a channel can be filled with many numbered messages by a member, and by nobody else', async () => {
  assert.deepEqual((await control('/seed-messages', { username: 'anna', channelId: dm.text.id, count: 1200 })).body, { count: 1200 });
  const history = (await svc.api('GET', `/api/channels/${dm.text.id}/messages?limit=500`, { token: boris.token })).body;
  assert.equal(history.length, 500);
  assert.deepEqual([history[0].content, history[499].content], ['Сообщение 701', 'Сообщение 1200']);
  assert.equal(history[499].author.username, 'anna');

  const outsider = await registerUser(svc, 'vera');
  assert.equal((await control('/seed-messages', { userId: outsider.id, channelId: dm.text.id, count: 1 })).status, 403);
  assert.equal((await control('/seed-messages', { username: 'anna', channelId: dm.text.id, count: 100001 })).status, 400);
});
