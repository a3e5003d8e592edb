'use strict';
const { newId } = require('../ids');
const { nowIso } = require('../clock');
const { ApiError } = require('../errors');
const { toUser, toPublicUser } = require('./records');

function createUserStore(db) {
  const byId = db.prepare('SELECT * FROM users WHERE id = ?');
  const byUsername = db.prepare('SELECT * FROM users WHERE username = ?');
  const byEmail = db.prepare('SELECT * FROM users WHERE email = ?');
  const insert = db.prepare(`INSERT INTO users
    (id, username, email, display_name, password_hash, created_at)
    VALUES (@id, @username, @email, @displayName, @passwordHash, @createdAt)`);

  function create({ username, email, passwordHash }) {
    // Checked inside the same synchronous step as the insert, so two racing sign-ups
    // cannot both pass; the UNIQUE constraints stay as the last guard.
    if (byUsername.get(username)) throw new ApiError(409, 'USERNAME_TAKEN');
    if (byEmail.get(email)) throw new ApiError(409, 'EMAIL_TAKEN');
    const id = newId();
    insert.run({ id, username, email, displayName: username, passwordHash, createdAt: nowIso() });
    return byId.get(id);
  }

  function findByIdentifier(identifier) {
    const key = identifier.trim().toLowerCase();
    return key.includes('@') ? byEmail.get(key) : byUsername.get(key);
  }

  function updateProfile(id, fields) {
    if ('displayName' in fields) {
      db.prepare('UPDATE users SET display_name = ? WHERE id = ?').run(fields.displayName, id);
    }
    if ('statusText' in fields) {
      db.prepare('UPDATE users SET status_text = ? WHERE id = ?').run(fields.statusText, id);
    }
    return byId.get(id);
  }

  function changeUsername(id, username) {
    const taken = byUsername.get(username);
    if (taken && taken.id !== id) throw new ApiError(409, 'USERNAME_TAKEN');
    db.prepare('UPDATE users SET username = ?, username_changed_at = ? WHERE id = ?')
      .run(username, nowIso(), id);
    return byId.get(id);
  }

  return {
    get: (id) => byId.get(id),
    getByUsername: (username) => byUsername.get(username),
    create,
    findByIdentifier,
    updateProfile,
    changeUsername,
    toUser,
    toPublicUser,
  };
}

module.exports = { createUserStore };
