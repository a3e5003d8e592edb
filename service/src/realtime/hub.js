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

  // Two users just became friends: both reload, and each learns whether the other is online.
  function friendsMade(a, b) {
    emitToUsers([a, b], 'friend:accepted', {});
    if (presence.isOnline(a)) emitToUser(b, 'presence:update', { userId: a, status: 'ONLINE' });
    if (presence.isOnline(b)) emitToUser(a, 'presence:update', { userId: b, status: 'ONLINE' });
  }

  function dropUser(userId) {
    const count = presence.socketCount(userId);
    io?.in(userRoom(userId)).disconnectSockets(true);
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
    friendsMade,
    dropUser,
    reset,
  };
}

module.exports = { createHub };
