'use strict';
const { randomToken, sha256 } = require('../ids');
const { now, nowIso } = require('../clock');

// Refresh tokens are random and only their hashes are kept; each one is good for a single
// refresh, which replaces it by a new one.
function createRefreshTokenStore(db, { ttlSeconds }) {
  async function issueWith(q, userId) {
    const token = randomToken(32);
    await q.run('INSERT INTO refresh_tokens (token_hash, user_id, created_at, expires_at) VALUES (?, ?, ?, ?)',
      [sha256(token), userId, nowIso(), now() + ttlSeconds * 1000]);
    return token;
  }

  const take = (q, token) => q.get('DELETE FROM refresh_tokens WHERE token_hash = ? RETURNING user_id, expires_at', [sha256(token)]);

  // The user id of a valid token and a new token in its place, or null.
  function rotate(token) {
    return db.transaction(async (q) => {
      const row = await take(q, token);
      if (!row || row.expires_at <= now()) return null;
      return { userId: row.user_id, refreshToken: await issueWith(q, row.user_id) };
    });
  }

  return {
    issue: (userId) => issueWith(db, userId),
    rotate,
    revoke: async (token) => { await take(db, token); },
  };
}

module.exports = { createRefreshTokenStore };
