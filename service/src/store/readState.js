'use strict';
const { nowIso } = require('../clock');
const { ApiError } = require('../errors');

// Where each user has read up to in each channel (the table read_positions, migrations.js).
// Without a position, what came before the user joined the space counts as read.

// Messages of others after the position (or, without one, after the user joined the space).
const UNREAD = `(SELECT COUNT(*) FROM messages m WHERE m.channel_id = c.id AND m.author_id != sm.user_id
  AND CASE WHEN r.message_seq IS NULL THEN m.created_at > sm.joined_at ELSE m.seq > r.message_seq END)`;

const STATES = `SELECT c.id AS channel_id, r.message_id, ${UNREAD} AS unread
  FROM space_members sm JOIN channels c ON c.space_id = sm.space_id
  LEFT JOIN read_positions r ON r.user_id = sm.user_id AND r.channel_id = c.id`;

function createReadStateStore(db) {
  const toState = (row) => ({ channelId: row.channel_id, lastReadMessageId: row.message_id ?? null, unreadCount: row.unread });

  // The user's read state of one channel; the caller has checked the membership.
  const stateWith = async (q, userId, channelId) => toState(await q.get(`${STATES} WHERE sm.user_id = ? AND c.id = ?`, [userId, channelId]));

  // Moves the user's position in the channel to the message, when that is further down than
  // where it is; `moved` says whether it did.
  function markRead(userId, channelId, messageId) {
    return db.transaction(async (q) => {
      const message = await q.get('SELECT seq, id FROM messages WHERE id = ? AND channel_id = ?', [messageId, channelId]);
      if (!message) throw new ApiError(404, 'MESSAGE_NOT_FOUND');
      const before = await q.get('SELECT message_seq FROM read_positions WHERE user_id = ? AND channel_id = ?', [userId, channelId]);
      const moved = !before || message.seq > before.message_seq;
      if (moved) {
        await q.run(`INSERT INTO read_positions (user_id, channel_id, message_seq, message_id, updated_at)
          VALUES (?, ?, ?, ?, ?)
          ON CONFLICT (user_id, channel_id) DO UPDATE SET message_seq = excluded.message_seq,
            message_id = excluded.message_id, updated_at = excluded.updated_at
          WHERE excluded.message_seq > read_positions.message_seq`, [userId, channelId, message.seq, message.id, nowIso()]);
      }
      return { state: await stateWith(q, userId, channelId), moved };
    });
  }

  // The spaces as listed for the user, each channel with the user's unread count and last-read id.
  async function withReadState(userId, spaces) {
    const states = new Map((await db.all(`${STATES} WHERE sm.user_id = ?`, [userId])).map((row) => [row.channel_id, toState(row)]));
    return spaces.map((space) => ({
      ...space,
      channels: space.channels.map((channel) => {
        const state = states.get(channel.id);
        return { ...channel, unreadCount: state?.unreadCount ?? 0, lastReadMessageId: state?.lastReadMessageId ?? null };
      }),
    }));
  }

  return { markRead, stateOf: (userId, channelId) => stateWith(db, userId, channelId), withReadState };
}

module.exports = { createReadStateStore };
