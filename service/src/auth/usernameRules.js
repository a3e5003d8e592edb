'use strict';

const RESERVED = new Set([
  'admin', 'administrator', 'root', 'system', 'sys', 'support', 'help', 'tovik', 'official',
  'moderator', 'mod', 'staff', 'security', 'api', 'www', 'mail', 'noreply', 'no_reply', 'info',
  'null', 'undefined', 'me', 'you', 'everyone', 'here', 'anonymous', 'guest', 'test', 'settings',
  'login', 'logout', 'register', 'signup', 'signin', 'auth', 'account', 'user', 'users',
]);

// Every broken rule of a username, in a fixed order; empty when it is acceptable.
function usernameProblems(username) {
  if (typeof username !== 'string') return ['BAD_CHARS'];
  const reasons = [];
  if (/[^a-z0-9._]/.test(username)) reasons.push('BAD_CHARS');
  if (username.length < 3 || username.length > 32) reasons.push('BAD_LENGTH');
  if (!/[a-z]/.test(username)) reasons.push('NO_LETTER');
  if (/^[._]|[._]$/.test(username)) reasons.push('BAD_EDGES');
  if (/[._]{2}/.test(username)) reasons.push('REPEATED_SEPARATOR');
  if (RESERVED.has(username)) reasons.push('RESERVED');
  return reasons;
}

module.exports = { usernameProblems };
