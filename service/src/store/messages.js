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

function createMessageStore(db, attachments) {
  // Message records, each with its attachments (read for all the rows at once).
  async function records(q, rows) {
    const lists = await attachments.ofMessages(q, rows.map((row) => row.id));
    return rows.map((row) => ({ ...toMessage(row), attachments: lists.get(row.id) ?? [] }));
  }
  const one = async (q, row) => (await records(q, [row]))[0];

  // Stores a message with its uploads and returns it, with `created` false when this author
  // already sent one with the same clientTempId (a retry after a lost acknowledgement): the first
  // copy, which holds the uploads already. The unique index decides, so two copies racing in
  // through different nodes still store one. A message without uploads is one statement.
  function add(fields) {
    const attachmentIds = fields.attachmentIds ?? [];
    return attachmentIds.length ? db.transaction((q) => addWith(q, fields, attachmentIds)) : addWith(db, fields, []);
  }

  async function addWith(q, { channelId, authorId, content, stickerId, clientTempId }, attachmentIds) {
    const inserted = await q.get(`INSERT INTO messages ${COLUMNS} VALUES (?, ?, ?, ?, ?, ?, ?)
      ON CONFLICT (author_id, client_temp_id) WHERE client_temp_id IS NOT NULL DO NOTHING RETURNING id`,
    [newId(), channelId, authorId, content, stickerId ?? null, clientTempId ?? null, nowIso()]);
    if (inserted) {
      await attachments.attach(q, inserted.id, { channelId, authorId, attachmentIds });
      const row = await q.get(`${SELECT_WITH_AUTHOR} WHERE m.id = ?`, [inserted.id]);
      return { message: attachmentIds.length ? await one(q, row) : { ...toMessage(row), attachments: [] }, created: true };
    }
    const first = await q.get(`${SELECT_WITH_AUTHOR} WHERE m.author_id = ? AND m.client_temp_id = ?`, [authorId, clientTempId]);
    return { message: await one(q, first), created: false };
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
    return records(db, rows.reverse());
  }

  // What followed `afterId` in the channel, oldest first, at most `limit`; null when `afterId`
  // names no message of that channel (never one, or gone).
  async function after(channelId, afterId, limit) {
    const anchor = await db.get('SELECT seq FROM messages WHERE id = ? AND channel_id = ?', [afterId, channelId]);
    if (!anchor) return null;
    return records(db, await db.all(`${SELECT_WITH_AUTHOR} WHERE m.channel_id = ? AND m.seq > ? ORDER BY m.seq LIMIT ?`,
      [channelId, anchor.seq, limit]));
  }

  return { add, seed, history, after };
}

module.exports = { createMessageStore };
