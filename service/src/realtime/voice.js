'use strict';
const { guardedOn } = require('./guardedOn');

// Voice occupancy and the calls it starts. Entering the voice channel of a direct-message
// space while the other member is not there rings that member; leaving before they answer
// cancels the ring.
function createVoiceFlow(hub) {
  const { store, voice, calls } = hub;

  function broadcastOccupants(channelId) {
    const channel = store.spaces.getChannel(channelId);
    if (!channel) return;
    hub.emitToUsers(store.spaces.memberIds(channel.space_id), 'voice:participants',
      { channelId, participants: voice.occupantsOf(channelId) });
  }

  function leave(userId) {
    const channelId = voice.remove(userId);
    if (!channelId) return;
    broadcastOccupants(channelId);
    const call = calls.get(channelId);
    if (call && call.callerId === userId) {
      calls.end(channelId);
      hub.emitToUser(call.calleeId, 'call:cancelled', { channelId });
    }
  }

  function join(user, channel, socketId) {
    const seat = voice.seatOf(user.id);
    if (seat && seat.channelId === channel.id) {
      voice.add(user.id, channel.id, socketId);
      return;
    }
    if (seat) leave(user.id);
    voice.add(user.id, channel.id, socketId);
    broadcastOccupants(channel.id);
    if (!channel.is_dm) return;
    const call = calls.get(channel.id);
    if (call && call.calleeId === user.id) {
      // Answered: the callee's other devices stop ringing.
      calls.end(channel.id);
      hub.emitToUser(user.id, 'call:cancelled', { channelId: channel.id });
      return;
    }
    const otherId = store.spaces.memberIds(channel.space_id).find((id) => id !== user.id);
    if (!otherId || voice.occupantsOf(channel.id).includes(otherId)) return;
    calls.start(channel.id, user.id, otherId);
    hub.emitToUser(otherId, 'call:incoming', { channelId: channel.id, from: store.users.toPublicUser(user) });
  }

  function decline(user, channelId) {
    const call = calls.get(channelId);
    if (!call || call.calleeId !== user.id) return;
    calls.end(channelId);
    hub.emitToUser(call.callerId, 'call:declined', { by: user.display_name });
    hub.emitToUser(user.id, 'call:cancelled', { channelId });
  }

  // Handlers for one connected socket.
  function register(socket) {
    const on = guardedOn(socket);
    const userId = socket.data.user.id;
    // The user's record is read afresh so a renamed caller shows the new name.
    const currentUser = () => store.users.get(userId);

    on('voice:join', (payload) => {
      if (!payload || typeof payload.channelId !== 'string') return;
      const channel = store.spaces.getChannel(payload.channelId);
      if (!channel || channel.type !== 'VOICE' || !store.spaces.isMember(channel.space_id, userId)) return;
      join(currentUser(), channel, socket.id);
    });

    on('voice:leave', (payload) => {
      if (!payload || payload.channelId !== voice.seatOf(userId)?.channelId) return;
      leave(userId);
    });

    on('call:decline', (payload) => {
      if (payload && typeof payload.channelId === 'string') decline(currentUser(), payload.channelId);
    });

    on('disconnect', () => {
      if (voice.seatOf(userId)?.socketId === socket.id) leave(userId);
    });
  }

  // What a newly connected socket needs to know: the occupancy of the channels the user can
  // see, and any call that is ringing for the user.
  function greet(socket) {
    const userId = socket.data.user.id;
    socket.emit('voice:snapshot', voice.snapshot(store.spaces.channelIdsOfUser(userId)));
    for (const call of calls.ringingFor(userId)) {
      const caller = store.users.get(call.callerId);
      if (caller) socket.emit('call:incoming', { channelId: call.channelId, from: store.users.toPublicUser(caller) });
    }
  }

  return { register, greet };
}

module.exports = { createVoiceFlow };
