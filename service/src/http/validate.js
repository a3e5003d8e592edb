'use strict';
const { ApiError } = require('../errors');

// A text member of a request body, trimmed, between min and max UTF-16 units; otherwise a
// 400 with `code` naming the field's problem.
function text(body, field, { min = 1, max = 100, code, trim = true } = {}) {
  const value = body[field];
  if (typeof value !== 'string') throw new ApiError(400, code || 'VALIDATION_FAILED', { field });
  const result = trim ? value.trim() : value;
  if (result.length < min || result.length > max) {
    throw new ApiError(400, code || 'VALIDATION_FAILED', { field });
  }
  return result;
}

module.exports = { text };
