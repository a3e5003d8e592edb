'use strict';
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

const SECRET_NAME = 'access-token-key';

// The access-token signing key. With the embedded database it lives in the data folder
// (owner-only), so access tokens stay valid across restarts, and an in-memory service makes a
// new one each run. With a shared database it lives there, so that every node signs and checks
// with the same key.
async function loadSigningKey(config, store) {
  if (config.database) {
    return Buffer.from(await store.secrets.getOrCreate(SECRET_NAME, () => crypto.randomBytes(32).toString('base64')), 'base64');
  }
  const { dataDir } = config;
  if (!dataDir) return crypto.randomBytes(32);
  const file = path.join(dataDir, 'access-token.key');
  try {
    const key = Buffer.from(fs.readFileSync(file, 'utf8').trim(), 'base64');
    if (key.length >= 32) return key;
  } catch (err) {
    if (err.code !== 'ENOENT') throw err;
  }
  const key = crypto.randomBytes(32);
  fs.mkdirSync(dataDir, { recursive: true, mode: 0o700 });
  fs.writeFileSync(file, `${key.toString('base64')}\n`, { mode: 0o600 });
  return key;
}

module.exports = { loadSigningKey };
