'use strict';
const { ApiError } = require('../errors');

// Shortest query answered: the index is of three-character pieces.
const MIN_QUERY_LENGTH = 3;
const MAX_QUERY_LENGTH = 200;
const MAX_TERMS = 12;

const characters = (text) => Array.from(text);

// The words a message must all hold, in any order, each as a part of a word, case aside. Words
// shorter than the index's pieces are left out (they would find nearly everything); a query of
// only such words is looked for as it stands. Refuses a query shorter than MIN_QUERY_LENGTH
// characters, or longer than MAX_QUERY_LENGTH.
function searchTerms(query) {
  const text = typeof query === 'string' ? query.trim() : '';
  const length = characters(text).length;
  if (length < MIN_QUERY_LENGTH) throw new ApiError(400, 'QUERY_TOO_SHORT', { minLength: MIN_QUERY_LENGTH });
  if (length > MAX_QUERY_LENGTH) throw new ApiError(400, 'QUERY_TOO_LONG', { maxLength: MAX_QUERY_LENGTH });
  const words = [...new Set(text.split(/\s+/u).filter((w) => characters(w).length >= MIN_QUERY_LENGTH))];
  return words.length ? words.slice(0, MAX_TERMS) : [text];
}

module.exports = { searchTerms, MIN_QUERY_LENGTH };
