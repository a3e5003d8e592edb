'use strict';
const { createClient } = require('redis');

// The node's two connections to Redis: one for commands and publishing, one that only listens
// for the adapter's channels (a subscribed connection can issue nothing else). Redis unreachable
// at start-up stops the start with the reason; a connection lost later is tried again, up to two
// seconds apart, and what it reports meanwhile is logged.
async function connectRedis(url) {
  let connected = false;
  const reconnectStrategy = (retries, cause) => (connected ? Math.min(100 * retries, 2000) : cause);
  const commands = createClient({ url, socket: { reconnectStrategy } });
  const listener = commands.duplicate();
  for (const client of [commands, listener]) client.on('error', (err) => console.error('redis:', err.message));
  await Promise.all([commands.connect(), listener.connect()]);
  connected = true;
  return {
    commands,
    listener,
    close: () => Promise.all([commands.close(), listener.close()]),
  };
}

// Deletes every key that matches the pattern (a test reset; never on a hot path).
async function deleteMatching(redis, pattern) {
  for await (const keys of redis.scanIterator({ MATCH: pattern, COUNT: 500 })) {
    if (keys.length) await redis.unlink(keys);
  }
}

module.exports = { connectRedis, deleteMatching };
