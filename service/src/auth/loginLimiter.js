'use strict';
const { createFailureLog } = require('./failureLog');

// The name a sign-in was tried for, as the account lookup reads it. Names nobody holds count
// the same way, so guessing names is held like guessing passwords.
function accountKey(name) {
  return typeof name === 'string' ? name.trim().toLowerCase() : '';
}

// Failed sign-ins in a sliding window, counted per (account name, client address), so one
// person's mistakes do not lock out another behind the same address, and per address across
// all names at a higher ceiling, so one address cannot go guessing through many names. Only
// failures count: a correct password never unlocks a name or an address that is being guessed.
// `createLog(kind)` makes the log of each count: in this process, or shared by a cluster's nodes.
function createLoginLimiter({ maxFailures, maxAddressFailures, windowSeconds }, createLog = createFailureLog) {
  const settings = { maxFailures, maxAddressFailures, windowSeconds };
  const pairs = createLog('pair');
  const addresses = createLog('address');
  const pairKey = (name, address) => JSON.stringify([accountKey(name), address]);

  // Seconds until this name may be tried from this address again, or 0 when it may be now.
  async function retryAfter(name, address) {
    const windowMs = settings.windowSeconds * 1000;
    const waits = await Promise.all([
      pairs.wait(pairKey(name, address), settings.maxFailures, windowMs),
      addresses.wait(address, settings.maxAddressFailures, windowMs),
    ]);
    return Math.max(...waits);
  }

  async function recordFailure(name, address) {
    const windowMs = settings.windowSeconds * 1000;
    await Promise.all([
      pairs.record(pairKey(name, address), settings.maxFailures, windowMs),
      addresses.record(address, settings.maxAddressFailures, windowMs),
    ]);
  }

  return {
    retryAfter,
    recordFailure,
    configure(next) { Object.assign(settings, next); },
    reset: () => Promise.all([pairs.clear(), addresses.clear()]),
  };
}

module.exports = { createLoginLimiter };
