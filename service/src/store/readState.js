'use strict';
const { nowIso } = require('../clock');
const { ApiError } = require('../errors');

// Where each user has read up to in each channel: the last message read, kept by its `seq`, so
// the position only ever moves down the channel and outlives the message itself. Without a
// position, what came before the user joined the space counts as read.
const SCHEMA = `
CREATE TABLE IF NOT EXISTS read_positions (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
  message_seq INTEGER NOT NULL,
  message_id TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (user_id, channel_id)
);
`;

// Messages of others after the position (or, without one, after the user joined the space).
const UNREAD = `(SELECT COUNT(*) FROM messages m WHERE m.channel_id = c.id AND m.author_id != sm.user_id
  AND CASE WHEN r.message_seq IS NULL THEN m.created_at > sm.joined_at ELSE m.seq > r.message_seq END)`;

function createReadStateStore(db) {
  db.exec(SCHEMA);
  const ofUser = db.prepare(`SELECT c.id AS channel_id, r.message_id, ${UNREAD} AS unread
    FROM space_members sm JOIN channels c ON c.space_id = sm.space_id
    LEFT JOIN read_positions r ON r.user_id = sm.user_id AND r.channel_id = c.id
    WHERE sm.user_id = ?`);
  const ofChannel = db.prepare(`SELECT c.id AS channel_id, r.message_id, ${UNREAD} AS unread
    FROM channels c JOIN space_members sm ON sm.space_id = c.space_id AND sm.user_id = ?
    LEFT JOIN read_positions r ON r.user_id = sm.user_id AND r.channel_id = c.id
    WHERE c.id = ?`);
  const messageInChannel = db.prepare('SELECT seq, id FROM messages WHERE id = ? AND channel_id = ?');
  const position = db.prepare('SELECT message_seq FROM read_positions WHERE user_id = ? AND channel_id = ?');
  const upsert = db.prepare(`INSERT INTO read_positions (user_id, channel_id, message_seq, message_id, updated_at)
    VALUES (@userId, @channelId, @seq, @messageId, @at)
    ON CONFLICT (user_id, channel_id) DO UPDATE SET message_seq = excluded.message_seq,
      message_id = excluded.message_id, updated_at = excluded.updated_at
    WHERE excluded.message_seq > read_positions.message_seq`);

  const toState = (row) => ({ channelId: row.channel_id, lastReadMessageId: row.message_id ?? null, unreadCount: row.unread });

  // The user's read state of one channel; the caller has checked the membership.
  function stateOf(userId, channelId) {
    return toState(ofChannel.get(userId, channelId));
  }

  // Moves the user's position in the channel to the message, when that is further down than
  // where it is; `moved` says whether it did.
  const markRead = db.transaction((userId, channelId, messageId) => {
    const message = messageInChannel.get(messageId, channelId);
    if (!message) throw new ApiError(404, 'MESSAGE_NOT_FOUND');
    const before = position.get(userId, channelId);
    const moved = !before || message.seq > before.message_seq;
    if (moved) upsert.run({ userId, channelId, seq: message.seq, messageId: message.id, at: nowIso() });
    return { state: stateOf(userId, channelId), moved };
  });

  // The spaces as listed for the user, each channel with the user's unread count and last-read id.
  function withReadState(userId, spaces) {
    const states = new Map(ofUser.all(userId).map((row) => [row.channel_id, toState(row)]));
    return spaces.map((space) => ({
      ...space,
      channels: space.channels.map((channel) => {
        const state = states.get(channel.id);
        return { ...channel, unreadCount: state?.unreadCount ?? 0, lastReadMessageId: state?.lastReadMessageId ?? null };
      }),
    }));
  }

  return { markRead, stateOf, withReadState };
}

module.exports = { createReadStateStore };
