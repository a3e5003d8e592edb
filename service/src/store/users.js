'use strict';
const { newId } = require('../ids');
const { now, nowIso } = require('../clock');
const { ApiError } = require('../errors');
const { toUser, toPublicUser } = require('./records');

// Profile columns a caller may set, by field name; nothing else reaches the SQL.
const PROFILE_COLUMNS = { displayName: 'display_name', statusText: 'status_text' };

function createUserStore(db) {
  const byId = (q, id) => q.get('SELECT * FROM users WHERE id = ?', [id]);
  const byUsername = (q, username) => q.get('SELECT * FROM users WHERE username = ?', [username]);
  const byEmail = (q, email) => q.get('SELECT * FROM users WHERE email = ?', [email]);

  // The checks and the insert share one transaction, so two racing sign-ups cannot both pass.
  function create({ username, email, passwordHash }) {
    return db.transaction(async (q) => {
      if (await byUsername(q, username)) throw new ApiError(409, 'USERNAME_TAKEN');
      if (await byEmail(q, email)) throw new ApiError(409, 'EMAIL_TAKEN');
      const id = newId();
      await q.run(`INSERT INTO users (id, username, email, display_name, password_hash, created_at)
        VALUES (?, ?, ?, ?, ?, ?)`, [id, username, email, username, passwordHash, nowIso()]);
      return byId(q, id);
    });
  }

  function findByIdentifier(identifier) {
    const key = identifier.trim().toLowerCase();
    return key.includes('@') ? byEmail(db, key) : byUsername(db, key);
  }

  // One profile field; the row as it is afterwards.
  function updateProfile(id, field, value) {
    const column = PROFILE_COLUMNS[field];
    if (!column) throw new Error(`not a profile field: ${field}`);
    return db.get(`UPDATE users SET ${column} = ? WHERE id = ? RETURNING *`, [value, id]);
  }

  // The cooldown is checked in the same transaction as the change, so two renames sent at once
  // cannot both pass it.
  function changeUsername(id, username, { cooldownMs }) {
    return db.transaction(async (q) => {
      const row = await byId(q, id);
      if (row.username === username) return row;
      if (row.username_changed_at) {
        const nextAllowed = Date.parse(row.username_changed_at) + cooldownMs;
        if (now() < nextAllowed) {
          throw new ApiError(409, 'USERNAME_CHANGE_COOLDOWN', { nextAllowedAt: new Date(nextAllowed).toISOString() });
        }
      }
      const taken = await byUsername(q, username);
      if (taken) throw new ApiError(409, 'USERNAME_TAKEN');
      return q.get('UPDATE users SET username = ?, username_changed_at = ? WHERE id = ? RETURNING *', [username, nowIso(), id]);
    });
  }

  return {
    get: (id) => byId(db, id),
    getByUsername: (username) => byUsername(db, username),
    create,
    findByIdentifier,
    updateProfile,
    changeUsername,
    toUser,
    toPublicUser,
  };
}

module.exports = { createUserStore };
