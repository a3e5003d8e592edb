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
  // The first `limit` messages of a channel after one of its messages, oldest first; none when
  // that message is not one of the channel's.
  const anchorSeq = db.prepare('SELECT seq FROM messages WHERE id = ? AND channel_id = ?');
  const afterSeq = db.prepare(`${SELECT_WITH_AUTHOR} WHERE m.channel_id = ? AND m.seq > ?
    ORDER BY m.seq LIMIT ?`);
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
    // What followed `afterId` in the channel, oldest first, at most `limit`; null when `afterId`
    // names no message of that channel (never one, or gone).
    after(channelId, afterId, limit) {
      const anchor = anchorSeq.get(afterId, channelId);
      return anchor ? afterSeq.all(channelId, anchor.seq, limit).map(toMessage) : null;
    },
  };
}

module.exports = { createMessageStore };
