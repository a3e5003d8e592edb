'use strict';
const { createClient } = require('redis');

// The node's two connections to Redis: one for commands and publishing, one that only listens
// for the adapter's channels (a subscribed connection can issue nothing else). Both reconnect by
// themselves after a failure; what they report meanwhile is logged.
async function connectRedis(url) {
  const commands = createClient({ url });
  const listener = commands.duplicate();
  for (const client of [commands, listener]) client.on('error', (err) => console.error('redis:', err.message));
  await Promise.all([commands.connect(), listener.connect()]);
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
