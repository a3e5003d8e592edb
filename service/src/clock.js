'use strict';
// One clock for the whole service, so test mode can move time forward (invite expiry,
// username cooldown, token lifetimes) without the tests having to sleep.
let offsetMs = 0;

function now() {
  return Date.now() + offsetMs;
}

function nowIso() {
  return new Date(now()).toISOString();
}

function advance(ms) {
  offsetMs += ms;
}

function resetClock() {
  offsetMs = 0;
}

module.exports = { now, nowIso, advance, resetClock };
