'use strict';

// Calls that are ringing: one per direct-message voice channel, from the member who entered
// it to the member who has not answered yet.
function createCalls() {
  const ringing = new Map(); // channelId -> { callerId, calleeId }

  return {
    start(channelId, callerId, calleeId) { ringing.set(channelId, { callerId, calleeId }); },
    get: (channelId) => ringing.get(channelId),
    end(channelId) { ringing.delete(channelId); },
    ringingFor: (calleeId) => [...ringing].filter(([, c]) => c.calleeId === calleeId).map(([channelId, c]) => ({ channelId, ...c })),
    clear() { ringing.clear(); },
  };
}

module.exports = { createCalls };
