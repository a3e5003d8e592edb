'use strict';
const fs = require('node:fs');
const path = require('node:path');
const Database = require('better-sqlite3');
const { SCHEMA } = require('./schema');

// Opens the database. On disk it runs in WAL mode with full sync, so a write that has
// returned is on disk before the caller answers anyone: a killed process loses nothing
// that was acknowledged.
function openDatabase({ dataDir, memory }) {
  let db;
  if (memory) {
    db = new Database(':memory:');
  } else {
    fs.mkdirSync(dataDir, { recursive: true, mode: 0o700 });
    db = new Database(path.join(dataDir, 'tovik.db'));
    db.pragma('journal_mode = WAL');
    db.pragma('synchronous = FULL');
  }
  db.pragma('foreign_keys = ON');
  db.pragma('busy_timeout = 5000');
  db.exec(SCHEMA);
  return db;
}

const TABLES_IN_DELETE_ORDER = [
  'messages', 'invites', 'channels', 'space_members', 'spaces',
  'friend_requests', 'friendships', 'refresh_tokens', 'users',
];

function wipeDatabase(db) {
  db.transaction(() => {
    for (const table of TABLES_IN_DELETE_ORDER) db.prepare(`DELETE FROM ${table}`).run();
  })();
}

module.exports = { openDatabase, wipeDatabase };
