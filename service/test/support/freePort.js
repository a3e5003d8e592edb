'use strict';
const net = require('node:net');

// A loopback port nobody listens on right now. Another process may take it before the caller
// binds it, so callers that start servers on it try again with a new one when the start fails.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.unref();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

module.exports = { freePort };
