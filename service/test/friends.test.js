'use strict';
const { test, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService } = require('./support/service');
const { registerUser, befriend, dmSpaceOf } = require('./support/people');
const { connect, nextEvent, receivedOf, closeAll } = require('./support/sockets');

let svc;
let anna;
let boris;
before(async () => { svc = await startService(); });
after(async () => { closeAll(); await svc.stop(); });
beforeEach(async () => {
  closeAll();
  await svc.api('POST', '/test/reset');
  anna = await registerUser(svc, 'anna');
  boris = await registerUser(svc, 'boris');
});

const ask = (from, username) => svc.api('POST', '/api/friends/requests', { token: from.token, body: { username } });
const lists = async (who) => (await svc.api('GET', '/api/friends/requests', { token: who.token })).body;
const friendsOf = async (who) => (await svc.api('GET', '/api/friends', { token: who.token })).body;

test('a request is listed on both sides and accepting it makes friends with a direct-message space', async () => {
  assert.equal((await ask(anna, ' Boris ')).body.status, 'PENDING');
  const incoming = (await lists(boris)).incoming;
  assert.equal(incoming.length, 1);
  assert.deepEqual(incoming[0].user, { id: anna.id, username: 'anna', displayName: 'anna', avatarUrl: null, statusText: null });
  assert.equal((await lists(anna)).outgoing[0].user.id, boris.id);

  const accept = await svc.api('POST', `/api/friends/requests/${incoming[0].id}/accept`, { token: boris.token });
  assert.equal(accept.status, 200);
  assert.deepEqual((await friendsOf(anna)).map((u) => u.id), [boris.id]);
  assert.deepEqual((await friendsOf(boris)).map((u) => u.id), [anna.id]);
  assert.deepEqual(await lists(anna), { incoming: [], outgoing: [] });

  const dm = await dmSpaceOf(svc, boris, anna);
  assert.equal(dm.isDm, true);
  assert.deepEqual(dm.members.map((m) => m.id).sort(), [anna.id, boris.id].sort());
  assert.deepEqual(dm.channels.map((c) => c.type), ['TEXT', 'VOICE']);
});

test('friends are listed by name, letter case folded in every alphabet, Cyrillic first', async () => {
  const names = [['vera', 'Вера'], ['gleb', 'глеб'], ['dina', 'Анна'], ['egor', 'борис'], ['zoya', 'Zoya'], ['ivan', 'ivan']];
  for (const [username, displayName] of names) {
    const friend = await registerUser(svc, username);
    await svc.api('PATCH', '/api/users/me', { token: friend.token, body: { displayName } });
    await befriend(svc, anna, friend);
  }
  assert.deepEqual((await friendsOf(anna)).map((u) => u.displayName), ['Анна', 'борис', 'Вера', 'глеб', 'ivan', 'Zoya']);
});

test('asking someone who already asked you answers AUTO_ACCEPTED', async () => {
  await ask(anna, 'boris');
  assert.deepEqual((await ask(boris, 'anna')).body, { status: 'AUTO_ACCEPTED' });
  assert.equal((await friendsOf(anna)).length, 1);
  assert.deepEqual(await lists(boris), { incoming: [], outgoing: [] });
});

test('refused friend requests carry their codes', async () => {
  await ask(anna, 'boris');
  const vera = await registerUser(svc, 'vera');
  await befriend(svc, anna, vera);
  const cases = [
    ['nobody', 404, 'USER_NOT_FOUND'],
    ['anna', 400, 'CANNOT_FRIEND_SELF'],
    ['boris', 409, 'REQUEST_ALREADY_SENT'],
    ['vera', 409, 'ALREADY_FRIENDS'],
  ];
  for (const [username, status, code] of cases) {
    const res = await ask(anna, username);
    assert.deepEqual([res.status, res.body.code], [status, code], username);
  }
});

test('declining drops the request; only the addressee can accept; removal ends the friendship', async () => {
  await ask(anna, 'boris');
  const { id } = (await lists(boris)).incoming[0];
  const byWrongSide = await svc.api('POST', `/api/friends/requests/${id}/accept`, { token: anna.token });
  assert.deepEqual([byWrongSide.status, byWrongSide.body.code], [404, 'REQUEST_NOT_FOUND']);
  assert.equal((await svc.api('POST', `/api/friends/requests/${id}/decline`, { token: boris.token })).status, 200);
  assert.deepEqual(await lists(anna), { incoming: [], outgoing: [] });
  assert.equal((await svc.api('POST', `/api/friends/requests/${id}/decline`, { token: boris.token })).status, 404);

  const dm = await befriend(svc, anna, boris);
  assert.equal((await svc.api('DELETE', `/api/friends/${boris.id}`, { token: anna.token })).status, 200);
  assert.deepEqual(await friendsOf(boris), []);
  assert.equal((await svc.api('DELETE', `/api/friends/${boris.id}`, { token: anna.token })).status, 404);

  // Becoming friends again finds the old conversation.
  assert.equal((await befriend(svc, boris, anna)).id, dm.id);
});

test('removing a friend is heard live by both sides, and by nobody else', async () => {
  const vera = await registerUser(svc, 'vera');
  await befriend(svc, anna, boris);
  await befriend(svc, anna, vera);
  const a = await connect(svc.base, anna.token);
  const aSecond = await connect(svc.base, anna.token);
  const b = await connect(svc.base, boris.token);
  const v = await connect(svc.base, vera.token);

  assert.equal((await svc.api('DELETE', `/api/friends/${anna.id}`, { token: boris.token })).status, 200);
  assert.deepEqual(await nextEvent(a, 'friend:removed'), { userId: boris.id });
  assert.deepEqual(await nextEvent(aSecond, 'friend:removed'), { userId: boris.id });
  assert.deepEqual(await nextEvent(b, 'friend:removed'), { userId: anna.id }, "the remover's own sockets");
  assert.deepEqual(await receivedOf(v, 'friend:removed'), []);

  // A refused removal tells nobody.
  assert.equal((await svc.api('DELETE', `/api/friends/${anna.id}`, { token: boris.token })).status, 404);
  assert.deepEqual(await receivedOf(a, 'friend:removed'), []);
});
