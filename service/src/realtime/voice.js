'use strict';

// Voice occupancy and the calls it starts. Entering the voice channel of a direct-message
// space while the other member is not there rings that member; leaving before they answer
// cancels the ring.
function createVoiceFlow(hub) {
  const { store, voice, calls } = hub;

  async function broadcastOccupants(channelId) {
    const channel = await store.spaces.getChannel(channelId);
    if (!channel) return;
    const members = await store.spaces.memberIds(channel.space_id);
    hub.emitToUsers(members, 'voice:participants', { channelId, participants: await voice.occupantsOf(channelId) });
  }

  // The user's seat in `channelId` has ended (left, moved, dropped, or lost with a node).
  async function afterLeave(userId, channelId) {
    await broadcastOccupants(channelId);
    const call = await calls.get(channelId);
    if (call && call.callerId === userId && await calls.end(channelId)) {
      hub.emitToUser(call.calleeId, 'call:cancelled', { channelId });
    }
  }

  async function join(user, channel, socketId) {
    const before = await voice.take(user.id, channel.id, socketId);
    if (before?.channelId === channel.id) return;
    if (before) await afterLeave(user.id, before.channelId);
    await broadcastOccupants(channel.id);
    if (!channel.is_dm) return;
    const call = await calls.get(channel.id);
    if (call && call.calleeId === user.id) {
      // Answered: the callee's other devices stop ringing.
      if (await calls.end(channel.id)) hub.emitToUser(user.id, 'call:cancelled', { channelId: channel.id });
      return;
    }
    const otherId = (await store.spaces.memberIds(channel.space_id)).find((id) => id !== user.id);
    if (!otherId || (await voice.occupantsOf(channel.id)).includes(otherId)) return;
    await calls.start(channel.id, user.id, otherId);
    hub.emitToUser(otherId, 'call:incoming', { channelId: channel.id, from: store.users.toPublicUser(user) });
  }

  async function decline(user, channelId) {
    const call = await calls.get(channelId);
    if (!call || call.calleeId !== user.id || !(await calls.end(channelId))) return;
    hub.emitToUser(call.callerId, 'call:declined', { by: user.display_name });
    hub.emitToUser(user.id, 'call:cancelled', { channelId });
  }

  // Handlers for one connected socket, registered through its ordered `on`.
  function register(socket, on) {
    const userId = socket.data.user.id;
    // The user's record is read afresh so a renamed caller shows the new name.
    const currentUser = () => store.users.get(userId);

    on('voice:join', async (payload) => {
      if (!payload || typeof payload.channelId !== 'string') return;
      const channel = await store.spaces.getChannel(payload.channelId);
      if (!channel || channel.type !== 'VOICE' || !(await store.spaces.isMember(channel.space_id, userId))) return;
      await join(await currentUser(), channel, socket.id);
    });

    on('voice:leave', async (payload) => {
      if (!payload || typeof payload.channelId !== 'string') return;
      const channelId = await voice.release(userId, { channelId: payload.channelId });
      if (channelId) await afterLeave(userId, channelId);
    });

    on('call:decline', async (payload) => {
      if (payload && typeof payload.channelId === 'string') await decline(await currentUser(), payload.channelId);
    });

    on('disconnect', async () => {
      const channelId = await voice.release(userId, { socketId: socket.id });
      if (channelId) await afterLeave(userId, channelId);
    });
  }

  // What a newly connected socket needs to know: the occupancy of the channels the user can
  // see, and any call that is ringing for the user.
  async function greet(socket) {
    const userId = socket.data.user.id;
    socket.emit('voice:snapshot', await voice.snapshot(await store.spaces.channelIdsOfUser(userId)));
    for (const call of await calls.ringingFor(userId)) {
      const caller = await store.users.get(call.callerId);
      if (caller) socket.emit('call:incoming', { channelId: call.channelId, from: store.users.toPublicUser(caller) });
    }
  }

  return { register, greet, afterLeave };
}

module.exports = { createVoiceFlow };
