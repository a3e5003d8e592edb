'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { registerUser } = require('./support/people');
const { connect, nextEvent, receivedOf, pause } = require('./support/sockets');
const { friendsInEachTest } = require('./support/eachTest');

let svc;
let anna;
let boris;
let dm;
friendsInEachTest((world) => ({ svc, anna, boris, dm } = world));

test('the CONNECT is refused without a valid, unexpired access token', async () => {
  await svc.api('POST', '/test/config', { body: { accessTtlSeconds: 60 } });
  const fresh = (await svc.api('POST', '/api/auth/refresh', { body: { refreshToken: anna.refreshToken } })).body.accessToken;
  await svc.api('POST', '/test/clock', { body: { advanceMs: 61_000 } });
  for (const [token, code] of [[undefined, 'UNAUTHORIZED'], ['forged.token.here', 'INVALID_TOKEN'], [fresh, 'TOKEN_EXPIRED']]) {
    await assert.rejects(connect(svc.base, token), (err) => err.data?.code === code, String(code));
  }
});

test('a sent message is stored, acknowledged, and delivered to every socket of the channel\'s members', async () => {
  const a = await connect(svc.base, anna.token);
  const b = await connect(svc.base, boris.token);
  const bElsewhere = await connect(svc.base, boris.token);
  b.emit('channel:join', { channelId: dm.text.id });
  a.emit('channel:join', { channelId: dm.text.id });
  await receivedOf(b, 'message:new', 100);

  const ack = await a.emitWithAck('message:send', { channelId: dm.text.id, content: '  привет  ', clientTempId: 'c-1' });
  const { message } = ack;
  assert.deepEqual(Object.keys(ack), ['message']);
  assert.equal(message.content, 'привет');
  assert.equal(message.channelId, dm.text.id);
  assert.equal(message.authorId, anna.id);
  assert.deepEqual(message.author, { id: anna.id, username: 'anna', displayName: 'anna', avatarUrl: null, statusText: null });
  assert.equal(message.stickerId, null);
  assert.equal(message.editedAt, null);
  assert.match(message.createdAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.deepEqual(await nextEvent(b, 'message:new'), message);
  assert.deepEqual(await nextEvent(bElsewhere, 'message:new'), message, 'a socket showing another conversation hears it too');
  assert.deepEqual(await nextEvent(a, 'message:new'), message, 'so do the author\'s');

  const sticker = await a.emitWithAck('message:send', { channelId: dm.text.id, content: '', stickerId: 'privet', clientTempId: 'c-2' });
  assert.deepEqual([sticker.message.stickerId, sticker.message.content], ['privet', '']);

  b.emit('channel:leave', { channelId: dm.text.id });
  await pause(100);
  await a.emitWithAck('message:send', { channelId: dm.text.id, content: 'после ухода' });
  assert.deepEqual((await receivedOf(b, 'message:new')).map((m) => m.content), ['', 'после ухода']);
});

test('a retry with the same clientTempId answers the first copy and is not delivered twice', async () => {
  const a = await connect(svc.base, anna.token);
  const b = await connect(svc.base, boris.token);
  b.emit('channel:join', { channelId: dm.text.id });
  await receivedOf(b, 'message:new', 100);
  const payload = { channelId: dm.text.id, content: 'ещё раз', clientTempId: '5a0f4c1e-3c1b-4c9a-9d36-0f1d2b1c7e11' };
  const first = await a.emitWithAck('message:send', payload);
  const second = await a.emitWithAck('message:send', payload);
  assert.deepEqual(second, first);
  assert.equal((await receivedOf(b, 'message:new')).length, 1);
  const history = await svc.api('GET', `/api/channels/${dm.text.id}/messages`, { token: anna.token });
  assert.equal(history.body.length, 1);
});

test('history after a message pages forward in order, bounded, and says when that message is not the channel\'s', async () => {
  const a = await connect(svc.base, anna.token);
  const sent = [];
  for (let i = 1; i <= 7; i++) sent.push((await a.emitWithAck('message:send', { channelId: dm.text.id, content: `№${i}`, clientTempId: `p-${i}` })).message);
  const page = async (query, token = anna.token) => svc.api('GET', `/api/channels/${dm.text.id}/messages?${query}`, { token });

  // Pages of three after the first message, until a short one says the reader is caught up.
  const read = [];
  let after = sent[0].id;
  for (;;) {
    const answer = await page(`after=${encodeURIComponent(after)}&limit=3`);
    assert.equal(answer.status, 200);
    read.push(...answer.body);
    if (answer.body.length < 3) break;
    after = answer.body.at(-1).id;
  }
  assert.deepEqual(read, sent.slice(1), 'the same records as sent, oldest first, none twice');
  assert.deepEqual((await page(`after=${sent[6].id}`)).body, [], 'after the latest: nothing');
  assert.deepEqual((await page(`after=${sent[4].id}`)).body.map((m) => m.content), ['№6', '№7'], 'the default limit');
  assert.equal((await page(`after=${sent[2].id}`, boris.token)).body.length, 4, 'either member may read');

  // A message of another channel, or none at all, is not a place to read on from.
  const space = (await svc.api('POST', '/api/spaces', { token: anna.token, body: { name: 'Своё' } })).body;
  const elsewhere = (await a.emitWithAck('message:send', { channelId: space.channels[0].id, content: 'там' })).message;
  for (const id of [elsewhere.id, 'no-such-message']) {
    const answer = await page(`after=${id}`);
    assert.deepEqual([answer.status, answer.body.code], [404, 'MESSAGE_NOT_FOUND'], id);
  }
  assert.deepEqual([(await page('after=')).status, (await page('after=x&limit=0')).status], [400, 400]);

  // Members only, as for the history itself.
  const vera = await registerUser(svc, 'vera');
  assert.equal((await page(`after=${sent[0].id}`, vera.token)).status, 403);
});

test('refused sends are acknowledged with an error code and store nothing', async () => {
  const a = await connect(svc.base, anna.token);
  const space = (await svc.api('POST', '/api/spaces', { token: boris.token, body: { name: 'Чужое' } })).body;
  const cases = [
    [{ channelId: space.channels[0].id, content: 'x' }, 'NOT_A_MEMBER'],
    [{ channelId: 'nope', content: 'x' }, 'CHANNEL_NOT_FOUND'],
    [{ channelId: dm.voice.id, content: 'x' }, 'NOT_A_TEXT_CHANNEL'],
    [{ channelId: dm.text.id, content: '   ' }, 'EMPTY_MESSAGE'],
    [{ channelId: dm.text.id, content: '', stickerId: 'no-such-sticker' }, 'INVALID_STICKER'],
    [{ channelId: dm.text.id, content: 'x'.repeat(4001) }, 'CONTENT_TOO_LONG'],
    [{ channelId: dm.text.id, content: 7 }, 'INVALID_PAYLOAD'],
    ['not an object', 'INVALID_PAYLOAD'],
  ];
  for (const [payload, error] of cases) {
    assert.deepEqual(await a.emitWithAck('message:send', payload), { error }, JSON.stringify(payload));
  }
  assert.deepEqual((await svc.api('GET', `/api/channels/${dm.text.id}/messages`, { token: anna.token })).body, []);
  a.emit('message:send', { channelId: dm.text.id, content: 'без подтверждения' });
  assert.equal((await a.emitWithAck('message:send', { channelId: dm.text.id, content: 'ok' })).message.content, 'ok');
});

test('typing is relayed to the others in the channel room, never back to the typist', async () => {
  const a = await connect(svc.base, anna.token);
  const b = await connect(svc.base, boris.token);
  a.emit('typing:start', { channelId: dm.text.id });
  for (const s of [a, b]) s.emit('channel:join', { channelId: dm.text.id });
  assert.deepEqual(await receivedOf(b, 'typing:update', 100), [], 'typing before joining is not relayed');

  a.emit('typing:start', { channelId: dm.text.id });
  assert.deepEqual(await nextEvent(b, 'typing:update'), { userId: anna.id, channelId: dm.text.id, typing: true });
  a.emit('typing:stop', { channelId: dm.text.id });
  assert.deepEqual(await nextEvent(b, 'typing:update'), { userId: anna.id, channelId: dm.text.id, typing: false });
  assert.deepEqual(await receivedOf(a, 'typing:update'), []);
});

test('joining a channel of a space one is not in gives no access to its room', async () => {
  const vera = await registerUser(svc, 'vera');
  const v = await connect(svc.base, vera.token);
  const a = await connect(svc.base, anna.token);
  v.emit('channel:join', { channelId: dm.text.id });
  a.emit('channel:join', { channelId: dm.text.id });
  await receivedOf(v, 'message:new', 100);
  await a.emitWithAck('message:send', { channelId: dm.text.id, content: 'секрет' });
  assert.deepEqual(await receivedOf(v, 'message:new'), []);
});

test('friends hear requests, acceptance and presence as they come online and go offline', async () => {
  const vera = await registerUser(svc, 'vera');
  const v = await connect(svc.base, vera.token);
  const a = await connect(svc.base, anna.token);
  const b = await connect(svc.base, boris.token);
  assert.deepEqual(await nextEvent(a, 'presence:update', (p) => p.userId === boris.id), { userId: boris.id, status: 'ONLINE' });
  assert.deepEqual(await nextEvent(b, 'presence:update', (p) => p.userId === anna.id), { userId: anna.id, status: 'ONLINE' });

  await svc.api('POST', '/api/friends/requests', { token: anna.token, body: { username: 'vera' } });
  await nextEvent(v, 'friend:request:new');
  await svc.api('POST', '/api/friends/requests', { token: vera.token, body: { username: 'anna' } });
  await nextEvent(a, 'friend:accepted');
  await nextEvent(v, 'friend:accepted');
  assert.deepEqual(await nextEvent(v, 'presence:update'), { userId: anna.id, status: 'ONLINE' });

  const bSecond = await connect(svc.base, boris.token);
  b.close();
  const aboutBoris = async () => (await receivedOf(a, 'presence:update')).filter((p) => p.userId === boris.id);
  assert.deepEqual(await aboutBoris(), [], 'still online on another socket');
  bSecond.close();
  assert.deepEqual(await nextEvent(a, 'presence:update', (p) => p.userId === boris.id), { userId: boris.id, status: 'OFFLINE' });
  assert.equal((await receivedOf(v, 'presence:update')).some((p) => p.userId === boris.id), false, 'strangers hear nothing');
});
