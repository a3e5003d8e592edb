'use strict';
const { test, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService } = require('./support/service');
const { registerUser, freshPair, befriend } = require('./support/people');
const { connect, nextEvent, receivedOf, closeAll } = require('./support/sockets');

let svc;
let anna;
let boris;
let dm;
let a;
let b;
before(async () => { svc = await startService(); });
after(async () => { closeAll(); await svc.stop(); });
beforeEach(async () => {
  closeAll();
  ({ anna, boris } = await freshPair(svc));
  await svc.api('PATCH', '/api/users/me', { token: boris.token, body: { displayName: 'Борис' } });
  dm = await befriend(svc, anna, boris);
  a = await connect(svc.base, anna.token);
  b = await connect(svc.base, boris.token);
});

const participants = (socket, channelId) => nextEvent(socket, 'voice:participants', (p) => p.channelId === channelId);
// Waits for the occupancy of a channel to be announced as exactly these users.
const occupancy = (socket, channelId, ids) => nextEvent(socket, 'voice:participants',
  (p) => p.channelId === channelId && JSON.stringify(p.participants) === JSON.stringify(ids));

test('occupancy: a snapshot on connect and the participants on every change, to the space members', async () => {
  const space = (await svc.api('POST', '/api/spaces', { token: anna.token, body: { name: 'Клуб' } })).body;
  const room = space.channels.find((c) => c.type === 'VOICE');
  const invite = (await svc.api('POST', `/api/spaces/${space.id}/invites`, { token: anna.token, body: {} })).body;
  await svc.api('POST', `/api/invites/${invite.code}/accept`, { token: boris.token, body: {} });
  const vera = await registerUser(svc, 'vera');
  const v = await connect(svc.base, vera.token);

  a.emit('voice:join', { channelId: room.id });
  assert.deepEqual(await participants(b, room.id), { channelId: room.id, participants: [anna.id] });
  b.emit('voice:join', { channelId: room.id });
  await occupancy(a, room.id, [anna.id, boris.id]);

  const late = await connect(svc.base, boris.token);
  assert.deepEqual(await nextEvent(late, 'voice:snapshot'), { [room.id]: [anna.id, boris.id] });
  assert.deepEqual(await nextEvent(v, 'voice:snapshot'), {}, 'outsiders see no occupancy');

  // Moving to another room leaves the first; a dropped link leaves the room too.
  a.emit('voice:join', { channelId: dm.voice.id });
  await occupancy(b, room.id, [boris.id]);
  b.close();
  await occupancy(a, room.id, []);
  a.emit('voice:leave', { channelId: dm.voice.id });
  await occupancy(a, dm.voice.id, []);
  assert.deepEqual(await receivedOf(v, 'voice:participants'), []);

  a.received.length = 0;
  a.emit('voice:join', { channelId: dm.text.id });
  assert.deepEqual(await receivedOf(a, 'voice:participants'), [], 'a text channel is no voice room');
});

test('a call rings the other member, and leaving before an answer cancels it', async () => {
  a.emit('voice:join', { channelId: dm.voice.id });
  const incoming = await nextEvent(b, 'call:incoming');
  assert.deepEqual(incoming, {
    channelId: dm.voice.id,
    from: { id: anna.id, username: 'anna', displayName: 'anna', avatarUrl: null, statusText: null },
  });
  assert.deepEqual(await receivedOf(a, 'call:incoming'), []);

  const bLate = await connect(svc.base, boris.token);
  assert.equal((await nextEvent(bLate, 'call:incoming')).channelId, dm.voice.id, 'a socket that connects while ringing rings too');

  a.emit('voice:leave', { channelId: dm.voice.id });
  assert.deepEqual(await nextEvent(b, 'call:cancelled'), { channelId: dm.voice.id });
  assert.deepEqual(await nextEvent(bLate, 'call:cancelled'), { channelId: dm.voice.id });
});

test('declining tells the caller who declined; answering stops the ring without a decline', async () => {
  a.emit('voice:join', { channelId: dm.voice.id });
  await nextEvent(b, 'call:incoming');
  b.emit('call:decline', { channelId: dm.voice.id });
  assert.deepEqual(await nextEvent(a, 'call:declined'), { by: 'Борис' });

  a.emit('voice:leave', { channelId: dm.voice.id });
  await occupancy(b, dm.voice.id, []);
  assert.deepEqual(await receivedOf(b, 'call:cancelled'), [{ channelId: dm.voice.id }], 'only the decline itself was echoed');
  b.received.length = 0;

  a.emit('voice:join', { channelId: dm.voice.id });
  await nextEvent(b, 'call:incoming');
  b.emit('voice:join', { channelId: dm.voice.id });
  await occupancy(a, dm.voice.id, [anna.id, boris.id]);
  b.emit('call:decline', { channelId: dm.voice.id });
  a.emit('voice:leave', { channelId: dm.voice.id });
  await occupancy(b, dm.voice.id, [boris.id]);
  assert.deepEqual(await receivedOf(a, 'call:declined'), [], 'no decline once answered');
  assert.deepEqual(await receivedOf(a, 'call:incoming'), [], 'joining a call in progress rings nobody');
});

test('a dropped caller link cancels the ring', async () => {
  a.emit('voice:join', { channelId: dm.voice.id });
  await nextEvent(b, 'call:incoming');
  await svc.api('POST', '/test/drop-sockets', { body: { userId: anna.id } });
  assert.deepEqual(await nextEvent(b, 'call:cancelled'), { channelId: dm.voice.id });
  assert.deepEqual(await nextEvent(b, 'presence:update', (p) => p.status === 'OFFLINE'), { userId: anna.id, status: 'OFFLINE' });
});
