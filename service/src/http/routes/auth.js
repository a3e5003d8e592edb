'use strict';
const crypto = require('node:crypto');
const { ApiError } = require('../../errors');
const { created } = require('../respond');
const { usernameProblems } = require('../../auth/usernameRules');
const { passwordProblems } = require('../../auth/passwordRules');

const EMAIL_PATTERN = /^[^\s@]+@[^\s@.]+(\.[^\s@.]+)+$/;

function sameSecret(given, expected) {
  const a = crypto.createHash('sha256').update(String(given)).digest();
  const b = crypto.createHash('sha256').update(expected).digest();
  return crypto.timingSafeEqual(a, b);
}

function register(router, ctx) {
  const { store, accessTokens, limiter, settings } = ctx;
  const { hashPassword, verifyPassword, burnPasswordCheck } = ctx.passwords;

  async function refuseIfLimited(name, address) {
    const wait = await limiter.retryAfter(name, address);
    if (wait > 0) {
      throw new ApiError(429, 'TOO_MANY_ATTEMPTS', { retryAfter: wait });
    }
  }

  async function authResult(userRow) {
    return {
      accessToken: accessTokens.issue(userRow.id),
      refreshToken: await store.refreshTokens.issue(userRow.id),
      user: store.users.toUser(userRow),
    };
  }

  router.add('POST', '/auth/register', async ({ body, address }) => {
    await refuseIfLimited(body.username, address);
    if (settings.signupCode !== null
        && (typeof body.signupCode !== 'string' || !sameSecret(body.signupCode.trim(), settings.signupCode))) {
      await limiter.recordFailure(body.username, address);
      throw new ApiError(403, 'INVALID_SIGNUP_CODE');
    }
    const email = typeof body.email === 'string' ? body.email.trim().toLowerCase() : '';
    if (email.length > 254 || !EMAIL_PATTERN.test(email)) throw new ApiError(400, 'INVALID_EMAIL');
    const { username, password } = body;
    const nameReasons = usernameProblems(username);
    const passwordReasons = passwordProblems(password, typeof username === 'string' ? username : '');
    if (nameReasons.length || passwordReasons.length) {
      throw new ApiError(400, nameReasons.length ? 'INVALID_USERNAME' : 'WEAK_PASSWORD',
        { reasons: [...nameReasons, ...passwordReasons] });
    }
    if (await store.users.getByUsername(username)) throw new ApiError(409, 'USERNAME_TAKEN');
    if (await store.users.findByIdentifier(email)) throw new ApiError(409, 'EMAIL_TAKEN');
    const passwordHash = await hashPassword(password);
    const user = await store.users.create({ username, email, passwordHash });
    return created(await authResult(user));
  }, { auth: false });

  router.add('POST', '/auth/login', async ({ body, address }) => {
    const { identifier, password } = body;
    await refuseIfLimited(identifier, address);
    if (typeof identifier !== 'string' || typeof password !== 'string') {
      throw new ApiError(400, 'VALIDATION_FAILED');
    }
    const user = identifier.trim() ? await store.users.findByIdentifier(identifier) : undefined;
    let ok = false;
    if (user) ok = await verifyPassword(password, user.password_hash);
    else await burnPasswordCheck(password);
    if (!ok) {
      await limiter.recordFailure(identifier, address);
      throw new ApiError(401, 'INVALID_CREDENTIALS');
    }
    return authResult(user);
  }, { auth: false });

  router.add('POST', '/auth/refresh', async ({ body }) => {
    const rotated = typeof body.refreshToken === 'string' ? await store.refreshTokens.rotate(body.refreshToken) : null;
    if (!rotated) throw new ApiError(401, 'INVALID_REFRESH_TOKEN');
    return { accessToken: accessTokens.issue(rotated.userId), refreshToken: rotated.refreshToken };
  }, { auth: false });

  // Revoking needs only the refresh token itself, so a sign-out works with an expired access token.
  router.add('POST', '/auth/logout', async ({ body }) => {
    if (typeof body.refreshToken === 'string') await store.refreshTokens.revoke(body.refreshToken);
    return { ok: true };
  }, { auth: false });

  router.add('GET', '/auth/me', ({ user }) => store.users.toUser(user));
}

module.exports = { register };
