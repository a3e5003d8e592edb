'use strict';
const { AccessToken } = require('livekit-server-sdk');
const { ApiError } = require('../../errors');

// LiveKit room per voice channel; the room name is the channel id, the identity the user id.
function register(router, { store, settings }) {
  router.add('POST', '/voice/token', async ({ body, user }) => {
    if (typeof body.channelId !== 'string') throw new ApiError(400, 'VALIDATION_FAILED', { field: 'channelId' });
    const channel = await store.spaces.requireChannelAccess(body.channelId, user.id);
    if (channel.type !== 'VOICE') throw new ApiError(400, 'NOT_A_VOICE_CHANNEL');
    const { url, key, secret } = settings.livekit;
    const token = new AccessToken(key, secret, { identity: user.id, name: user.display_name, ttl: '6h' });
    token.addGrant({ roomJoin: true, room: channel.id, canPublish: true, canSubscribe: true, canPublishData: true });
    return { url, token: await token.toJwt() };
  });
}

module.exports = { register };
