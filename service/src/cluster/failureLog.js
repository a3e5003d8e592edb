'use strict';
const crypto = require('node:crypto');
const { now } = require('../clock');
const { secondsUntilFree } = require('../auth/failureLog');
const { deleteMatching } = require('./redis');

// The sign-in failure logs every node counts into: per key a sorted set of failure times, kept to
// the latest `ceiling` inside the window and expiring with it. `kind` names the count ("pair",
// "address"). Failing on one node and then on another adds up as on one.
function createClusterFailureLogs(redis, { prefix }) {
  return (kind) => {
    const logKey = (key) => `${prefix}:login:${kind}:${key}`;
    return {
      async wait(key, ceiling, windowMs) {
        const members = await redis.zRangeByScore(logKey(key), `(${now() - windowMs}`, '+inf');
        return secondsUntilFree(members.map((m) => Number(m.split(' ')[0])), ceiling, windowMs);
      },
      async record(key, ceiling, windowMs) {
        const at = now();
        await redis.multi()
          .zAdd(logKey(key), { score: at, value: `${at} ${crypto.randomUUID()}` })
          .zRemRangeByScore(logKey(key), '-inf', at - windowMs)
          .zRemRangeByRank(logKey(key), 0, -(ceiling + 1))
          .pExpire(logKey(key), windowMs)
          .exec();
      },
      clear: () => deleteMatching(redis, `${prefix}:login:${kind}:*`),
    };
  };
}

module.exports = { createClusterFailureLogs };
