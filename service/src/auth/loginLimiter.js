'use strict';
const { now } = require('../clock');

// Counts failed sign-ins per client address in a sliding window. Only failures count, so a
// correct password never unlocks an address that is being used to guess.
function createLoginLimiter({ maxFailures, windowSeconds }) {
  const settings = { maxFailures, windowSeconds };
  const failures = new Map(); // address -> timestamps (ms), oldest first

  function recent(address) {
    const cutoff = now() - settings.windowSeconds * 1000;
    const list = (failures.get(address) || []).filter((t) => t > cutoff);
    if (list.length) failures.set(address, list); else failures.delete(address);
    return list;
  }

  // Seconds until the address may try again, or 0 when it may try now.
  function retryAfter(address) {
    const list = recent(address);
    if (list.length < settings.maxFailures) return 0;
    const freeAt = list[list.length - settings.maxFailures] + settings.windowSeconds * 1000;
    return Math.max(1, Math.ceil((freeAt - now()) / 1000));
  }

  function recordFailure(address) {
    const list = recent(address);
    list.push(now());
    failures.set(address, list);
  }

  return {
    retryAfter,
    recordFailure,
    configure(next) { Object.assign(settings, next); },
    reset() { failures.clear(); },
  };
}

module.exports = { createLoginLimiter };
