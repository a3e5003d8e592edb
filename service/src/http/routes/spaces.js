'use strict';
const { ApiError } = require('../../errors');
const { created } = require('../respond');
const validate = require('../validate');

const INVITE_DEFAULTS = { ttlSeconds: 7 * 24 * 3600, maxUses: 25 };

function optionalInteger(body, field, min, max, fallback) {
  if (body[field] === undefined) return fallback;
  const n = body[field];
  if (!Number.isInteger(n) || n < min || n > max) throw new ApiError(400, 'VALIDATION_FAILED', { field });
  return n;
}

// Every member's sockets learn that a space changed (a new channel, a new member, a new space
// on another device) and fetch their spaces again.
async function announce(hub, store, spaceId) {
  hub.emitToUsers(await store.spaces.memberIds(spaceId), 'space:updated', { spaceId });
}

function register(router, { store, hub }) {
  // Each channel carries how much of it the user has not read yet.
  router.add('GET', '/spaces', async ({ user }) => store.readState.withReadState(user.id, await store.spaces.listForUser(user.id)));

  router.add('POST', '/spaces', async ({ body, user }) => {
    const name = validate.text(body, 'name', { max: 100, code: 'INVALID_NAME', name: true });
    const space = await store.spaces.create(user.id, name);
    await announce(hub, store, space.id);
    return created(space);
  });

  router.add('POST', '/spaces/:spaceId/channels', async ({ body, params, user }) => {
    const space = await store.spaces.requireMemberSpace(params.spaceId, user.id);
    if (space.is_dm) throw new ApiError(400, 'CANNOT_MODIFY_DM');
    const name = validate.text(body, 'name', { max: 100, code: 'INVALID_NAME', name: true });
    if (body.type !== 'TEXT' && body.type !== 'VOICE') throw new ApiError(400, 'INVALID_CHANNEL_TYPE');
    const channel = await store.spaces.addChannel(space.id, name, body.type);
    await announce(hub, store, space.id);
    return created(channel);
  });

  // The program sends {}; maxUses and expiresInSeconds are optional for other callers.
  router.add('POST', '/spaces/:spaceId/invites', async ({ body, params, user }) => {
    const space = await store.spaces.requireMemberSpace(params.spaceId, user.id);
    if (space.is_dm) throw new ApiError(400, 'CANNOT_INVITE_TO_DM');
    const maxUses = optionalInteger(body, 'maxUses', 1, 1000, INVITE_DEFAULTS.maxUses);
    const ttlSeconds = optionalInteger(body, 'expiresInSeconds', 1, 365 * 24 * 3600, INVITE_DEFAULTS.ttlSeconds);
    return created(await store.invites.create(space.id, user.id, { ttlSeconds, maxUses }));
  });

  router.add('POST', '/invites/:code/accept', async ({ params, user }) => {
    const { spaceId, joined } = await store.invites.accept(params.code, user.id);
    if (joined) await announce(hub, store, spaceId);
    return store.spaces.getSpace(spaceId);
  });
}

module.exports = { register };
