'use strict';
const { now } = require('../clock');

// Times of recent failures per key, in a sliding window, in this process. The map is kept in the
// order of each key's latest failure, so keys whose window has passed are dropped from its front
// and the log holds no more than the failures of one window. Asynchronous like the log the nodes
// of a cluster share (cluster/failureLog.js).
function createFailureLog() {
  const log = new Map(); // key -> times (ms), oldest first, at most the ceiling's number of them

  // Seconds until the key is under `ceiling` failures in the window again; 0 when it is now.
  async function wait(key, ceiling, windowMs) {
    const cutoff = now() - windowMs;
    const recent = (log.get(key) || []).filter((t) => t > cutoff);
    return secondsUntilFree(recent, ceiling, windowMs);
  }

  async function record(key, ceiling, windowMs) {
    const at = now();
    const cutoff = at - windowMs;
    // Only the latest `ceiling` failures decide when the key is free again.
    const times = [...(log.get(key) || []).filter((t) => t > cutoff), at].slice(-ceiling);
    log.delete(key);
    log.set(key, times);
    for (const [oldKey, oldTimes] of log) {
      if (oldTimes[oldTimes.length - 1] > cutoff) break;
      log.delete(oldKey);
    }
  }

  return { wait, record, async clear() { log.clear(); } };
}

// From the failure times in the window, oldest first: seconds until fewer than `ceiling` remain.
function secondsUntilFree(recent, ceiling, windowMs) {
  if (recent.length < ceiling) return 0;
  const freeAt = recent[recent.length - ceiling] + windowMs;
  return Math.max(1, Math.ceil((freeAt - now()) / 1000));
}

module.exports = { createFailureLog, secondsUntilFree };
