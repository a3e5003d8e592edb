'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { registerUser } = require('./support/people');
const { connect, nextEvent, receivedOf } = require('./support/sockets');
const { friendsInEachTest } = require('./support/eachTest');

let svc;
let anna;
let boris;
let dm;
friendsInEachTest((world) => ({ svc, anna, boris, dm } = world));

const post = (who, path, body) => svc.api('POST', path, { token: who.token, body });
const markRead = (who, channelId, messageId) => post(who, `/api/channels/${channelId}/read`, { messageId });

// The read state of a channel as the user's space list carries it.
async function listed(who, channelId) {
  const spaces = (await svc.api('GET', '/api/spaces', { token: who.token })).body;
  const channel = spaces.flatMap((s) => s.channels).find((c) => c.id === channelId);
  return { unreadCount: channel.unreadCount, lastReadMessageId: channel.lastReadMessageId };
}

async function sendAll(socket, channelId, texts) {
  const sent = [];
  for (const content of texts) sent.push((await socket.emitWithAck('message:send', { channelId, content })).message);
  return sent;
}

test('positions are kept per user and channel, never move back, and count only the others\' messages', async () => {
  const a = await connect(svc.base, anna.token);
  const b = await connect(svc.base, boris.token);
  const [m1, m2, m3] = await sendAll(b, dm.text.id, ['раз', 'два', 'три']);
  assert.deepEqual(await listed(anna, dm.text.id), { unreadCount: 3, lastReadMessageId: null });
  assert.deepEqual(await listed(boris, dm.text.id), { unreadCount: 0, lastReadMessageId: null }, 'one\'s own messages are read');
  assert.deepEqual(await listed(anna, dm.voice.id), { unreadCount: 0, lastReadMessageId: null });

  const second = await markRead(anna, dm.text.id, m2.id);
  assert.equal(second.status, 200);
  assert.deepEqual(second.body, { channelId: dm.text.id, lastReadMessageId: m2.id, unreadCount: 1 });
  const back = await markRead(anna, dm.text.id, m1.id);
  assert.deepEqual(back.body, { channelId: dm.text.id, lastReadMessageId: m2.id, unreadCount: 1 }, 'an older message moves nothing');
  assert.deepEqual(await listed(anna, dm.text.id), { unreadCount: 1, lastReadMessageId: m2.id });

  // Anna answers: her message is not new to her, and is to Boris, who has read nothing yet.
  await sendAll(a, dm.text.id, ['ответ']);
  assert.deepEqual(await listed(anna, dm.text.id), { unreadCount: 1, lastReadMessageId: m2.id });
  assert.deepEqual(await listed(boris, dm.text.id), { unreadCount: 1, lastReadMessageId: null });
  assert.deepEqual((await markRead(anna, dm.text.id, m3.id)).body.unreadCount, 0);
  assert.deepEqual(await listed(anna, dm.text.id), { unreadCount: 0, lastReadMessageId: m3.id });
});

test('what was said in a space before one joined it is not new; what comes after is', async () => {
  const space = (await post(anna, '/api/spaces', { name: 'Клуб' })).body;
  const general = space.channels.find((c) => c.type === 'TEXT');
  const a = await connect(svc.base, anna.token);
  await sendAll(a, general.id, ['до', 'тебя']);
  const { code } = (await post(anna, `/api/spaces/${space.id}/invites`, {})).body;
  assert.equal((await post(boris, `/api/invites/${code}/accept`, {})).status, 200);
  assert.deepEqual(await listed(boris, general.id), { unreadCount: 0, lastReadMessageId: null });
  await svc.api('POST', '/test/clock', { body: { advanceMs: 5 } });
  await sendAll(a, general.id, ['с тобой']);
  assert.deepEqual(await listed(boris, general.id), { unreadCount: 1, lastReadMessageId: null });
  assert.deepEqual(await listed(boris, dm.text.id), { unreadCount: 0, lastReadMessageId: null }, 'channels count apart');
});

test('only members mark a channel read, and only with a message of that channel', async () => {
  const b = await connect(svc.base, boris.token);
  const [message] = await sendAll(b, dm.text.id, ['привет']);
  const vera = await registerUser(svc, 'vera');
  const elsewhere = (await post(vera, '/api/spaces', { name: 'Своё' })).body.channels[0];
  const [foreign] = await sendAll(await connect(svc.base, vera.token), elsewhere.id, ['чужое']);
  const cases = [
    [vera, dm.text.id, { messageId: message.id }, 403, 'NOT_A_MEMBER'],
    [anna, 'no-such-channel', { messageId: message.id }, 404, 'CHANNEL_NOT_FOUND'],
    [anna, dm.text.id, { messageId: foreign.id }, 404, 'MESSAGE_NOT_FOUND'],
    [anna, dm.text.id, { messageId: 'no-such-message' }, 404, 'MESSAGE_NOT_FOUND'],
    [anna, dm.text.id, {}, 400, 'VALIDATION_FAILED'],
    [anna, dm.text.id, { messageId: 7 }, 400, 'VALIDATION_FAILED'],
    [anna, dm.text.id, { messageId: "' OR 1=1 --" }, 404, 'MESSAGE_NOT_FOUND'],
  ];
  for (const [who, channelId, body, status, code] of cases) {
    const res = await post(who, `/api/channels/${encodeURIComponent(channelId)}/read`, body);
    assert.deepEqual([res.status, res.body.code], [status, code], `${channelId} ${JSON.stringify(body)}`);
  }
  assert.equal((await svc.api('POST', `/api/channels/${dm.text.id}/read`, { body: { messageId: message.id } })).status, 401);
  assert.deepEqual(await listed(anna, dm.text.id), { unreadCount: 1, lastReadMessageId: null }, 'no refusal moved anything');
});

test('read:updated reaches every program of the reader, and nobody else, when the position moves', async () => {
  const here = await connect(svc.base, anna.token);
  const there = await connect(svc.base, anna.token);
  const b = await connect(svc.base, boris.token);
  const [m1, m2] = await sendAll(b, dm.text.id, ['раз', 'два']);
  await markRead(anna, dm.text.id, m2.id);
  const expected = { channelId: dm.text.id, lastReadMessageId: m2.id, unreadCount: 0 };
  assert.deepEqual(await nextEvent(here, 'read:updated'), expected);
  assert.deepEqual(await nextEvent(there, 'read:updated'), expected);
  await markRead(anna, dm.text.id, m1.id);
  await markRead(anna, dm.text.id, m2.id);
  assert.deepEqual(await receivedOf(there, 'read:updated'), [], 'a position that did not move is not announced');
  assert.deepEqual(await receivedOf(b, 'read:updated', 0), []);
});
