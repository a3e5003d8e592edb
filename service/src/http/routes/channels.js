'use strict';
const { ApiError } = require('../../errors');

const DEFAULT_HISTORY = 100;
const MAX_HISTORY = 500;

function register(router, { store }) {
  router.add('GET', '/channels/:channelId/messages', ({ params, query, user }) => {
    const channel = store.spaces.requireChannelAccess(params.channelId, user.id);
    let limit = DEFAULT_HISTORY;
    if (query.has('limit')) {
      limit = Number(query.get('limit'));
      if (!Number.isInteger(limit) || limit < 1 || limit > MAX_HISTORY) {
        throw new ApiError(400, 'VALIDATION_FAILED', { field: 'limit' });
      }
    }
    return store.messages.history(channel.id, limit);
  });
}

module.exports = { register };
