'use strict';
const crypto = require('node:crypto');
const { now } = require('../clock');

// Short-lived access tokens: JWTs signed with HMAC-SHA256 by a key of the service's own.
function createAccessTokens({ key, ttlSeconds }) {
  let ttl = ttlSeconds;
  const header = Buffer.from(JSON.stringify({ alg: 'HS256', typ: 'JWT' })).toString('base64url');

  const sign = (data) => crypto.createHmac('sha256', key).update(data).digest();

  function issue(userId) {
    const iat = Math.floor(now() / 1000);
    const payload = Buffer.from(JSON.stringify({ sub: userId, iat, exp: iat + ttl })).toString('base64url');
    const body = `${header}.${payload}`;
    return `${body}.${sign(body).toString('base64url')}`;
  }

  // The user id of a valid, unexpired token; otherwise { error } naming why.
  function verify(token) {
    if (typeof token !== 'string') return { error: 'UNAUTHORIZED' };
    const parts = token.split('.');
    if (parts.length !== 3 || parts[0] !== header) return { error: 'INVALID_TOKEN' };
    const expected = sign(`${parts[0]}.${parts[1]}`);
    const given = Buffer.from(parts[2], 'base64url');
    if (given.length !== expected.length || !crypto.timingSafeEqual(given, expected)) {
      return { error: 'INVALID_TOKEN' };
    }
    let claims;
    try {
      claims = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
    } catch {
      return { error: 'INVALID_TOKEN' };
    }
    if (typeof claims.sub !== 'string' || typeof claims.exp !== 'number') return { error: 'INVALID_TOKEN' };
    if (claims.exp * 1000 <= now()) return { error: 'TOKEN_EXPIRED' };
    return { userId: claims.sub };
  }

  return {
    issue,
    verify,
    get ttlSeconds() { return ttl; },
    setTtlSeconds(seconds) { ttl = seconds; },
  };
}

module.exports = { createAccessTokens };
