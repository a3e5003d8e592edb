'use strict';
const { ApiError } = require('../../errors');
const { searchTerms } = require('../../search/query');
const { snippetOf } = require('../../search/snippet');

// Matches per answer; the next ones are asked for with `before` set to the last one's id.
const SEARCH_PAGE = 25;

// Full-text search over every conversation the user belongs to (or one, with `channelId`):
// the newest matches first, each with its message, channel, space and the part of its text to
// show, the matched words marked by offsets.
function register(router, { store }) {
  router.add('GET', '/search/messages', async ({ query, user }) => {
    const terms = searchTerms(query.get('q'));
    const filters = { limit: SEARCH_PAGE };
    if (query.has('channelId')) {
      filters.channelId = (await store.spaces.requireChannelAccess(query.get('channelId'), user.id)).id;
    }
    if (query.has('before')) {
      const before = query.get('before');
      const row = before ? await store.messages.seqOfAny(before) : null;
      if (!row) throw new ApiError(404, 'MESSAGE_NOT_FOUND');
      filters.beforeSeq = row;
    }
    const found = [];
    for (const { messageId, channel, space } of await store.search.find(user.id, terms, filters)) {
      // As the history gives it; one deleted since the match was read is left out.
      const message = await store.messages.get(messageId);
      if (message) found.push({ message, channel, space, snippet: snippetOf(message.content, terms) });
    }
    return found;
  });
}

module.exports = { register };
