'use strict';
const { ApiError } = require('../errors');
const { channelRoom, userRoom } = require('./rooms');
const { STICKER_IDS } = require('./stickers');
const { MAX_PER_MESSAGE } = require('../store/attachments');
const { messageText } = require('../messageRules');

const MAX_CLIENT_TEMP_ID = 100;
const MAX_ID = 100;

// Checks a "message:send" payload; the fields to store, or an ApiError naming the problem.
function parseSend(payload) {
  if (!payload || typeof payload !== 'object') throw new ApiError(400, 'INVALID_PAYLOAD');
  const { channelId, content = '', stickerId = null, clientTempId = null, replyToId = null, attachmentIds = [] } = payload;
  if (typeof channelId !== 'string') throw new ApiError(400, 'INVALID_PAYLOAD');
  if (typeof content !== 'string') throw new ApiError(400, 'INVALID_PAYLOAD');
  if (stickerId !== null && !STICKER_IDS.has(stickerId)) throw new ApiError(400, 'INVALID_STICKER');
  if (!Array.isArray(attachmentIds) || attachmentIds.length > MAX_PER_MESSAGE
      || attachmentIds.some((id) => typeof id !== 'string') || new Set(attachmentIds).size !== attachmentIds.length) {
    throw new ApiError(400, 'INVALID_ATTACHMENT');
  }
  if (stickerId !== null && attachmentIds.length) throw new ApiError(400, 'INVALID_PAYLOAD');
  // A sticker stands in for the text, and so may files.
  const text = messageText(content, { allowEmpty: stickerId !== null || attachmentIds.length > 0 });
  if (clientTempId !== null && (typeof clientTempId !== 'string' || !clientTempId
      || clientTempId.length > MAX_CLIENT_TEMP_ID)) {
    throw new ApiError(400, 'INVALID_PAYLOAD');
  }
  // The message answered, of the same channel (the store checks that).
  if (replyToId !== null && (typeof replyToId !== 'string' || !replyToId || replyToId.length > MAX_ID)) {
    throw new ApiError(400, 'INVALID_REPLY');
  }
  return { channelId, content: text, stickerId, clientTempId, replyToId, attachmentIds };
}

// Channel rooms, sending and typing for one connected socket, registered through its ordered `on`.
function registerMessaging(socket, { hub, store, controls }, on) {
  const { user } = socket.data;

  async function accessibleChannel(payload) {
    if (!payload || typeof payload.channelId !== 'string') return null;
    try {
      return await store.spaces.requireChannelAccess(payload.channelId, user.id);
    } catch (err) {
      if (!(err instanceof ApiError)) throw err;
      return null;
    }
  }

  on('channel:join', async (payload) => {
    const channel = await accessibleChannel(payload);
    if (channel) socket.join(channelRoom(channel.id));
  });

  on('channel:leave', (payload) => {
    if (payload && typeof payload.channelId === 'string') socket.leave(channelRoom(payload.channelId));
  });

  on('message:send', async (payload, ack) => {
    if (typeof ack !== 'function') return;
    let fields;
    let channel;
    try {
      fields = parseSend(payload);
      channel = await store.spaces.requireChannelAccess(fields.channelId, user.id);
      if (channel.type !== 'TEXT') throw new ApiError(400, 'NOT_A_TEXT_CHANNEL');
    } catch (err) {
      if (!(err instanceof ApiError)) throw err;
      return ack({ error: err.code });
    }
    const plan = controls?.takeAckPlan(user.id);
    if (plan?.mode === 'error') return ack({ error: plan.error });
    // Stored and committed before anyone hears of it.
    let stored;
    try {
      stored = await store.messages.add({ ...fields, authorId: user.id });
    } catch (err) {
      if (!(err instanceof ApiError)) throw err;
      return ack({ error: err.code });
    }
    const { message, created } = stored;
    if (!plan) ack({ message });
    else if (plan.mode === 'delay') setTimeout(() => ack({ message }), plan.delayMs);
    if (!created) return;
    // Every program of every member hears of it, whichever conversation it shows: the others mark
    // it as new and may tell their user. "drop": what this socket would hear of it is lost on the
    // way, the acknowledgement and this copy alike; everyone else hears of it as usual.
    const rooms = (await store.spaces.memberIds(channel.space_id)).map(userRoom);
    const audience = plan?.mode === 'drop' ? socket.to(rooms) : hub.io.to(rooms);
    audience.emit('message:new', message);
  });

  function relayTyping(payload, typing) {
    if (!payload || typeof payload.channelId !== 'string') return;
    const room = channelRoom(payload.channelId);
    // Only sockets that joined the channel (and so passed its membership check) may type in it.
    if (!socket.rooms.has(room)) return;
    socket.to(room).emit('typing:update', { userId: user.id, channelId: payload.channelId, typing });
  }

  on('typing:start', (payload) => relayTyping(payload, true));
  on('typing:stop', (payload) => relayTyping(payload, false));
}

module.exports = { registerMessaging };
