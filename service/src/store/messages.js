'use strict';
const { newId } = require('../ids');
const { nowIso } = require('../clock');
const { ApiError } = require('../errors');
const { toMessage } = require('./records');

// A message with its author and, for a reply, the message it answers with that one's author
// (absent once the original is deleted).
const SELECT_WITH_AUTHOR = `SELECT m.*, u.id AS a_id, u.username AS a_username,
  u.display_name AS a_display_name, u.avatar_url AS a_avatar_url, u.status_text AS a_status_text,
  r.id AS r_id, r.author_id AS r_author_id, r.content AS r_content, r.sticker_id AS r_sticker_id,
  ru.username AS r_username, ru.display_name AS r_display_name, ru.avatar_url AS r_avatar_url,
  ru.status_text AS r_status_text
  FROM messages m JOIN users u ON u.id = m.author_id
  LEFT JOIN messages r ON r.id = m.reply_to_id LEFT JOIN users ru ON ru.id = r.author_id`;

// The reactions of a run of one channel's messages, between two of its positions, in the order given.
const REACTIONS_BETWEEN = `SELECT x.message_id, x.emoji, x.user_id FROM message_reactions x
  JOIN messages m ON m.id = x.message_id WHERE m.channel_id = ? AND m.seq BETWEEN ? AND ? ORDER BY x.seq`;

const COLUMNS = '(id, channel_id, author_id, content, sticker_id, client_temp_id, created_at, reply_to_id)';
// Rows per statement when filling a channel: well under either database's parameter limit.
const SEED_BATCH = 500;

// Reaction rows (in the order they were given) → message id → [{emoji, count, userIds}], each
// emoji where it was first given.
function groupReactions(rows) {
  const byMessage = new Map();
  for (const { message_id: messageId, emoji, user_id: userId } of rows) {
    if (!byMessage.has(messageId)) byMessage.set(messageId, new Map());
    const emojis = byMessage.get(messageId);
    if (!emojis.has(emoji)) emojis.set(emoji, []);
    emojis.get(emoji).push(userId);
  }
  const lists = new Map();
  for (const [messageId, emojis] of byMessage) {
    lists.set(messageId, [...emojis].map(([emoji, userIds]) => ({ emoji, count: userIds.length, userIds })));
  }
  return lists;
}

// How many of an `around` page of `limit` come before the message it is centred on.
const aroundBefore = (limit) => Math.floor((limit - 1) / 2);

