'use strict';
const http = require('node:http');
const { openStore } = require('./store');
const { openLiveState } = require('./liveState');
const { createAccessTokens } = require('./auth/accessTokens');
const { createLoginLimiter } = require('./auth/loginLimiter');
const { createPasswords } = require('./auth/passwords');
const { loadSigningKey } = require('./auth/signingKey');
const { createHttpHandler } = require('./http/handler');
const { attachRealtime } = require('./realtime/server');
const { createHub } = require('./realtime/hub');
const { createTestControls } = require('./testing/controls');
const { openFileFolder } = require('./attachments/files');
const crypto = require('node:crypto');

// Builds the whole service from a configuration; `listen` starts it, `close` stops it.
async function createService(config) {
  const store = await openStore(config);
  let live;
  try {
    live = await openLiveState(config);
  } catch (err) {
    await store.close();
    throw err;
  }
  const key = await loadSigningKey(config, store);
  const files = await openFileFolder(config.attachmentsDir);
  const ctx = {
    config,
    // Settings that test mode may change while running.
    settings: { signupCode: config.signupCode, livekit: config.livekit },
    store,
    live,
    accessTokens: createAccessTokens({ key, ttlSeconds: config.accessTtlSeconds }),
    // Signed with a key of their own, so that neither kind of token passes for the other.
    mediaTokens: createAccessTokens({ key: crypto.createHmac('sha256', key).update('attachments').digest(), ttlSeconds: 600 }),
    files,
    limiter: createLoginLimiter(config.login, live.failureLogs),
    passwords: createPasswords({ cost: config.scryptCost }),
    controls: config.testMode ? createTestControls() : null,
    hub: createHub(store, live),
  };
  const server = http.createServer(createHttpHandler(ctx));
  server.headersTimeout = 20000;
  server.requestTimeout = 60000;
  const realtime = attachRealtime(server, ctx);

  async function listen() {
    await realtime.startHeartbeat();
    return new Promise((resolve, reject) => {
      server.once('error', reject);
      server.listen(config.port, config.host, () => {
        server.off('error', reject);
        resolve(server.address().port);
      });
    });
  }

  // The sockets go first, while the store and the cluster can still record their disconnects.
  async function close() {
    await realtime.close();
    await live.nodes?.leave();
    await live.close();
    await store.close();
    await files.close();
  }

  return { listen, close, ctx };
}

module.exports = { createService };
