'use strict';
const { ApiError } = require('../../errors');
const { messageText, REACTIONS } = require('../../messageRules');

// What can be done to a message once it is sent: its author edits or deletes it (the owner of a
// group space may delete any message there), and any member of its channel reacts to it or
// takes the reaction back. Every program of every member of the channel hears of each change,
// whichever conversation it shows, as it heard of the message ("message:new"): the open
// conversation shows it in place, the others count a deleted message as unread no longer.
function register(router, { store, hub, files }) {
  // The message and its channel, provided the user may read it: a stranger to the channel is
  // refused as for its history, whether or not the message exists.
  async function readable(messageId, userId) {
    const row = await store.messages.row(messageId);
    if (!row) throw new ApiError(404, 'MESSAGE_NOT_FOUND');
    const channel = await store.spaces.requireChannelAccess(row.channel_id, userId);
    return { row, channel };
  }

  async function tellMembers(channel, event, payload) {
    hub.emitToUsers(await store.spaces.memberIds(channel.space_id), event, payload);
  }

  // The message as it is now; gone meanwhile (deleted by someone else) reads as not found.
  function present(message) {
    if (!message) throw new ApiError(404, 'MESSAGE_NOT_FOUND');
    return message;
  }

  router.add('PATCH', '/messages/:messageId', async ({ body, params, user }) => {
    const { row, channel } = await readable(params.messageId, user.id);
    if (row.author_id !== user.id) throw new ApiError(403, 'NOT_MESSAGE_AUTHOR');
    if (row.sticker_id !== null) throw new ApiError(400, 'NOT_A_TEXT_MESSAGE');
    if (typeof body.content !== 'string') throw new ApiError(400, 'VALIDATION_FAILED', { field: 'content' });
    // The files of a message stand in for its text, as at a send: their message may lose it.
    const current = present(await store.messages.get(row.id));
    const content = messageText(body.content, { allowEmpty: current.attachments.length > 0 });
    if (content === row.content) return current;
    const message = present(await store.messages.edit(row.id, content));
    await tellMembers(channel, 'message:updated', message);
    return message;
  });

  router.add('DELETE', '/messages/:messageId', async ({ params, user }) => {
    const { row, channel } = await readable(params.messageId, user.id);
    const ownsSpace = channel.is_dm !== 1 && channel.owner_id === user.id;
    if (row.author_id !== user.id && !ownsSpace) throw new ApiError(403, 'NOT_MESSAGE_AUTHOR');
    const { removed, attachmentIds } = await store.messages.remove(row.id);
    if (!removed) throw new ApiError(404, 'MESSAGE_NOT_FOUND');
    // Its files go with it.
    await files.remove(attachmentIds);
    await tellMembers(channel, 'message:deleted', { id: row.id, channelId: channel.id });
    return { ok: true };
  });

  async function react({ params, user }, on) {
    if (!REACTIONS.has(params.emoji)) throw new ApiError(400, 'INVALID_REACTION');
    const { row, channel } = await readable(params.messageId, user.id);
    const { message, changed } = await store.messages.react(row.id, user.id, params.emoji, on);
    present(message);
    if (changed) await tellMembers(channel, 'message:updated', message);
    return message;
  }

  router.add('PUT', '/messages/:messageId/reactions/:emoji', (request) => react(request, true));
  router.add('DELETE', '/messages/:messageId/reactions/:emoji', (request) => react(request, false));
}

module.exports = { register };
