'use strict';
const { ApiError } = require('../errors');

// Bidirectional embedding, override and isolate controls and the directional marks. In a name
// shown inside a fixed sentence ("… отклонил звонок") they would turn the sentence round.
const BIDI_CONTROLS = /[\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/;

// A text member of a request body, trimmed, between min and max UTF-16 units; otherwise a
// 400 with `code` naming the field's problem. A `name` (a person's, a space's, a channel's)
// also refuses bidirectional controls.
function text(body, field, { min = 1, max = 100, code, trim = true, name = false } = {}) {
  const value = body[field];
  if (typeof value !== 'string') throw new ApiError(400, code || 'VALIDATION_FAILED', { field });
  const result = trim ? value.trim() : value;
  if (result.length < min || result.length > max || (name && BIDI_CONTROLS.test(result))) {
    throw new ApiError(400, code || 'VALIDATION_FAILED', { field });
  }
  return result;
}

module.exports = { text };
