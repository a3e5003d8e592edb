'use strict';
const { deleteMatching } = require('./redis');

// Calls that are ringing, seen by every node: a JSON record per voice channel and, per callee,
// the set of channels ringing for them. Ending takes the record away in one command, so when two
// nodes end the same call (an answer and a hang-up at once) only one of them reports it.
function createClusterCalls(redis, { prefix }) {
  const callKey = (channelId) => `${prefix}:call:${channelId}`;
  const ringingKey = (calleeId) => `${prefix}:calls:to:${calleeId}`;

  return {
    async start(channelId, callerId, calleeId) {
      await redis.multi()
        .set(callKey(channelId), JSON.stringify({ callerId, calleeId }))
        .sAdd(ringingKey(calleeId), channelId)
        .exec();
    },
    get: async (channelId) => JSON.parse(await redis.get(callKey(channelId)) ?? 'null') ?? undefined,
    // True when this ended the call (it was still ringing).
    async end(channelId) {
      const raw = await redis.getDel(callKey(channelId));
      if (!raw) return false;
      await redis.sRem(ringingKey(JSON.parse(raw).calleeId), channelId);
      return true;
    },
    async ringingFor(calleeId) {
      const channelIds = await redis.sMembers(ringingKey(calleeId));
      if (!channelIds.length) return [];
      const records = await redis.mGet(channelIds.map(callKey));
      const calls = [];
      const stale = [];
      channelIds.forEach((channelId, i) => {
        const call = records[i] && JSON.parse(records[i]);
        if (call && call.calleeId === calleeId) calls.push({ channelId, ...call });
        else stale.push(channelId);
      });
      // A call replaced by one in the other direction leaves its old entry behind.
      if (stale.length) await redis.sRem(ringingKey(calleeId), stale);
      return calls;
    },
    clear: () => deleteMatching(redis, `${prefix}:call*`),
  };
}

module.exports = { createClusterCalls };
