'use strict';
const { nowIso } = require('../clock');
const { ApiError } = require('../errors');
const { toAttachment } = require('./records');

const MAX_PER_MESSAGE = 10;

// Attachment rows (migrations.js, step 5); the files themselves are the attachments folder's.
function createAttachmentStore(db) {
  function add({ id, channelId, uploaderId, name, type, size, width = null, height = null }) {
    return db.run(`INSERT INTO attachments (id, channel_id, uploader_id, name, type, size, width, height, created_at)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`, [id, channelId, uploaderId, name, type, size, width, height, nowIso()]);
  }

  // The attachment with the channel it was uploaded to, whether or not it has been sent yet.
  const get = (id) => db.get('SELECT * FROM attachments WHERE id = ?', [id]);

  // Inside the message's transaction: puts the uploads on the message, in the order given. Each
  // must be the author's, uploaded to the message's channel and not sent with another message.
  async function attach(q, messageId, { channelId, authorId, attachmentIds }) {
    for (const [position, id] of attachmentIds.entries()) {
      const { changes } = await q.run(`UPDATE attachments SET message_id = ?, position = ?
        WHERE id = ? AND uploader_id = ? AND channel_id = ? AND message_id IS NULL`,
      [messageId, position, id, authorId, channelId]);
      if (changes !== 1) throw new ApiError(400, 'INVALID_ATTACHMENT', { attachmentId: id });
    }
  }

  // The attachments of the messages, by message id, each list in its order.
  async function ofMessages(q, messageIds) {
    const lists = new Map();
    if (messageIds.length === 0) return lists;
    const rows = await q.all(`SELECT * FROM attachments WHERE message_id IN (${messageIds.map(() => '?').join(', ')})
      ORDER BY position`, messageIds);
    for (const row of rows) {
      if (!lists.has(row.message_id)) lists.set(row.message_id, []);
      lists.get(row.message_id).push(toAttachment(row));
    }
    return lists;
  }

  // Ids of the message's attachments, whose files go with it.
  const idsOfMessage = async (q, messageId) =>
    (await q.all('SELECT id FROM attachments WHERE message_id = ?', [messageId])).map((r) => r.id);

  // Deletes the user's uploads that were never sent and are older than `before` (an ISO time);
  // the ids, whose files the caller deletes.
  function removeUnsent(uploaderId, before) {
    return db.transaction(async (q) => {
      const ids = (await q.all('SELECT id FROM attachments WHERE uploader_id = ? AND message_id IS NULL AND created_at < ?',
        [uploaderId, before])).map((r) => r.id);
      for (const id of ids) await q.run('DELETE FROM attachments WHERE id = ?', [id]);
      return ids;
    });
  }

  return { add, get, attach, ofMessages, idsOfMessage, removeUnsent };
}

module.exports = { createAttachmentStore, MAX_PER_MESSAGE };
