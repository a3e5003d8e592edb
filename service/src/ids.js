'use strict';
const crypto = require('node:crypto');

function newId() {
  return crypto.randomUUID();
}

// Invite codes are typed by people: no 0/O, 1/I/L look-alikes.
const INVITE_ALPHABET = 'ABCDEFGHJKMNPQRSTUVWXYZ23456789';

function newInviteCode(length = 8) {
  let code = '';
  for (let i = 0; i < length; i++) code += INVITE_ALPHABET[crypto.randomInt(INVITE_ALPHABET.length)];
  return code;
}

function randomToken(bytes = 32) {
  return crypto.randomBytes(bytes).toString('base64url');
}

function sha256(text) {
  return crypto.createHash('sha256').update(text).digest('hex');
}

module.exports = { newId, newInviteCode, randomToken, sha256 };
