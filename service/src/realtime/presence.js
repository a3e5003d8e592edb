'use strict';

// Which users have at least one connected socket, in this process. Presence is ONLINE while any
// socket of the user is connected and OFFLINE after the last one goes. Asynchronous like the
// presence the nodes of a cluster share (cluster/presence.js).
function createPresence() {
  const sockets = new Map(); // userId -> Set of socket ids

  return {
    // True when this socket made the user come online.
    async add(userId, socketId) {
      let set = sockets.get(userId);
      if (!set) sockets.set(userId, (set = new Set()));
      set.add(socketId);
      return set.size === 1;
    },
    // True when this socket was the user's last.
    async remove(userId, socketId) {
      const set = sockets.get(userId);
      if (!set || !set.delete(socketId)) return false;
      if (set.size === 0) sockets.delete(userId);
      return set.size === 0;
    },
    onlineAmong: async (userIds) => userIds.filter((id) => sockets.has(id)),
    socketCount: async (userId) => sockets.get(userId)?.size ?? 0,
    async clear() { sockets.clear(); },
  };
}

module.exports = { createPresence };
