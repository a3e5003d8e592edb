'use strict';
const { test, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService } = require('./support/service');
const { registerUser, befriend, PASSWORD } = require('./support/people');
const { connect, nextEvent, closeAll } = require('./support/sockets');

let svc;
let anna;
before(async () => { svc = await startService(); });
after(async () => { closeAll(); await svc.stop(); });
beforeEach(async () => {
  closeAll();
  await svc.api('POST', '/test/reset');
  anna = await registerUser(svc, 'anna');
});

const patch = (body) => svc.api('PATCH', '/api/users/me', { token: anna.token, body });
const rename = (username) => svc.api('POST', '/api/users/me/username', { token: anna.token, body: { username } });

test('the profile takes exactly one of display name or status text, trimmed', async () => {
  assert.equal((await patch({ displayName: '  Анна К.  ' })).body.displayName, 'Анна К.');
  assert.equal((await patch({ statusText: ' в отпуске ' })).body.statusText, 'в отпуске');
  assert.equal((await patch({ statusText: '   ' })).body.statusText, null);
  const me = (await svc.api('GET', '/api/auth/me', { token: anna.token })).body;
  assert.deepEqual([me.displayName, me.statusText], ['Анна К.', null]);

  const refused = [
    [{}, 'VALIDATION_FAILED'],
    [{ displayName: 'A', statusText: 'B' }, 'VALIDATION_FAILED'],
    [{ displayName: '   ' }, 'INVALID_DISPLAY_NAME'],
    [{ displayName: 'x'.repeat(65) }, 'INVALID_DISPLAY_NAME'],
    // Direction controls would turn round the fixed sentences the name is shown in.
    [{ displayName: '\u202Eанна' }, 'INVALID_DISPLAY_NAME'],
    [{ displayName: 'Анна\u2066 К.' }, 'INVALID_DISPLAY_NAME'],
    [{ displayName: '\u200Fанна' }, 'INVALID_DISPLAY_NAME'],
    [{ statusText: 42 }, 'INVALID_STATUS_TEXT'],
  ];
  for (const [body, code] of refused) {
    const res = await patch(body);
    assert.deepEqual([res.status, res.body.code], [400, code], JSON.stringify(body));
  }
});

test('a username changes once every 14 days; taken and invalid names are refused', async () => {
  await registerUser(svc, 'boris');
  assert.deepEqual((await rename('boris')).body, { code: 'USERNAME_TAKEN' });
  assert.deepEqual((await rename('an..na')).body, { code: 'INVALID_USERNAME', reasons: ['REPEATED_SEPARATOR'] });

  const changed = await rename('anna.k');
  assert.equal(changed.status, 200);
  assert.equal(changed.body.username, 'anna.k');
  assert.equal((await rename('anna.k')).status, 200, 'keeping the same name is no change');

  const early = await rename('anna.m');
  assert.equal(early.body.code, 'USERNAME_CHANGE_COOLDOWN');
  assert.match(early.body.nextAllowedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  const waitMs = Date.parse(early.body.nextAllowedAt) - Date.now();
  assert.ok(Math.abs(waitMs - 14 * 24 * 3600 * 1000) < 60_000, `cooldown is 14 days, got ${waitMs} ms`);

  await svc.api('POST', '/test/clock', { body: { advanceMs: 14 * 24 * 3600 * 1000 + 1000 } });
  const refreshed = await svc.api('POST', '/api/auth/refresh', { body: { refreshToken: anna.refreshToken } });
  anna.token = refreshed.body.accessToken;
  assert.equal((await rename('anna.m')).body.username, 'anna.m');
  assert.equal((await svc.api('POST', '/api/auth/login', { body: { identifier: 'anna.m', password: PASSWORD } })).status, 200);
});

// The "user:updated" records a socket has had so far: a marker sent to it now arrives after
// everything the service sent it before.
let markers = 0;
async function updatesHeard(socket, who) {
  const mark = ++markers;
  await svc.api('POST', '/test/emit', { body: { userId: who.id, event: 'test:marker', payload: { mark } } });
  await nextEvent(socket, 'test:marker', (p) => p.mark === mark);
  return socket.received.filter((r) => r.event === 'user:updated').map((r) => r.payload);
}

test('a new name or status reaches friends, space members and the user\'s own sockets, once each', async () => {
  const people = {};
  for (const name of ['boris', 'vera', 'gleb', 'dina']) people[name] = await registerUser(svc, name);
  // boris: friend, direct-message partner and member of the group; vera: member of the group
  // only; gleb: a former friend, so only the direct-message space is left; dina: nobody to anna.
  await befriend(svc, anna, people.boris);
  await befriend(svc, anna, people.gleb);
  await svc.api('DELETE', `/api/friends/${people.gleb.id}`, { token: anna.token });
  const space = (await svc.api('POST', '/api/spaces', { token: anna.token, body: { name: 'Клуб' } })).body;
  const { code } = (await svc.api('POST', `/api/spaces/${space.id}/invites`, { token: anna.token, body: {} })).body;
  for (const who of [people.boris, people.vera]) {
    await svc.api('POST', `/api/invites/${code}/accept`, { token: who.token, body: {} });
  }
  const listeners = [[anna, await connect(svc.base, anna.token)], [anna, await connect(svc.base, anna.token)]];
  for (const who of [people.boris, people.vera, people.gleb]) listeners.push([who, await connect(svc.base, who.token)]);
  const stranger = await connect(svc.base, people.dina.token);

  const renamed = { id: anna.id, username: 'anna', displayName: 'Анна К.', avatarUrl: null, statusText: null };
  const away = { ...renamed, statusText: 'в отпуске' };
  assert.equal((await patch({ displayName: 'Анна К.' })).status, 200);
  assert.equal((await patch({ statusText: ' в отпуске ' })).status, 200);
  for (const [who, socket] of listeners) {
    assert.deepEqual(await updatesHeard(socket, who), [renamed, away], who.user.username);
  }
  assert.deepEqual(await updatesHeard(stranger, people.dina), []);

  // The record is the one friend lists and member lists show.
  const friends = (await svc.api('GET', '/api/friends', { token: people.boris.token })).body;
  assert.deepEqual(friends.find((u) => u.id === anna.id), away);
  const [group] = (await svc.api('GET', '/api/spaces', { token: people.vera.token })).body;
  assert.deepEqual(group.members.find((u) => u.id === anna.id), away);
});

test('only a real change is announced, a new username included', async () => {
  const boris = await registerUser(svc, 'boris');
  await befriend(svc, anna, boris);
  const b = await connect(svc.base, boris.token);
  const busy = { id: anna.id, username: 'anna', displayName: 'anna', avatarUrl: null, statusText: 'на работе' };
  assert.equal((await patch({ statusText: 'на работе' })).status, 200);
  const unchanged = [{ displayName: ' anna ' }, { statusText: ' на работе ' }, { displayName: '' }, { displayName: 'A', statusText: 'B' }];
  for (const body of unchanged) await patch(body);
  assert.equal((await rename('anna')).status, 200);
  assert.deepEqual(await updatesHeard(b, boris), [busy]);

  assert.equal((await patch({ statusText: null })).status, 200);
  await patch({ statusText: '   ' });
  assert.equal((await rename('anna.k')).status, 200);
  const cleared = { ...busy, statusText: null };
  assert.deepEqual(await updatesHeard(b, boris), [busy, cleared, { ...cleared, username: 'anna.k' }]);
});
