'use strict';
const { ApiError } = require('../../errors');

const DEFAULT_HISTORY = 100;
const MAX_HISTORY = 500;
// The pages read from a message on, each by the id it starts from.
const ANCHORED_PAGES = ['after', 'before', 'around'];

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
    // by page after its link was away, or reading on down from a page it jumped to. `before`: the
    // latest of those that came before it, for a reader scrolling back (to the message a reply
    // answers, say). `around`: a page centred
    // on that message, for jumping to it (a search result, say). A message the channel does not
    // hold (never, or no longer) is 404, so the client knows to read the latest ones afresh.
    const anchors = ANCHORED_PAGES.filter((name) => query.has(name));
    if (anchors.length > 1) throw new ApiError(400, 'VALIDATION_FAILED', { field: anchors[1] });
    if (anchors.length === 0) return store.messages.history(channel.id, limit);
    const [kind] = anchors;
    const messageId = query.get(kind);
    if (!messageId) throw new ApiError(400, 'VALIDATION_FAILED', { field: kind });
    const page = await store.messages[kind](channel.id, messageId, limit);
    if (!page) throw new ApiError(404, 'MESSAGE_NOT_FOUND');
    return page;
  });
}

module.exports = { register };
