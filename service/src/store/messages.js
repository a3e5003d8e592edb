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

// How many of an `around` page of `limit` come before the message it is centred on.
const aroundBefore = (limit) => Math.floor((limit - 1) / 2);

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

  // The seq of a message of the channel, or null when it holds none of that id.
  async function seqOf(channelId, id) {
    const row = await db.get('SELECT seq FROM messages WHERE id = ? AND channel_id = ?', [id, channelId]);
    return row ? row.seq : null;
  }

  // The seq of a message of any channel, or null: a search reads on from its last match.
  async function seqOfAny(id) {
    const row = await db.get('SELECT seq FROM messages WHERE id = ?', [id]);
    return row ? row.seq : null;
  }

  // The latest `limit` messages, oldest first.
  async function history(channelId, limit) {
    const rows = await db.all(`${SELECT_WITH_AUTHOR} WHERE m.channel_id = ? ORDER BY m.seq DESC LIMIT ?`, [channelId, limit]);
    return rows.reverse().map(toMessage);
  }

  // What followed `afterId` in the channel, oldest first, at most `limit`; null when `afterId`
  // names no message of that channel (never one, or gone).
  async function after(channelId, afterId, limit) {
    const seq = await seqOf(channelId, afterId);
    if (seq === null) return null;
    return (await db.all(`${SELECT_WITH_AUTHOR} WHERE m.channel_id = ? AND m.seq > ? ORDER BY m.seq LIMIT ?`,
      [channelId, seq, limit])).map(toMessage);
  }

  // What came before `beforeId` in the channel: the latest `limit` of those, oldest first; null
  // when `beforeId` names no message of that channel.
  async function before(channelId, beforeId, limit) {
    const seq = await seqOf(channelId, beforeId);
    if (seq === null) return null;
    const rows = await db.all(`${SELECT_WITH_AUTHOR} WHERE m.channel_id = ? AND m.seq < ? ORDER BY m.seq DESC LIMIT ?`,
      [channelId, seq, limit]);
    return rows.reverse().map(toMessage);
  }

  // A page of `limit` centred on `aroundId`, oldest first: up to aroundBefore(limit) messages
  // before it, the message itself, and up to the rest after it; null when `aroundId` names no
  // message of that channel. A page with fewer before it starts the channel; one with fewer
  // after it ends it.
  async function around(channelId, aroundId, limit) {
    const seq = await seqOf(channelId, aroundId);
    if (seq === null) return null;
    const earlier = aroundBefore(limit);
    const older = await db.all(`${SELECT_WITH_AUTHOR} WHERE m.channel_id = ? AND m.seq < ? ORDER BY m.seq DESC LIMIT ?`,
      [channelId, seq, earlier]);
    const rest = await db.all(`${SELECT_WITH_AUTHOR} WHERE m.channel_id = ? AND m.seq >= ? ORDER BY m.seq LIMIT ?`,
      [channelId, seq, limit - earlier]);
    return [...older.reverse(), ...rest].map(toMessage);
  }

  return { add, seed, history, after, before, around, seqOfAny };
}

module.exports = { createMessageStore, aroundBefore };
