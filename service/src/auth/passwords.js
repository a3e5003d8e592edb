'use strict';
const crypto = require('node:crypto');

// scrypt with r = 8, p = 1 and N = 2^cost. The cost is a setting: OWASP's minimum, N = 2^17,
// is the default (128 MiB and a few hundred milliseconds per hash); tests run with a lower one.
// A stored hash names its own parameters, so hashes made at another cost keep verifying.
const DEFAULT_COST = 17;
const MIN_COST = 10;
const MAX_COST = 20;
const R = 8;
const P = 1;
const KEY_LENGTH = 32;

// Node refuses to run scrypt past maxmem; give it what these parameters need and a little more.
function memoryFor(N, r, p) {
  return 128 * r * (N + p) + 1024 * 1024;
}

function scrypt(password, salt, { N, r, p }) {
  return new Promise((resolve, reject) => {
    crypto.scrypt(password.normalize('NFC'), salt, KEY_LENGTH, { N, r, p, maxmem: memoryFor(N, r, p) }, (err, key) =>
      (err ? reject(err) : resolve(key)));
  });
}

// Parameters read from a stored hash, or null when they are not ones this service would use
// (a damaged row must not make it allocate gigabytes).
function storedParams(N, r, p) {
  const params = { N: Number(N), r: Number(r), p: Number(p) };
  const powerOfTwo = Number.isInteger(params.N) && params.N >= 2 && (params.N & (params.N - 1)) === 0;
  if (!powerOfTwo || params.N > 2 ** MAX_COST || !Number.isInteger(params.r) || params.r < 1 || params.r > 32
      || !Number.isInteger(params.p) || params.p < 1 || params.p > 16) return null;
  return params;
}

function createPasswords({ cost = DEFAULT_COST } = {}) {
  const params = { N: 2 ** cost, r: R, p: P };

  async function hashPassword(password) {
    const salt = crypto.randomBytes(16);
    const key = await scrypt(password, salt, params);
    return ['scrypt', params.N, params.r, params.p, salt.toString('base64'), key.toString('base64')].join('$');
  }

  async function verifyPassword(password, stored) {
    const [scheme, N, r, p, salt, key] = String(stored).split('$');
    const used = storedParams(N, r, p);
    if (scheme !== 'scrypt' || !used || !salt || !key) return false;
    const expected = Buffer.from(key, 'base64');
    const actual = await scrypt(password, Buffer.from(salt, 'base64'), used);
    return expected.length === actual.length && crypto.timingSafeEqual(actual, expected);
  }

  // Spent on sign-ins for unknown names so that they take as long as wrong passwords.
  let dummyHash;
  async function burnPasswordCheck(password) {
    dummyHash ??= await hashPassword('not-a-real-password');
    await verifyPassword(password, dummyHash);
  }

  return { hashPassword, verifyPassword, burnPasswordCheck, cost };
}

module.exports = { createPasswords, DEFAULT_COST, MIN_COST, MAX_COST };
