'use strict';
const { createPresence } = require('./realtime/presence');
const { createVoiceRooms } = require('./realtime/voiceRooms');
const { createCalls } = require('./realtime/calls');
const { createFailureLog } = require('./auth/failureLog');
const { connectCluster } = require('./cluster');

// What the service keeps between requests besides the store: presence, voice seats, ringing
// calls and sign-in failures. In this process for a single node; in Redis, shared by every node,
// for a cluster. Both have the same asynchronous interface.
async function openLiveState(config) {
  if (config.cluster) return connectCluster(config.cluster);
  return {
    clustered: false,
    adapter: null,
    presence: createPresence(),
    voice: createVoiceRooms(),
    calls: createCalls(),
    failureLogs: () => createFailureLog(),
    nodes: null,
    close: async () => {},
  };
}

module.exports = { openLiveState };
