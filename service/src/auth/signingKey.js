'use strict';
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

// The access-token signing key lives in the data folder (owner-only), so access tokens stay
// valid across restarts; an in-memory service makes a new one each run.
function loadSigningKey(dataDir) {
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
