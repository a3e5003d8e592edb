'use strict';
const { test, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService } = require('./support/service');
const { registerUser, PASSWORD } = require('./support/people');
const { loadConfig, ConfigError } = require('../src/config');

let svc;
before(async () => { svc = await startService(); });
after(() => svc.stop());
beforeEach(() => svc.api('POST', '/test/reset'));

const register = (body) => svc.api('POST', '/api/auth/register', { body });
const login = (identifier, password) => svc.api('POST', '/api/auth/login', { body: { identifier, password } });

test('registration answers an AuthResult whose tokens work, and sign-in by username or e-mail', async () => {
  const res = await register({ email: 'Anna@Example.test', username: 'anna', password: PASSWORD });
  assert.equal(res.status, 201);
  assert.deepEqual(Object.keys(res.body).sort(), ['accessToken', 'refreshToken', 'user']);
  assert.deepEqual(res.body.user, {
    id: res.body.user.id, username: 'anna', displayName: 'anna', avatarUrl: null, statusText: null, email: 'anna@example.test',
  });
  const me = await svc.api('GET', '/api/auth/me', { token: res.body.accessToken });
  assert.deepEqual(me.body, res.body.user);

  for (const identifier of ['anna', ' ANNA@example.test ']) {
    const signedIn = await login(identifier, PASSWORD);
    assert.equal(signedIn.status, 200, identifier);
    assert.equal(signedIn.body.user.id, res.body.user.id);
  }
});

test('each broken username or password rule is reported by its reason code', async () => {
  const cases = [
    ['ab', PASSWORD, 'INVALID_USERNAME', ['BAD_LENGTH']],
    ['a'.repeat(33), PASSWORD, 'INVALID_USERNAME', ['BAD_LENGTH']],
    ['Anna', PASSWORD, 'INVALID_USERNAME', ['BAD_CHARS']],
    ['ан-на', PASSWORD, 'INVALID_USERNAME', ['BAD_CHARS', 'NO_LETTER']],
    ['12345', PASSWORD, 'INVALID_USERNAME', ['NO_LETTER']],
    ['_anna', PASSWORD, 'INVALID_USERNAME', ['BAD_EDGES']],
    ['anna.', PASSWORD, 'INVALID_USERNAME', ['BAD_EDGES']],
    ['an..na', PASSWORD, 'INVALID_USERNAME', ['REPEATED_SEPARATOR']],
    ['an._na', PASSWORD, 'INVALID_USERNAME', ['REPEATED_SEPARATOR']],
    ['admin', PASSWORD, 'INVALID_USERNAME', ['RESERVED']],
    ['anna', 'short1', 'WEAK_PASSWORD', ['TOO_SHORT']],
    ['anna', 'Password123', 'WEAK_PASSWORD', ['TOO_COMMON']],
    ['anna', 'xx-ANNA-xx-42', 'WEAK_PASSWORD', ['CONTAINS_USERNAME']],
    ['anna', 'anna', 'WEAK_PASSWORD', ['TOO_SHORT', 'CONTAINS_USERNAME']],
    ['x', 'short', 'INVALID_USERNAME', ['BAD_LENGTH', 'TOO_SHORT']],
  ];
  for (const [username, password, code, reasons] of cases) {
    const res = await register({ email: 'r@example.test', username, password });
    assert.equal(res.status, 400, username);
    assert.deepEqual(res.body, { code, reasons }, `${username} / ${password}`);
  }
  for (const username of ['a.b', 'anna_k.2', 'x'.repeat(32)]) {
    assert.equal((await register({ email: `${username}@example.test`, username, password: PASSWORD })).status, 201, username);
  }
});

test('taken names and addresses, bad e-mail and missing fields are refused with codes', async () => {
  await registerUser(svc, 'anna');
  const cases = [
    [{ email: 'other@example.test', username: 'anna', password: PASSWORD }, 409, 'USERNAME_TAKEN'],
    [{ email: 'ANNA@example.test', username: 'anna2', password: PASSWORD }, 409, 'EMAIL_TAKEN'],
    [{ email: 'not-an-address', username: 'anna3', password: PASSWORD }, 400, 'INVALID_EMAIL'],
    [{ username: 'anna3', password: PASSWORD }, 400, 'INVALID_EMAIL'],
    [{ email: 'b@example.test', password: PASSWORD }, 400, 'INVALID_USERNAME'],
    [{ email: 'b@example.test', username: 'anna3', password: 12345678 }, 400, 'WEAK_PASSWORD'],
  ];
  for (const [body, status, code] of cases) {
    const res = await register(body);
    assert.equal(res.status, status, JSON.stringify(body));
    assert.equal(res.body.code, code, JSON.stringify(body));
  }
});

