'use strict';
const { ApiError } = require('../../errors');

// Read positions: a member tells how far down a channel they have read; every program of theirs
// hears of it, so what was read on one computer stops showing as new on the others.
function register(router, { store, hub }) {
  router.add('POST', '/channels/:channelId/read', async ({ body, params, user }) => {
    const channel = await store.spaces.requireChannelAccess(params.channelId, user.id);
    if (typeof body.messageId !== 'string' || !body.messageId) {
      throw new ApiError(400, 'VALIDATION_FAILED', { field: 'messageId' });
    }
    const { state, moved } = await store.readState.markRead(user.id, channel.id, body.messageId);
    if (moved) hub.emitToUser(user.id, 'read:updated', state);
    return state;
  });
}

module.exports = { register };
