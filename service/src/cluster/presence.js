'use strict';
const { deleteMatching } = require('./redis');

// Which users have a connected socket on any node. Each user has a set of "<node> <socket>"
// entries, each node a set of "<user> <socket>" entries, so that the sockets of a node that died
// without saying so can be taken away (`sweep`). A multi-command transaction changes both sets and
// counts what is left in one step, so of two nodes changing the same user's sockets exactly one
// sees the user come online or go offline.
function createClusterPresence(redis, { prefix, nodeId }) {
  const userKey = (userId) => `${prefix}:presence:user:${userId}`;
  const nodeKey = (id) => `${prefix}:presence:node:${id}`;

  async function forget(node, userId, socketId) {
    const [removed, , left] = await redis.multi()
      .sRem(userKey(userId), `${node} ${socketId}`)
      .sRem(nodeKey(node), `${userId} ${socketId}`)
      .sCard(userKey(userId))
      .exec();
    return removed === 1 && left === 0;
  }

  return {
    // True when this socket made the user come online.
    async add(userId, socketId) {
      const [added, , count] = await redis.multi()
        .sAdd(userKey(userId), `${nodeId} ${socketId}`)
        .sAdd(nodeKey(nodeId), `${userId} ${socketId}`)
        .sCard(userKey(userId))
        .exec();
      return added === 1 && count === 1;
    },
    // True when this socket was the user's last.
    remove: (userId, socketId) => forget(nodeId, userId, socketId),
    async onlineAmong(userIds) {
      const flags = await Promise.all(userIds.map((id) => redis.exists(userKey(id))));
      return userIds.filter((_, i) => flags[i] === 1);
    },
    socketCount: (userId) => redis.sCard(userKey(userId)),
    // Takes away the sockets of a dead node; the users who had no other socket, now offline.
    async sweep(deadNodeId) {
      const offline = [];
      for (const entry of await redis.sMembers(nodeKey(deadNodeId))) {
        const [userId, socketId] = entry.split(' ');
        if (await forget(deadNodeId, userId, socketId)) offline.push(userId);
      }
      return offline;
    },
    clear: () => deleteMatching(redis, `${prefix}:presence:*`),
  };
}

module.exports = { createClusterPresence };
