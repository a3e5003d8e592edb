'use strict';

// Calls that are ringing, in this process: one per direct-message voice channel, from the member
// who entered it to the member who has not answered yet. Asynchronous like the calls the nodes of
// a cluster share (cluster/calls.js).
function createCalls() {
  const ringing = new Map(); // channelId -> { callerId, calleeId }

  return {
    async start(channelId, callerId, calleeId) { ringing.set(channelId, { callerId, calleeId }); },
    get: async (channelId) => ringing.get(channelId),
    // True when this ended the call (it was still ringing).
    end: async (channelId) => ringing.delete(channelId),
    ringingFor: async (calleeId) =>
      [...ringing].filter(([, c]) => c.calleeId === calleeId).map(([channelId, c]) => ({ channelId, ...c })),
    async clear() { ringing.clear(); },
  };
}

module.exports = { createCalls };
