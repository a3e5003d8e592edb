'use strict';

// Who sits in which voice channel. A user is in at most one voice channel, held by the
// socket that joined it.
function createVoiceRooms() {
  const occupants = new Map(); // channelId -> [userId] in joining order
  const seats = new Map();     // userId -> { channelId, socketId }

  return {
    seatOf: (userId) => seats.get(userId),
    occupantsOf: (channelId) => occupants.get(channelId) ?? [],
    add(userId, channelId, socketId) {
      seats.set(userId, { channelId, socketId });
      const list = occupants.get(channelId) ?? [];
      if (!list.includes(userId)) occupants.set(channelId, [...list, userId]);
    },
    remove(userId) {
      const seat = seats.get(userId);
      if (!seat) return null;
      seats.delete(userId);
      const list = (occupants.get(seat.channelId) ?? []).filter((id) => id !== userId);
      if (list.length) occupants.set(seat.channelId, list); else occupants.delete(seat.channelId);
      return seat.channelId;
    },
    // The occupancy map restricted to the given channels, empty channels left out.
    snapshot(channelIds) {
      const map = {};
      for (const id of channelIds) if (occupants.has(id)) map[id] = occupants.get(id);
      return map;
    },
    clear() { occupants.clear(); seats.clear(); },
  };
}

module.exports = { createVoiceRooms };
