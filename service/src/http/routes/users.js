'use strict';
const { isDeepStrictEqual } = require('node:util');
const { ApiError } = require('../../errors');
const { usernameProblems } = require('../../auth/usernameRules');
const validate = require('../validate');

const USERNAME_COOLDOWN_MS = 14 * 24 * 3600 * 1000;

function register(router, { store, hub }) {
  // Applies `update` to the user's row; the people who are shown the user hear of it only when
  // the public record came out different.
  async function save(user, update) {
    const before = store.users.toPublicUser(user);
    const row = await update();
    if (!isDeepStrictEqual(store.users.toPublicUser(row), before)) await hub.announceUser(row);
    return store.users.toUser(row);
  }

  router.add('PATCH', '/users/me', ({ body, user }) => {
    const fields = ['displayName', 'statusText'].filter((f) => f in body);
    if (fields.length !== 1) throw new ApiError(400, 'VALIDATION_FAILED');
    if (fields[0] === 'displayName') {
      const displayName = validate.text(body, 'displayName', { max: 64, code: 'INVALID_DISPLAY_NAME', name: true });
      return save(user, () => store.users.updateProfile(user.id, 'displayName', displayName));
    }
    const statusText = body.statusText === null ? ''
      : validate.text(body, 'statusText', { min: 0, max: 190, code: 'INVALID_STATUS_TEXT' });
    return save(user, () => store.users.updateProfile(user.id, 'statusText', statusText || null));
  });

  router.add('POST', '/users/me/username', ({ body, user }) => {
    const username = typeof body.username === 'string' ? body.username.trim() : body.username;
    const reasons = usernameProblems(username);
    if (reasons.length) throw new ApiError(400, 'INVALID_USERNAME', { reasons });
    return save(user, () => store.users.changeUsername(user.id, username, { cooldownMs: USERNAME_COOLDOWN_MS }));
  });
}

module.exports = { register };
