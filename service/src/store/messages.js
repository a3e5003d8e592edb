'use strict';
const { newId } = require('../ids');
const { nowIso } = require('../clock');
const { toMessage } = require('./records');

const SELECT_WITH_AUTHOR = `SELECT m.*, u.id AS a_id, u.username AS a_username,
  u.display_name AS a_display_name, u.avatar_url AS a_avatar_url, u.status_text AS a_status_text
  FROM messages m JOIN users u ON u.id = m.author_id`;

function createMessageStore(db) {
  const byId = db.prepare(`${SELECT_WITH_AUTHOR} WHERE m.id = ?`);
  const byClientTempId = db.prepare(`${SELECT_WITH_AUTHOR} WHERE m.author_id = ? AND m.client_temp_id = ?`);
  const latest = db.prepare(`SELECT * FROM (${SELECT_WITH_AUTHOR} WHERE m.channel_id = ?
    ORDER BY m.seq DESC LIMIT ?) ORDER BY seq`);
  const insert = db.prepare(`INSERT INTO messages
    (id, channel_id, author_id, content, sticker_id, client_temp_id, created_at)
    VALUES (@id, @channelId, @authorId, @content, @stickerId, @clientTempId, @createdAt)`);

  // Stores a message and returns it with `created` false when this author already sent one
  // with the same clientTempId (a retry after a lost acknowledgement).
  const add = db.transaction(({ channelId, authorId, content, stickerId, clientTempId }) => {
    if (clientTempId) {
      const existing = byClientTempId.get(authorId, clientTempId);
      if (existing) return { message: toMessage(existing), created: false };
    }
    const id = newId();
    insert.run({
      id, channelId, authorId, content, stickerId: stickerId ?? null,
      clientTempId: clientTempId ?? null, createdAt: nowIso(),
    });
    return { message: toMessage(byId.get(id)), created: true };
  });

  return {
    add,
    history: (channelId, limit) => latest.all(channelId, limit).map(toMessage),
  };
}

module.exports = { createMessageStore };
