'use strict';
const http = require('node:http');
const { openStore } = require('./store');
const { createAccessTokens } = require('./auth/accessTokens');
const { createLoginLimiter } = require('./auth/loginLimiter');
const { createPasswords } = require('./auth/passwords');
const { loadSigningKey } = require('./auth/signingKey');
const { createHttpHandler } = require('./http/handler');
const { attachRealtime } = require('./realtime/server');
const { createHub } = require('./realtime/hub');
const { createTestControls } = require('./testing/controls');

// Builds the whole service from a configuration; `listen` starts it, `close` stops it.
function createService(config) {
  const store = openStore(config);
  const ctx = {
    config,
    // Settings that test mode may change while running.
    settings: { signupCode: config.signupCode, livekit: config.livekit },
    store,
    accessTokens: createAccessTokens({ key: loadSigningKey(config.dataDir), ttlSeconds: config.accessTtlSeconds }),
    limiter: createLoginLimiter(config.login),
    passwords: createPasswords({ cost: config.scryptCost }),
    controls: config.testMode ? createTestControls() : null,
    hub: createHub(store),
  };
  const server = http.createServer(createHttpHandler(ctx));
  server.headersTimeout = 20000;
  server.requestTimeout = 60000;
  const io = attachRealtime(server, ctx);

  function listen() {
    return new Promise((resolve, reject) => {
      server.once('error', reject);
      server.listen(config.port, config.host, () => {
        server.off('error', reject);
        resolve(server.address().port);
      });
    });
  }

  async function close() {
    await new Promise((resolve) => io.close(() => resolve()));
    store.close();
  }

  return { listen, close, ctx };
}

module.exports = { createService };
