'use strict';
// A private Redis server from Debian's redis-server package: a free loopback port, a random
// password, no persistence, its files in a temporary folder; the machine's own service is not
// touched. It is the test's child and dies with it (tiedProcess.js).
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { freePort } = require('./freePort');
const { spawnTied, readyLine, stopTied } = require('./tiedProcess');

async function startRedis() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-redis-'));
  const password = crypto.randomBytes(18).toString('base64url');
  let server;
  let port;
  for (let attempt = 1; !server; attempt++) {
    port = await freePort();
    const proc = spawnTied('redis-server', ['--port', String(port), '--bind', '127.0.0.1', '--dir', dir,
      '--save', '', '--appendonly', 'no', '--requirepass', password]);
    try {
      await readyLine(proc, /Ready to accept connections/);
      server = proc;
    } catch (err) {
      if (attempt === 5) throw new Error(`Redis did not start: ${err.message}`);
    }
  }
  const removeFolder = () => fs.rmSync(dir, { recursive: true, force: true });
  process.on('exit', removeFolder);
  return {
    pid: server.pid,
    url: `redis://:${encodeURIComponent(password)}@127.0.0.1:${port}`,
    async stop() {
      await stopTied(server);
      process.off('exit', removeFolder);
      removeFolder();
    },
  };
}

module.exports = { startRedis };
