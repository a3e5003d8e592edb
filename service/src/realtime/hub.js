'use strict';
const { userRoom } = require('./rooms');
const { createPresence } = require('./presence');
const { createVoiceRooms } = require('./voiceRooms');
const { createCalls } = require('./calls');

// Live state shared by the socket handlers and the HTTP routes: presence, voice occupancy,
// ringing calls, and the ways to reach a user's sockets.
function createHub(store) {
  let io = null;
  const presence = createPresence();
  const voice = createVoiceRooms();
  const calls = createCalls();

  const emitToUser = (userId, event, payload) => io?.to(userRoom(userId)).emit(event, payload);

  function emitToUsers(userIds, event, payload) {
    if (io && userIds.length) io.to(userIds.map(userRoom)).emit(event, payload);
  }

  function announcePresence(userId, status) {
    emitToUsers(store.friends.friendIds(userId), 'presence:update', { userId, status });
  }

  // A user's public record changed: every socket that shows it (friends, members of a space in
  // common, the user's own) gets the new record, once even where those overlap.
  function announceUser(row) {
    const audience = new Set([row.id, ...store.friends.friendIds(row.id), ...store.spaces.coMemberIds(row.id)]);
    emitToUsers([...audience], 'user:updated', store.users.toPublicUser(row));
  }

  // Two users just became friends: both reload, and each learns whether the other is online.
  function friendsMade(a, b) {
    emitToUsers([a, b], 'friend:accepted', {});
    if (presence.isOnline(a)) emitToUser(b, 'presence:update', { userId: a, status: 'ONLINE' });
    if (presence.isOnline(b)) emitToUser(a, 'presence:update', { userId: b, status: 'ONLINE' });
  }

  // Ends a user's sockets: by the Socket.IO DISCONNECT packet, after which a client stays
  // disconnected, or (`transportOnly`) by closing the connections under them, as a network failure
  // would, after which a client reconnects by itself.
  function dropUser(userId, { transportOnly = false } = {}) {
    const count = presence.socketCount(userId);
    if (!io) return count;
    if (transportOnly) {
      for (const id of io.sockets.adapter.rooms.get(userRoom(userId)) || []) io.sockets.sockets.get(id)?.conn.close();
    } else {
      io.in(userRoom(userId)).disconnectSockets(true);
    }
    return count;
  }

  function reset() {
    io?.disconnectSockets(true);
    presence.clear();
    voice.clear();
    calls.clear();
  }

  return {
    attach(server) { io = server; },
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
    reset,
  };
}

module.exports = { createHub };
