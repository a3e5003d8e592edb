'use strict';
const crypto = require('node:crypto');
const { createAdapter } = require('@socket.io/redis-adapter');
const { connectRedis } = require('./redis');
const { createClusterPresence } = require('./presence');
const { createClusterVoiceRooms } = require('./voiceRooms');
const { createClusterCalls } = require('./calls');
const { createClusterFailureLogs } = require('./failureLog');
const { createNodeRegistry } = require('./nodes');

// The live state of a node that is one of several: Socket.IO's Redis adapter carries broadcasts
// and room operations between the nodes, and presence, voice seats, ringing calls and sign-in
// failures live in Redis under `prefix`, where every node sees them.
async function connectCluster({ redisUrl, prefix, heartbeatMs }) {
  const redis = await connectRedis(redisUrl);
  const nodeId = crypto.randomUUID();
  const shared = { prefix, nodeId };
  const presence = createClusterPresence(redis.commands, shared);
  const voice = createClusterVoiceRooms(redis.commands, shared);
  return {
    clustered: true,
    adapter: createAdapter(redis.commands, redis.listener, { key: prefix }),
    presence,
    voice,
    calls: createClusterCalls(redis.commands, shared),
    failureLogs: createClusterFailureLogs(redis.commands, shared),
    nodes: createNodeRegistry(redis.commands, { ...shared, heartbeatMs, presence, voice }),
    close: () => redis.close(),
  };
}

module.exports = { connectCluster };
