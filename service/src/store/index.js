'use strict';
const { openSqlite } = require('./sqlite/database');
const { openPostgres } = require('./postgres/database');
const { migrate } = require('./migrate');
const { createUserStore } = require('./users');
const { createRefreshTokenStore } = require('./refreshTokens');
const { createSpaceStore } = require('./spaces');
const { createFriendStore } = require('./friends');
const { createInviteStore } = require('./invites');
const { createMessageStore } = require('./messages');
const { createReadStateStore } = require('./readState');
const { createSecretStore } = require('./secrets');
const { createAttachmentStore } = require('./attachments');
const { createSearchStore } = require('./search');

const TABLES_IN_DELETE_ORDER = [
  'read_positions', 'message_reactions', 'attachments', 'messages', 'invites', 'channels', 'space_members', 'spaces',
  'friend_requests', 'friendships', 'refresh_tokens', 'users',
];

// The embedded SQLite database (on disk or in memory) or, with `database`, a PostgreSQL server.
function openDatabase(config) {
  return config.database ? openPostgres({ url: config.database }) : openSqlite(config);
}

// The service's store: one module per kind of record, each written once against the database
// interface both engines implement (get, all, run, transaction; "?" placeholders). Every
// operation is asynchronous. A new kind of record is a module here and a step at the end of
// migrations.js.
async function openStore(config) {
  const db = openDatabase(config);
  try {
    await migrate(db);
  } catch (err) {
    await db.close();
    throw err;
  }
  const spaces = createSpaceStore(db);
  const attachments = createAttachmentStore(db);
  return {
    users: createUserStore(db),
    refreshTokens: createRefreshTokenStore(db, { ttlSeconds: config.refreshTtlSeconds }),
    spaces,
    friends: createFriendStore(db, spaces),
    invites: createInviteStore(db, spaces),
    messages: createMessageStore(db, attachments),
    attachments,
    readState: createReadStateStore(db),
    secrets: createSecretStore(db),
    search: createSearchStore(db),
    // Every account and what hangs on it; the schema and the service's secrets stay.
    wipe: () => db.transaction(async (q) => {
      for (const table of TABLES_IN_DELETE_ORDER) await q.run(`DELETE FROM ${table}`);
    }),
    close: () => db.close(),
  };
}

module.exports = { openStore, openDatabase };
