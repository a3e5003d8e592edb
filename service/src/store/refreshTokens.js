'use strict';
const { randomToken, sha256 } = require('../ids');
const { now, nowIso } = require('../clock');

// Refresh tokens are random and only their hashes are kept; each one is good for a single
// refresh, which replaces it by a new one.
function createRefreshTokenStore(db, { ttlSeconds }) {
  const insert = db.prepare(
    'INSERT INTO refresh_tokens (token_hash, user_id, created_at, expires_at) VALUES (?, ?, ?, ?)');
  const take = db.prepare('DELETE FROM refresh_tokens WHERE token_hash = ? RETURNING user_id, expires_at');

  function issue(userId) {
    const token = randomToken(32);
    insert.run(sha256(token), userId, nowIso(), now() + ttlSeconds * 1000);
    return token;
  }

  // Returns the user id of a valid token and a new token in its place, or null.
  const rotate = db.transaction((token) => {
    const row = take.get(sha256(token));
    if (!row || row.expires_at <= now()) return null;
    return { userId: row.user_id, refreshToken: issue(row.user_id) };
  });

  function revoke(token) {
    take.get(sha256(token));
  }

  return { issue, rotate, revoke };
}

module.exports = { createRefreshTokenStore };
