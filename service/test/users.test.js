'use strict';
const { test, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService } = require('./support/service');
const { registerUser, PASSWORD } = require('./support/people');

let svc;
let anna;
before(async () => { svc = await startService(); });
after(() => svc.stop());
beforeEach(async () => {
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
