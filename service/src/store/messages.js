'use strict';
const { newId } = require('../ids');
const { nowIso } = require('../clock');
const { toMessage } = require('./records');

const SELECT_WITH_AUTHOR = `SELECT m.*, u.id AS a_id, u.username AS a_username,
  u.display_name AS a_display_name, u.avatar_url AS a_avatar_url, u.status_text AS a_status_text
  FROM messages m JOIN users u ON u.id = m.author_id`;

const COLUMNS = '(id, channel_id, author_id, content, sticker_id, client_temp_id, created_at)';
// Rows per statement when filling a channel: well under either database's parameter limit.
const SEED_BATCH = 500;

function createMessageStore(db) {
  const byId = (id) => db.get(`${SELECT_WITH_AUTHOR} WHERE m.id = ?`, [id]);

  // Stores a message and returns it with `created` false when this author already sent one
  // with the same clientTempId (a retry after a lost acknowledgement). The unique index decides,
  // so two copies racing in through different nodes still store one.
  async function add({ channelId, authorId, content, stickerId, clientTempId }) {
    const inserted = await db.get(`INSERT INTO messages ${COLUMNS} VALUES (?, ?, ?, ?, ?, ?, ?)
      ON CONFLICT (author_id, client_temp_id) WHERE client_temp_id IS NOT NULL DO NOTHING RETURNING id`,
    [newId(), channelId, authorId, content, stickerId ?? null, clientTempId ?? null, nowIso()]);
    if (inserted) return { message: toMessage(await byId(inserted.id)), created: true };
    const first = await db.get(`${SELECT_WITH_AUTHOR} WHERE m.author_id = ? AND m.client_temp_id = ?`, [authorId, clientTempId]);
    return { message: toMessage(first), created: false };
  }

  // Appends plain texts by one author in one transaction, oldest first.
  function seed(channelId, authorId, contents) {
    return db.transaction(async (q) => {
      for (let start = 0; start < contents.length; start += SEED_BATCH) {
        const batch = contents.slice(start, start + SEED_BATCH);
        const values = batch.flatMap((content) => [newId(), channelId, authorId, content, null, null, nowIso()]);
        await q.run(`INSERT INTO messages ${COLUMNS} VALUES ${batch.map(() => '(?, ?, ?, ?, ?, ?, ?)').join(', ')}`, values);
      }
    });
  }

  // The latest `limit` messages, oldest first.
  async function history(channelId, limit) {
    const rows = await db.all(`${SELECT_WITH_AUTHOR} WHERE m.channel_id = ? ORDER BY m.seq DESC LIMIT ?`, [channelId, limit]);
    return rows.reverse().map(toMessage);
  }

  // What followed `afterId` in the channel, oldest first, at most `limit`; null when `afterId`
  // names no message of that channel (never one, or gone).
  async function after(channelId, afterId, limit) {
    const anchor = await db.get('SELECT seq FROM messages WHERE id = ? AND channel_id = ?', [afterId, channelId]);
    if (!anchor) return null;
    return (await db.all(`${SELECT_WITH_AUTHOR} WHERE m.channel_id = ? AND m.seq > ? ORDER BY m.seq LIMIT ?`,
      [channelId, anchor.seq, limit])).map(toMessage);
  }

  return { add, seed, history, after };
}

module.exports = { createMessageStore };
