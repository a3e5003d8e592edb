'use strict';
const { openDatabase, wipeDatabase } = require('./db');
const { createUserStore } = require('./users');
const { createRefreshTokenStore } = require('./refreshTokens');
const { createSpaceStore } = require('./spaces');
const { createFriendStore } = require('./friends');
const { createInviteStore } = require('./invites');
const { createMessageStore } = require('./messages');
const { createReadStateStore } = require('./readState');

function openStore(config) {
  const db = openDatabase(config);
  const spaces = createSpaceStore(db);
  return {
    db,
    users: createUserStore(db),
    refreshTokens: createRefreshTokenStore(db, { ttlSeconds: config.refreshTtlSeconds }),
    spaces,
    friends: createFriendStore(db, spaces),
    invites: createInviteStore(db, spaces),
    messages: createMessageStore(db),
    readState: createReadStateStore(db),
    wipe: () => wipeDatabase(db),
    close: () => db.close(),
  };
}

module.exports = { openStore };
