'use strict';

// This node's place in the cluster: a heartbeat in Redis every `heartbeatMs` (a sorted set of
// node ids scored by their last beat), and the clean-up after a node that missed two. A node that
// died took its sockets with it without running their disconnects, so a live node does what those
// would have done: the users whose last socket it was go offline, its voice seats are ended. The
// steps are idempotent, so several live nodes may sweep the same dead one.
function createNodeRegistry(redis, { prefix, nodeId, heartbeatMs, presence, voice }) {
  const key = `${prefix}:nodes`;
  let timer = null;
  let beating = null;
  let listed = false;

  async function sweep(deadNodeId, handlers) {
    for (const userId of await presence.sweep(deadNodeId)) await handlers.userOffline(userId);
    for (const { userId, channelId } of await voice.sweep(deadNodeId)) await handlers.seatLost(userId, channelId);
    await redis.zRem(key, deadNodeId);
  }

  // Real time, not the service's clock: test mode moves that one forward.
  async function beat(handlers) {
    const at = Date.now();
    const added = await redis.zAdd(key, { score: at, value: nodeId });
    // Listed before but not any more: another node took this one for dead (it stalled for longer
    // than two beats) and swept its sockets away.
    if (added === 1 && listed) await handlers.declaredDead();
    listed = true;
    for (const other of await redis.zRangeByScore(key, '-inf', at - 2 * heartbeatMs)) {
      if (other !== nodeId) await sweep(other, handlers);
    }
  }

  return {
    nodeId,
    // `handlers`: userOffline(userId), seatLost(userId, channelId), declaredDead().
    async start(handlers) {
      await beat(handlers);
      timer = setInterval(() => {
        beating ??= beat(handlers)
          .catch((err) => console.error('cluster heartbeat failed:', err.message))
          .finally(() => { beating = null; });
      }, heartbeatMs);
      timer.unref();
    },
    // Leaves the cluster on an orderly stop, after this node's sockets have been let go.
    async leave() {
      clearInterval(timer);
      await beating;
      await redis.zRem(key, nodeId);
    },
  };
}

module.exports = { createNodeRegistry };
