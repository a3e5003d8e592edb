'use strict';
const { ApiError } = require('../errors');
const clock = require('../clock');

// Control endpoints for end-to-end tests; mounted only in test mode.
function register(router, ctx) {
  const { store, hub, controls, limiter, accessTokens, settings, config, files } = ctx;

  async function targetUser(body) {
    const user = typeof body.userId === 'string' ? await store.users.get(body.userId)
      : typeof body.username === 'string' ? await store.users.getByUsername(body.username) : undefined;
    if (!user) throw new ApiError(404, 'USER_NOT_FOUND');
    return user;
  }

  async function optionalUserId(body) {
    return body.userId === undefined && body.username === undefined ? null : (await targetUser(body)).id;
  }

  function positiveInteger(value, field) {
    if (!Number.isInteger(value) || value < 0) throw new ApiError(400, 'VALIDATION_FAILED', { field });
    return value;
  }

  const open = { auth: false };

  router.add('POST', '/reset', async () => {
    await hub.reset();
    await store.wipe();
    await files.clear();
    await limiter.reset();
    controls.clear();
    clock.resetClock();
    accessTokens.setTtlSeconds(config.accessTtlSeconds);
    limiter.configure(config.login);
    settings.signupCode = config.signupCode;
    return { ok: true };
  }, open);

  router.add('POST', '/config', ({ body }) => {
    if (body.accessTtlSeconds !== undefined) {
      if (!Number.isInteger(body.accessTtlSeconds) || body.accessTtlSeconds < 1) {
        throw new ApiError(400, 'VALIDATION_FAILED', { field: 'accessTtlSeconds' });
      }
      accessTokens.setTtlSeconds(body.accessTtlSeconds);
    }
    if (body.signupCode !== undefined) {
      if (body.signupCode !== null && typeof body.signupCode !== 'string') {
        throw new ApiError(400, 'VALIDATION_FAILED', { field: 'signupCode' });
      }
      settings.signupCode = body.signupCode || null;
    }
    const login = {};
    if (body.loginMaxFailures !== undefined) login.maxFailures = positiveInteger(body.loginMaxFailures, 'loginMaxFailures') || 1;
    if (body.loginMaxAddressFailures !== undefined) {
      login.maxAddressFailures = positiveInteger(body.loginMaxAddressFailures, 'loginMaxAddressFailures') || 1;
    }
    if (body.loginWindowSeconds !== undefined) login.windowSeconds = positiveInteger(body.loginWindowSeconds, 'loginWindowSeconds') || 1;
    limiter.configure(login);
    return { ok: true };
  }, open);

  router.add('POST', '/clock', ({ body }) => {
    clock.advance(positiveInteger(body.advanceMs, 'advanceMs'));
    return { now: clock.nowIso() };
  }, open);

  router.add('POST', '/drop-sockets', async ({ body }) =>
    ({ dropped: await hub.dropUser((await targetUser(body)).id, { transportOnly: body.transportOnly === true }) }), open);

  router.add('POST', '/node-sockets', async ({ body }) => ({ count: hub.localSocketCount((await targetUser(body)).id) }), open);

  router.add('POST', '/emit', async ({ body }) => {
    if (typeof body.event !== 'string' || !body.event) throw new ApiError(400, 'VALIDATION_FAILED', { field: 'event' });
    hub.emitToUser((await targetUser(body)).id, body.event, body.payload ?? {});
    return { ok: true };
  }, open);

  router.add('POST', '/next-ack', async ({ body }) => {
    const { mode } = body;
    if (!['delay', 'withhold', 'drop', 'error'].includes(mode)) throw new ApiError(400, 'VALIDATION_FAILED', { field: 'mode' });
    controls.planAck({
      userId: await optionalUserId(body),
      mode,
      delayMs: mode === 'delay' ? positiveInteger(body.delayMs, 'delayMs') : 0,
      error: mode === 'error' ? (typeof body.error === 'string' && body.error ? body.error : 'TEST_FAILURE') : null,
    });
    return { ok: true };
  }, open);

  router.add('POST', '/hold-connect', async ({ body }) => {
    if (typeof body.hold !== 'boolean') throw new ApiError(400, 'VALIDATION_FAILED', { field: 'hold' });
    controls.holdConnect((await targetUser(body)).id, body.hold);
    return { ok: true };
  }, open);

  // Fills a channel with `count` numbered texts by one of its members, oldest first, in one
  // transaction: long histories for the benchmarks and the search without sending thousands of
  // events.
  router.add('POST', '/seed-messages', async ({ body }) => {
    const author = await targetUser(body);
    if (typeof body.channelId !== 'string') throw new ApiError(400, 'VALIDATION_FAILED', { field: 'channelId' });
    const channel = await store.spaces.requireChannelAccess(body.channelId, author.id);
    const count = positiveInteger(body.count, 'count');
    if (count > 100000) throw new ApiError(400, 'VALIDATION_FAILED', { field: 'count' });
    // `texts`: the text of some of them instead, by their number from 1 ({"137": "..."}).
    const texts = body.texts ?? {};
    if (typeof texts !== 'object' || Array.isArray(texts) || Object.values(texts).some((t) => typeof t !== 'string')) {
      throw new ApiError(400, 'VALIDATION_FAILED', { field: 'texts' });
    }
    await store.messages.seed(channel.id, author.id,
      Array.from({ length: count }, (_, i) => (Object.hasOwn(texts, String(i + 1)) ? texts[String(i + 1)] : `Сообщение ${i + 1}`)));
    return { count };
  }, open);

  // A channel's whole history, for checks that count every message of a long run (the API answers
  // with the latest 500 at most).
  router.add('POST', '/channel-history', ({ body }) => {
    if (typeof body.channelId !== 'string') throw new ApiError(400, 'VALIDATION_FAILED', { field: 'channelId' });
    return store.messages.history(body.channelId, Number.MAX_SAFE_INTEGER);
  }, open);

  router.add('POST', '/next-response', ({ body }) => {
    if (typeof body.path !== 'string' || !body.path.startsWith('/')) throw new ApiError(400, 'VALIDATION_FAILED', { field: 'path' });
    if (!Number.isInteger(body.status) || body.status < 100 || body.status > 599) {
      throw new ApiError(400, 'VALIDATION_FAILED', { field: 'status' });
    }
    controls.planResponse({
      method: typeof body.method === 'string' ? body.method.toUpperCase() : null,
      path: body.path,
      status: body.status,
      body: body.body === undefined ? { code: 'TEST_FAILURE' } : body.body,
    });
    return { ok: true };
  }, open);
}

module.exports = { register };
