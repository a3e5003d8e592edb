'use strict';
const { ApiError } = require('../../errors');

function register(router, { store, hub }) {
  router.add('GET', '/friends', ({ user }) => store.friends.listFriends(user.id));

  router.add('GET', '/friends/requests', ({ user }) => store.friends.requests(user.id));

  router.add('POST', '/friends/requests', async ({ body, user }) => {
    if (typeof body.username !== 'string' || !body.username.trim()) throw new ApiError(400, 'VALIDATION_FAILED');
    const outcome = await store.friends.sendRequest(user.id, body.username.trim().toLowerCase());
    if (outcome.status === 'AUTO_ACCEPTED') {
      await hub.friendsMade(user.id, outcome.otherId);
    } else {
      hub.emitToUser(outcome.otherId, 'friend:request:new', { requestId: outcome.requestId, from: user.id });
    }
    return { status: outcome.status };
  });

  router.add('POST', '/friends/requests/:requestId/accept', async ({ params, user }) => {
    const { otherId } = await store.friends.accept(params.requestId, user.id);
    await hub.friendsMade(user.id, otherId);
    return { ok: true };
  });

  router.add('POST', '/friends/requests/:requestId/decline', async ({ params, user }) => {
    await store.friends.decline(params.requestId, user.id);
    return { ok: true };
  });

  // Both sides drop the other from their lists at once (the remover's other devices too).
  router.add('DELETE', '/friends/:userId', async ({ params, user }) => {
    await store.friends.remove(user.id, params.userId);
    hub.emitToUser(params.userId, 'friend:removed', { userId: user.id });
    hub.emitToUser(user.id, 'friend:removed', { userId: params.userId });
    return { ok: true };
  });
}

module.exports = { register };
