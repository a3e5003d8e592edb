'use strict';
const { ApiError } = require('../../errors');

const DEFAULT_HISTORY = 100;
const MAX_HISTORY = 500;

function register(router, { store }) {
  router.add('GET', '/channels/:channelId/messages', async ({ params, query, user }) => {
    const channel = await store.spaces.requireChannelAccess(params.channelId, user.id);
    let limit = DEFAULT_HISTORY;
    if (query.has('limit')) {
      limit = Number(query.get('limit'));
      if (!Number.isInteger(limit) || limit < 1 || limit > MAX_HISTORY) {
        throw new ApiError(400, 'VALIDATION_FAILED', { field: 'limit' });
      }
    }
    // `after`: the messages that followed that one, oldest first, for a client catching up page
    // by page after its link was away. A message the channel does not hold (never, or no longer)
    // is 404, so the client knows to read the latest ones afresh instead.
    // `before`: the messages that came before that one, oldest first, for a reader going further
    // back than the latest ones (to the message a reply answers, say); not found as for `after`.
    for (const direction of ['after', 'before']) {
      if (!query.has(direction)) continue;
      const anchorId = query.get(direction);
      if (!anchorId) throw new ApiError(400, 'VALIDATION_FAILED', { field: direction });
      const page = await store.messages[direction](channel.id, anchorId, limit);
      if (!page) throw new ApiError(404, 'MESSAGE_NOT_FOUND');
      return page;
    }
    return store.messages.history(channel.id, limit);
  });
}

module.exports = { register };
