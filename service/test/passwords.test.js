'use strict';
// The password hashing cost as a setting: OWASP's N = 2^17 by default, lower for tests, and hashes
// stored at any earlier cost still verify.
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { createPasswords } = require('../src/auth/passwords');
const { loadConfig, ConfigError } = require('../src/config');

test('the cost is a setting with the recommended default and sane bounds', () => {
  assert.equal(loadConfig(['--memory'], {}).scryptCost, 17);
  assert.equal(loadConfig(['--memory', '--scrypt-cost', '12'], {}).scryptCost, 12);
  assert.equal(loadConfig(['--memory'], { TOVIK_SCRYPT_COST: '14' }).scryptCost, 14);
  for (const bad of ['9', '21', 'x', '16.5']) {
    assert.throws(() => loadConfig(['--memory', '--scrypt-cost', bad], {}), ConfigError, bad);
  }
});

test('hashes carry their cost, and hashes made at another cost keep verifying', async () => {
  const passwords = createPasswords({ cost: 12 });
  const hash = await passwords.hashPassword('Лучший пароль 1');
  assert.match(hash, /^scrypt\$4096\$8\$1\$/);
  assert.equal(await passwords.verifyPassword('Лучший пароль 1', hash), true);
  assert.equal(await passwords.verifyPassword('Лучший пароль 2', hash), false);

  // A row written before the cost was a setting: N = 2^15, r = 8, p = 1, in the same layout.
  const salt = crypto.randomBytes(16);
  const key = crypto.scryptSync('old password', salt, 32, { N: 2 ** 15, r: 8, p: 1, maxmem: 64 * 1024 * 1024 });
  const old = ['scrypt', 32768, 8, 1, salt.toString('base64'), key.toString('base64')].join('$');
  assert.equal(await passwords.verifyPassword('old password', old), true);
  assert.equal(await passwords.verifyPassword('old passwort', old), false);
  const stronger = createPasswords({ cost: 17 });
  assert.equal(await stronger.verifyPassword('old password', old), true);
  assert.equal(await stronger.verifyPassword('Лучший пароль 1', hash), true);
});

test('the default cost hashes at N = 2^17', async () => {
  const hash = await createPasswords().hashPassword('slow but strong');
  assert.match(hash, /^scrypt\$131072\$8\$1\$/);
});

test('damaged rows fail to verify instead of throwing or allocating without bound', async () => {
  const passwords = createPasswords({ cost: 10 });
  const good = await passwords.hashPassword('pw');
  const [, , , , salt, key] = good.split('$');
  for (const stored of [`scrypt$3$8$1$${salt}$${key}`, `scrypt$${2 ** 30}$8$1$${salt}$${key}`,
    `scrypt$1024$999$1$${salt}$${key}`, `scrypt$1024$8$1$${salt}$`, `bcrypt$1024$8$1$${salt}$${key}`, '', `scrypt$1024$8$1$${salt}$AAAA`]) {
    assert.equal(await passwords.verifyPassword('pw', stored), false, stored);
  }
});