test('a configured sign-up code is required', async () => {
  await svc.api('POST', '/test/config', { body: { signupCode: 'friends-only' } });
  const body = { email: 'anna@example.test', username: 'anna', password: PASSWORD };
  for (const signupCode of [undefined, 'wrong']) {
    const res = await register({ ...body, signupCode });
    assert.deepEqual([res.status, res.body.code], [403, 'INVALID_SIGNUP_CODE']);
  }
  assert.equal((await register({ ...body, signupCode: ' friends-only ' })).status, 201);
});

test('wrong passwords answer INVALID_CREDENTIALS, and too many for one name from one address answer 429', async () => {
  await registerUser(svc, 'anna');
  await svc.api('POST', '/test/config', { body: { loginMaxFailures: 3, loginWindowSeconds: 60 } });
  // A name counts as the account lookup reads it, and a name nobody holds counts the same way.
  const tries = [['anna', 'wrong password'], [' ANNA ', 'wrong again'], ['anna', ''], ['nobody', PASSWORD], ['Nobody', ''], ['nobody', 'x']];
  for (const [identifier, password] of tries) {
    assert.deepEqual((await login(identifier, password)).body, { code: 'INVALID_CREDENTIALS' }, identifier);
  }
  for (const identifier of ['anna', 'nobody']) {
    const limited = await login(identifier, PASSWORD);
    assert.equal(limited.status, 429, identifier);
    const wait = Number(limited.headers.get('retry-after'));
    assert.ok(wait >= 1 && wait <= 60, `Retry-After ${wait}`);
    assert.deepEqual(limited.body, { code: 'TOO_MANY_ATTEMPTS', retryAfter: wait }, 'no status member that would override the HTTP status');
  }

  await svc.api('POST', '/test/clock', { body: { advanceMs: 61_000 } });
  assert.equal((await login('anna', PASSWORD)).status, 200);
});

test('one person\'s ten wrong passwords lock their own name only, not the others at the same address', async () => {
  await registerUser(svc, 'anna');
  await registerUser(svc, 'boris');
  for (let i = 1; i <= 9; i++) assert.equal((await login('anna', `wrong ${i}`)).status, 401);
  assert.equal((await login('anna', PASSWORD)).status, 200, 'nine failures leave the name open');
  assert.equal((await login('anna', 'wrong 10')).status, 401);
  assert.equal((await login('anna', PASSWORD)).status, 429, 'the tenth locks it, the right password included');

  assert.equal((await login('boris', PASSWORD)).status, 200, 'the same address, another name');
  assert.equal((await login('boris', 'wrong')).status, 401);
});

test('failures across all names lock the whole address at its own ceiling until the window passes', async () => {
  await registerUser(svc, 'anna');
  await svc.api('POST', '/test/config', { body: { loginMaxFailures: 3, loginMaxAddressFailures: 5, loginWindowSeconds: 60 } });
  // No single name reaches its own ceiling of three.
  for (const identifier of ['anna', 'boris', 'anna', 'boris', 'gleb']) {
    assert.equal((await login(identifier, 'guess')).status, 401, identifier);
  }
  const body = { email: 'vera@example.test', username: 'vera', password: PASSWORD };
  for (const res of [await login('anna', PASSWORD), await login('vera', PASSWORD), await register(body)]) {
    assert.deepEqual([res.status, res.body.code], [429, 'TOO_MANY_ATTEMPTS']);
  }

  await svc.api('POST', '/test/clock', { body: { advanceMs: 61_000 } });
  assert.equal((await login('anna', PASSWORD)).status, 200);
  assert.equal((await register(body)).status, 201);
});

test('the address ceiling is a setting, five times the per-name ceiling unless set', () => {
  const cases = [
    [[], {}, { maxFailures: 10, maxAddressFailures: 50, windowSeconds: 900 }],
    [['--login-max-failures', '4'], {}, { maxFailures: 4, maxAddressFailures: 20, windowSeconds: 900 }],
    [['--login-max-address-failures', '12'], { TOVIK_LOGIN_MAX_ADDRESS_FAILURES: '30' }, { maxFailures: 10, maxAddressFailures: 12, windowSeconds: 900 }],
    [[], { TOVIK_LOGIN_MAX_ADDRESS_FAILURES: '30' }, { maxFailures: 10, maxAddressFailures: 30, windowSeconds: 900 }],
  ];
  for (const [args, env, login] of cases) {
    assert.deepEqual(loadConfig(['--memory', ...args], env).login, login, args.join(' '));
  }
  assert.throws(() => loadConfig(['--memory', '--login-max-address-failures', '0'], {}), ConfigError);
});

