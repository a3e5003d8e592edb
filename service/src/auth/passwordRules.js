'use strict';
const fs = require('node:fs');
const path = require('node:path');

const MIN_LENGTH = 8;
// Long enough for any passphrase, short enough that hashing stays cheap.
const MAX_LENGTH = 512;

const COMMON = new Set(
  fs.readFileSync(path.join(__dirname, 'commonPasswords.txt'), 'utf8')
    .split('\n').map((line) => line.trim().toLowerCase()).filter(Boolean),
);

// Every broken rule of a password, in a fixed order; empty when it is acceptable.
function passwordProblems(password, username) {
  if (typeof password !== 'string') return ['TOO_SHORT'];
  const reasons = [];
  if (password.length < MIN_LENGTH) reasons.push('TOO_SHORT');
  if (password.length > MAX_LENGTH) reasons.push('TOO_LONG');
  if (COMMON.has(password.toLowerCase())) reasons.push('TOO_COMMON');
  if (typeof username === 'string' && username.length >= 3
      && password.toLowerCase().includes(username.toLowerCase())) {
    reasons.push('CONTAINS_USERNAME');
  }
  return reasons;
}

module.exports = { passwordProblems };
