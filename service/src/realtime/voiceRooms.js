'use strict';

// Who sits in which voice channel, in this process. A user is in at most one voice channel, held
// by the socket that joined it. Asynchronous like the rooms the nodes of a cluster share
// (cluster/voiceRooms.js).
function createVoiceRooms() {
  const occupants = new Map(); // channelId -> [userId] in joining order
  const seats = new Map();     // userId -> { channelId, socketId }

  function vacate(userId, seat) {
    seats.delete(userId);
    const list = (occupants.get(seat.channelId) ?? []).filter((id) => id !== userId);
    if (list.length) occupants.set(seat.channelId, list); else occupants.delete(seat.channelId);
  }

  return {
    occupantsOf: async (channelId) => occupants.get(channelId) ?? [],
    // Seats the user in the channel, held by this socket, leaving any other channel; the seat
    // the user had before, if any.
    async take(userId, channelId, socketId) {
      const before = seats.get(userId) ?? null;
      if (before && before.channelId !== channelId) vacate(userId, before);
      seats.set(userId, { channelId, socketId });
      const list = occupants.get(channelId) ?? [];
      if (!list.includes(userId)) occupants.set(channelId, [...list, userId]);
      return before;
    },
    // Ends the user's seat if it matches `holder` (its channelId or socketId, when given); the
    // channel it was in, or null.
    async release(userId, holder = {}) {
      const seat = seats.get(userId);
      if (!seat || Object.entries(holder).some(([field, value]) => seat[field] !== value)) return null;
      vacate(userId, seat);
      return seat.channelId;
    },
    // The occupancy map restricted to the given channels, empty channels left out.
    async snapshot(channelIds) {
      const map = {};
      for (const id of channelIds) if (occupants.has(id)) map[id] = occupants.get(id);
      return map;
    },
    async clear() { occupants.clear(); seats.clear(); },
  };
}

module.exports = { createVoiceRooms };