function createMessageStore(db, attachments) {
  // Rows of one channel in display order → messages with their reactions and attachments.
  async function complete(q, rows) {
    if (!rows.length) return [];
    const [reactions, files] = await Promise.all([
      q.all(REACTIONS_BETWEEN, [rows[0].channel_id, rows[0].seq, rows[rows.length - 1].seq]).then(groupReactions),
      attachments.ofMessages(q, rows.map((row) => row.id)),
    ]);
    return rows.map((row) => ({ ...toMessage(row, reactions.get(row.id) ?? []), attachments: files.get(row.id) ?? [] }));
  }

  async function getWith(q, id) {
    const row = await q.get(`${SELECT_WITH_AUTHOR} WHERE m.id = ?`, [id]);
    return row ? (await complete(q, [row]))[0] : undefined;
  }

  const sentBefore = (q, authorId, clientTempId) => (clientTempId == null ? undefined
    : q.get('SELECT id FROM messages WHERE author_id = ? AND client_temp_id = ?', [authorId, clientTempId]));

  const insert = (q, { channelId, authorId, content, stickerId, clientTempId, replyToId }) => q.get(
    `INSERT INTO messages ${COLUMNS} VALUES (?, ?, ?, ?, ?, ?, ?, ?)
      ON CONFLICT (author_id, client_temp_id) WHERE client_temp_id IS NOT NULL DO NOTHING RETURNING id`,
    [newId(), channelId, authorId, content, stickerId ?? null, clientTempId ?? null, nowIso(), replyToId ?? null]);

  // Stores a message and returns it with `created` false when this author already sent one
  // with the same clientTempId (a retry after a lost acknowledgement). The unique index decides,
  // so two copies racing in through different nodes still store one. A reply names a message of
  // the same channel (INVALID_REPLY otherwise); checked with the insert in one transaction, so the
  // message answered cannot go in between. So are the uploads it carries: each the author's own, to
  // that channel, not sent with another message (INVALID_ATTACHMENT otherwise). A retry finds its
  // first copy, which holds the uploads already, even when that one is gone.
  async function add(fields) {
    const attachmentIds = fields.attachmentIds ?? [];
    if (fields.replyToId == null && !attachmentIds.length) {
      const inserted = await insert(db, fields);
      const id = inserted ? inserted.id : (await sentBefore(db, fields.authorId, fields.clientTempId)).id;
      return { message: await getWith(db, id), created: Boolean(inserted) };
    }
    return db.transaction(async (q) => {
      const first = await sentBefore(q, fields.authorId, fields.clientTempId);
      if (first) return { message: await getWith(q, first.id), created: false };
      if (fields.replyToId != null) {
        const answered = await q.get('SELECT channel_id FROM messages WHERE id = ?', [fields.replyToId]);
        if (!answered || answered.channel_id !== fields.channelId) throw new ApiError(400, 'INVALID_REPLY');
      }
      const inserted = await insert(q, fields);
      await attachments.attach(q, inserted.id, { channelId: fields.channelId, authorId: fields.authorId, attachmentIds });
      return { message: await getWith(q, inserted.id), created: true };
    });
  }

  // Appends plain texts by one author in one transaction, oldest first.
  function seed(channelId, authorId, contents) {
    return db.transaction(async (q) => {
      for (let start = 0; start < contents.length; start += SEED_BATCH) {
        const batch = contents.slice(start, start + SEED_BATCH);
        const values = batch.flatMap((content) => [newId(), channelId, authorId, content, null, null, nowIso(), null]);
        await q.run(`INSERT INTO messages ${COLUMNS} VALUES ${batch.map(() => '(?, ?, ?, ?, ?, ?, ?, ?)').join(', ')}`, values);
      }
    });
  }

  // The latest `limit` messages, oldest first.
  async function history(channelId, limit) {
    const rows = await db.all(`${SELECT_WITH_AUTHOR} WHERE m.channel_id = ? ORDER BY m.seq DESC LIMIT ?`, [channelId, limit]);
    return complete(db, rows.reverse());
  }

  // What followed `afterId` in the channel, oldest first, at most `limit`; null when `afterId`
  // names no message of that channel (never one, or gone).
  async function after(channelId, afterId, limit) {
    const anchor = await db.get('SELECT seq FROM messages WHERE id = ? AND channel_id = ?', [afterId, channelId]);
    if (!anchor) return null;
    return complete(db, await db.all(`${SELECT_WITH_AUTHOR} WHERE m.channel_id = ? AND m.seq > ? ORDER BY m.seq LIMIT ?`,
      [channelId, anchor.seq, limit]));
  }

  // The `limit` messages that came before `beforeId` in the channel, oldest first; null as for `after`.
  async function before(channelId, beforeId, limit) {
    const anchor = await db.get('SELECT seq FROM messages WHERE id = ? AND channel_id = ?', [beforeId, channelId]);
    if (!anchor) return null;
    const rows = await db.all(`${SELECT_WITH_AUTHOR} WHERE m.channel_id = ? AND m.seq < ? ORDER BY m.seq DESC LIMIT ?`,
      [channelId, anchor.seq, limit]);
    return complete(db, rows.reverse());
  }

  // A page of `limit` centred on `aroundId`, oldest first: up to aroundBefore(limit) messages
  // before it, the message itself, and up to the rest after it; null when `aroundId` names no
  // message of that channel. A page with fewer before it starts the channel; one with fewer
  // after it ends it.
  async function around(channelId, aroundId, limit) {
    const anchor = await db.get('SELECT seq FROM messages WHERE id = ? AND channel_id = ?', [aroundId, channelId]);
    if (!anchor) return null;
    const earlier = aroundBefore(limit);
    const older = await db.all(`${SELECT_WITH_AUTHOR} WHERE m.channel_id = ? AND m.seq < ? ORDER BY m.seq DESC LIMIT ?`,
      [channelId, anchor.seq, earlier]);
    const rest = await db.all(`${SELECT_WITH_AUTHOR} WHERE m.channel_id = ? AND m.seq >= ? ORDER BY m.seq LIMIT ?`,
      [channelId, anchor.seq, limit - earlier]);
    return complete(db, [...older.reverse(), ...rest]);
  }

  // The position of a message of any channel, or null: a search reads on from its last match.
  async function seqOfAny(id) {
    const found = await db.get('SELECT seq FROM messages WHERE id = ?', [id]);
    return found ? found.seq : null;
  }

  // The stored row alone (no author, replies or reactions): who may act on the message.
  const row = (id) => db.get('SELECT id, channel_id, author_id, sticker_id, content FROM messages WHERE id = ?', [id]);

  // New text for a message; it is marked edited. The same text again changes nothing.
  async function edit(id, content) {
    await db.run('UPDATE messages SET content = ?, edited_at = ? WHERE id = ? AND content <> ?', [content, nowIso(), id, content]);
    return getWith(db, id);
  }

  // Deletes the message with its reactions and attachments; replies to it keep their place and
  // quote nothing. `removed` false when it was gone already; `attachmentIds` name the files that
  // go with it, for the caller to delete once this is committed.
  function remove(id) {
    return db.transaction(async (q) => {
      const attachmentIds = await attachments.idsOfMessage(q, id);
      const removed = (await q.run('DELETE FROM messages WHERE id = ?', [id])).changes > 0;
      return { removed, attachmentIds: removed ? attachmentIds : [] };
    });
  }

  // A user's reaction on or off; `changed` says whether it was not so before.
  async function react(id, userId, emoji, on) {
    const { changes } = on
      ? await db.run(`INSERT INTO message_reactions (message_id, user_id, emoji, created_at)
          SELECT ?, ?, ?, ? WHERE EXISTS (SELECT 1 FROM messages WHERE id = ?)
          ON CONFLICT (message_id, user_id, emoji) DO NOTHING`, [id, userId, emoji, nowIso(), id])
      : await db.run('DELETE FROM message_reactions WHERE message_id = ? AND user_id = ? AND emoji = ?', [id, userId, emoji]);
    return { message: await getWith(db, id), changed: changes > 0 };
  }

  return { add, seed, history, after, before, around, seqOfAny, get: (id) => getWith(db, id), row, edit, remove, react };
}

module.exports = { createMessageStore, aroundBefore };
