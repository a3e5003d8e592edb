'use strict';
const { deleteMatching } = require('./redis');

// Who sits in which voice channel, on any node. A seat is a JSON record per user
// ({channelId, socketId, nodeId}); a channel's occupants are a sorted set scored by a counter, so
// they come out in joining order; each node keeps the set of users it seated, for `sweep`. Moving
// and ending a seat are Lua scripts, so each is one step however many nodes race.
const TAKE = `
local prefix, userId, channelId, nodeId = ARGV[1], ARGV[2], ARGV[3], ARGV[5]
local before = redis.call('GET', KEYS[1])
redis.call('SET', KEYS[1], cjson.encode({channelId = channelId, socketId = ARGV[4], nodeId = nodeId}))
if before then
  local seat = cjson.decode(before)
  if seat.channelId ~= channelId then redis.call('ZREM', prefix .. ':voice:room:' .. seat.channelId, userId) end
  if seat.nodeId ~= nodeId then redis.call('SREM', prefix .. ':voice:node:' .. seat.nodeId, userId) end
end
redis.call('SADD', prefix .. ':voice:node:' .. nodeId, userId)
local room = prefix .. ':voice:room:' .. channelId
if not redis.call('ZSCORE', room, userId) then
  redis.call('ZADD', room, redis.call('INCR', prefix .. ':voice:order'), userId)
end
return before`;

const RELEASE = `
local prefix, userId, field, value = ARGV[1], ARGV[2], ARGV[3], ARGV[4]
local before = redis.call('GET', KEYS[1])
if not before then return false end
local seat = cjson.decode(before)
if field ~= '' and seat[field] ~= value then return false end
redis.call('DEL', KEYS[1])
redis.call('ZREM', prefix .. ':voice:room:' .. seat.channelId, userId)
redis.call('SREM', prefix .. ':voice:node:' .. seat.nodeId, userId)
return seat.channelId`;

function createClusterVoiceRooms(redis, { prefix, nodeId }) {
  const seatKey = (userId) => `${prefix}:voice:seat:${userId}`;
  const roomKey = (channelId) => `${prefix}:voice:room:${channelId}`;
  const nodeKey = (id) => `${prefix}:voice:node:${id}`;

  function release(userId, field = '', value = '') {
    return redis.eval(RELEASE, { keys: [seatKey(userId)], arguments: [prefix, userId, field, value] });
  }

  function seatRecord(raw) {
    if (!raw) return null;
    const { channelId, socketId } = JSON.parse(raw);
    return { channelId, socketId };
  }

  return {
    occupantsOf: (channelId) => redis.zRange(roomKey(channelId), 0, -1),
    // Seats the user in the channel, held by this socket on this node, leaving any other
    // channel; the seat the user had before, if any.
    take: async (userId, channelId, socketId) => seatRecord(await redis.eval(TAKE, {
      keys: [seatKey(userId)], arguments: [prefix, userId, channelId, socketId, nodeId],
    })),
    // Ends the user's seat if it matches `holder` ({channelId} or {socketId}, or nothing); the
    // channel it was in, or null.
    release(userId, holder = {}) {
      const [field, value] = Object.entries(holder)[0] ?? [];
      return release(userId, field, value);
    },
    async snapshot(channelIds) {
      const lists = await Promise.all(channelIds.map((id) => redis.zRange(roomKey(id), 0, -1)));
      const map = {};
      channelIds.forEach((id, i) => { if (lists[i].length) map[id] = lists[i]; });
      return map;
    },
    // Ends the seats a dead node held; who lost which channel.
    async sweep(deadNodeId) {
      const lost = [];
      for (const userId of await redis.sMembers(nodeKey(deadNodeId))) {
        const channelId = await release(userId, 'nodeId', deadNodeId);
        if (channelId) lost.push({ userId, channelId });
      }
      await redis.del(nodeKey(deadNodeId));
      return lost;
    },
    clear: () => deleteMatching(redis, `${prefix}:voice:*`),
  };
}

module.exports = { createClusterVoiceRooms };
