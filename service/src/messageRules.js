'use strict';
const { ApiError } = require('./errors');

// What a message's text may be, the same for a send and an edit: trimmed, not empty (unless a
// sticker stands in for it), at most MAX_CONTENT UTF-16 units.
const MAX_CONTENT = 4000;

// The reactions a message can get, in the order the program offers them. One of each per user.
const REACTION_EMOJI = ['👍', '❤️', '😂', '😮', '😢', '🔥', '🎉', '👀'];
const REACTIONS = new Set(REACTION_EMOJI);

// How much of the text of the message answered a reply quotes, in characters (code points, so a
// quote never ends in half a character).
const QUOTE_LENGTH = 200;

// The trimmed text; `allowEmpty` for a sticker message, whose text is empty.
function messageText(content, { allowEmpty = false } = {}) {
  const text = content.trim();
  if (text.length > MAX_CONTENT) throw new ApiError(400, 'CONTENT_TOO_LONG');
  if (!allowEmpty && text === '') throw new ApiError(400, 'EMPTY_MESSAGE');
  return text;
}

function quoteOf(text) {
  const points = Array.from(text);
  return points.length <= QUOTE_LENGTH ? text : points.slice(0, QUOTE_LENGTH).join('');
}

module.exports = { MAX_CONTENT, REACTION_EMOJI, REACTIONS, QUOTE_LENGTH, messageText, quoteOf };