test('behind a trusted proxy the client is the address it forwards; from anyone else the header counts for nothing', async () => {
  const behind = await startService({ args: ['--trust-proxy', '127.0.0.1', '--trust-proxy', '10.0.0.5', '--login-max-failures', '2'] });
  try {
    await registerUser(behind, 'anna');
    const from = (forwardedFor) => behind.api('POST', '/api/auth/login', {
      headers: { 'X-Forwarded-For': forwardedFor }, body: { identifier: 'anna', password: 'wrong' },
    });
    for (let i = 0; i < 2; i++) assert.equal((await from('203.0.113.7')).status, 401);
    // The nearest address a trusted proxy did not write is the client; what came before it is
    // whatever the client put in the header.
    const cases = [
      ['203.0.113.7', 429],
      ['198.51.100.9, 203.0.113.7', 429],
      ['203.0.113.7, 10.0.0.5', 429],
      ['203.0.113.7, 198.51.100.2', 401],
      ['198.51.100.3', 401],
    ];
    for (const [forwardedFor, status] of cases) assert.equal((await from(forwardedFor)).status, status, forwardedFor);
  } finally {
    await behind.stop();
  }

  await registerUser(svc, 'anna');
  await svc.api('POST', '/test/config', { body: { loginMaxFailures: 2 } });
  for (const forwardedFor of ['203.0.113.7', '198.51.100.2']) {
    const res = await svc.api('POST', '/api/auth/login', { headers: { 'X-Forwarded-For': forwardedFor }, body: { identifier: 'anna', password: 'wrong' } });
    assert.equal(res.status, 401);
  }
  assert.equal((await login('anna', PASSWORD)).status, 429, 'an untrusted sender cannot dodge its count');
});

test('a refresh token works once: refreshing rotates it and the old one is refused', async () => {
  const anna = await registerUser(svc, 'anna');
  const first = await svc.api('POST', '/api/auth/refresh', { body: { refreshToken: anna.refreshToken } });
  assert.equal(first.status, 200);
  assert.deepEqual(Object.keys(first.body).sort(), ['accessToken', 'refreshToken']);
  assert.notEqual(first.body.refreshToken, anna.refreshToken);
  assert.equal((await svc.api('GET', '/api/auth/me', { token: first.body.accessToken })).status, 200);

  const replay = await svc.api('POST', '/api/auth/refresh', { body: { refreshToken: anna.refreshToken } });
  assert.deepEqual([replay.status, replay.body.code], [401, 'INVALID_REFRESH_TOKEN']);

  const logout = await svc.api('POST', '/api/auth/logout', { body: { refreshToken: first.body.refreshToken } });
  assert.equal(logout.status, 200);
  const afterLogout = await svc.api('POST', '/api/auth/refresh', { body: { refreshToken: first.body.refreshToken } });
  assert.equal(afterLogout.status, 401);
  assert.equal((await svc.api('POST', '/api/auth/refresh', { body: {} })).status, 401);
});

test('access tokens expire after their configured lifetime and are checked on every request', async () => {
  await svc.api('POST', '/test/config', { body: { accessTtlSeconds: 60 } });
  const anna = await registerUser(svc, 'anna');
  assert.equal((await svc.api('GET', '/api/auth/me', { token: anna.token })).status, 200);
  await svc.api('POST', '/test/clock', { body: { advanceMs: 61_000 } });
  const expired = await svc.api('GET', '/api/friends', { token: anna.token });
  assert.deepEqual([expired.status, expired.body.code], [401, 'TOKEN_EXPIRED']);

  const [h, , s] = anna.token.split('.');
  const forged = `${h}.${Buffer.from(JSON.stringify({ sub: anna.id, exp: 9e9 })).toString('base64url')}.${s}`;
  for (const token of [forged, 'garbage', undefined]) {
    const res = await svc.api('GET', '/api/auth/me', { token });
    assert.equal(res.status, 401);
    assert.match(res.body.code, /^(INVALID_TOKEN|UNAUTHORIZED)$/);
  }
});

test('malformed requests get a 4xx with a code and the service keeps serving', async () => {
  const cases = [
    ['POST', '/api/auth/login', { raw: '{not json' }, 400, 'INVALID_JSON'],
    ['POST', '/api/auth/login', { raw: '[1,2]' }, 400, 'INVALID_BODY'],
    ['POST', '/api/auth/login', { body: { identifier: 5 } }, 400, 'VALIDATION_FAILED'],
    ['POST', '/api/auth/register', { raw: `{"email":"${'x'.repeat(70_000)}"}` }, 413, 'PAYLOAD_TOO_LARGE'],
    ['GET', '/api/no/such/thing', {}, 404, 'NOT_FOUND'],
    ['DELETE', '/api/auth/login', {}, 405, 'METHOD_NOT_ALLOWED'],
    ['GET', '/api/channels/%E0%A4%A/messages', {}, 400, 'BAD_PATH'],
  ];
  for (const [method, path, options, status, code] of cases) {
    const res = await svc.api(method, path, options);
    assert.deepEqual([res.status, res.body?.code], [status, code], `${method} ${path}`);
  }
  assert.equal((await svc.api('POST', '/api/auth/login', { body: { identifier: 'x', password: 'y' } })).status, 401);
});
