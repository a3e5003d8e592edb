'use strict';
const { userRoom } = require('./rooms');

// Sent between nodes: close the transports under one user's sockets on this node.
const DROP_TRANSPORTS = 'tovik:drop-transports';

// Live state shared by the socket handlers and the HTTP routes: presence, voice occupancy,
// ringing calls (this process's or the cluster's, `live`), and the ways to reach a user's sockets
// on whichever node they are.
function createHub(store, live) {
  let io = null;
  const { presence, voice, calls } = live;

  const emitToUser = (userId, event, payload) => io?.to(userRoom(userId)).emit(event, payload);

  function emitToUsers(userIds, event, payload) {
    if (io && userIds.length) io.to(userIds.map(userRoom)).emit(event, payload);
  }

  async function announcePresence(userId, status) {
    emitToUsers(await store.friends.friendIds(userId), 'presence:update', { userId, status });
  }

  // A user's public record changed: every socket that shows it (friends, members of a space in
  // common, the user's own) gets the new record, once even where those overlap.
  async function announceUser(row) {
    const [friends, coMembers] = await Promise.all([store.friends.friendIds(row.id), store.spaces.coMemberIds(row.id)]);
    emitToUsers([...new Set([row.id, ...friends, ...coMembers])], 'user:updated', store.users.toPublicUser(row));
  }

  // Two users just became friends: both reload, and each learns whether the other is online.
  async function friendsMade(a, b) {
    emitToUsers([a, b], 'friend:accepted', {});
    const online = await presence.onlineAmong([a, b]);
    if (online.includes(a)) emitToUser(b, 'presence:update', { userId: a, status: 'ONLINE' });
    if (online.includes(b)) emitToUser(a, 'presence:update', { userId: b, status: 'ONLINE' });
  }

  const localSockets = (userId) => [...(io?.sockets.adapter.rooms.get(userRoom(userId)) || [])]
    .map((id) => io.sockets.sockets.get(id)).filter(Boolean);

  function closeTransportsHere(userId) {
    for (const socket of localSockets(userId)) socket.conn.close();
  }

  // Ends a user's sockets on every node: by the Socket.IO DISCONNECT packet, after which a client
  // stays disconnected, or (`transportOnly`) by closing the connections under them, as a network
  // failure would, after which a client reconnects by itself. Answers how many there were.
  async function dropUser(userId, { transportOnly = false } = {}) {
    const count = await presence.socketCount(userId);
    if (!io) return count;
    if (!transportOnly) {
      io.in(userRoom(userId)).disconnectSockets(true);
    } else {
      closeTransportsHere(userId);
      if (live.clustered) io.serverSideEmit(DROP_TRANSPORTS, userId);
    }
    return count;
  }

  async function reset() {
    io?.disconnectSockets(true);
    await Promise.all([presence.clear(), voice.clear(), calls.clear()]);
  }

  return {
    attach(server) {
      io = server;
      if (live.clustered) io.on(DROP_TRANSPORTS, closeTransportsHere);
    },
    get io() { return io; },
    store,
    presence,
    voice,
    calls,
    emitToUser,
    emitToUsers,
    announcePresence,
    announceUser,
    friendsMade,
    dropUser,
    // How many of the user's sockets are connected to this node.
    localSocketCount: (userId) => localSockets(userId).length,
    reset,
  };
}

module.exports = { createHub };
