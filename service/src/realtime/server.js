'use strict';
const { Server } = require('socket.io');
const { userRoom } = require('./rooms');
const { registerMessaging } = require('./messaging');
const { createVoiceFlow } = require('./voice');
const { orderedHandlers } = require('./orderedHandlers');
const { createCors } = require('../http/cors');

function authError(code) {
  const err = new Error(code);
  err.data = { code };
  return err;
}

// The Socket.IO server on the HTTP server: the access token is checked at CONNECT, then each
// socket joins its user's room and gets the presence and voice handlers. In a cluster the adapter
// carries broadcasts to the other nodes, and this node takes part in the heartbeat.
function attachRealtime(httpServer, ctx) {
  const { config, store, accessTokens, hub, live } = ctx;
  const cors = createCors(config.corsOrigins);
  const io = new Server(httpServer, {
    path: '/socket.io/',
    serveClient: false,
    cors: { origin: config.corsOrigins },
    // WebSocket upgrades are not covered by CORS; the Origin is checked here instead.
    allowRequest: (req, callback) => callback(null, cors.isAllowed(req.headers.origin)),
    // Long polling is many requests, which a load balancer may hand to different nodes; a
    // WebSocket is one connection, to one node, so the nodes need no sticky sessions.
    ...(live.adapter ? { adapter: live.adapter, transports: ['websocket'] } : {}),
  });
  hub.attach(io);
  const voiceFlow = createVoiceFlow(hub);
  const queues = new Set();

  async function authenticate(socket) {
    const { userId, error } = accessTokens.verify(socket.handshake.auth?.token);
    if (error) throw authError(error);
    const user = await store.users.get(userId);
    if (!user) throw authError('INVALID_TOKEN');
    socket.data.user = user;
    // Test mode may keep a user's CONNECT waiting (socket.io drops a socket whose client left
    // meanwhile).
    if (ctx.controls) await new Promise((resolve) => ctx.controls.whenConnectAllowed(user.id, resolve));
  }

  io.use((socket, next) => { authenticate(socket).then(() => next(), next); });

  io.on('connection', (socket) => {
    const userId = socket.data.user.id;
    socket.join(userRoom(userId));
    const handlers = orderedHandlers(socket);
    queues.add(handlers);
    handlers.on('disconnect', async () => {
      queues.delete(handlers);
      if (await hub.presence.remove(userId, socket.id)) await hub.announcePresence(userId, 'OFFLINE');
    });
    registerMessaging(socket, ctx, handlers.on);
    voiceFlow.register(socket, handlers.on);

    handlers.run('connection', async () => {
      if (await hub.presence.add(userId, socket.id)) await hub.announcePresence(userId, 'ONLINE');
      for (const friendId of await hub.presence.onlineAmong(await store.friends.friendIds(userId))) {
        socket.emit('presence:update', { userId: friendId, status: 'ONLINE' });
      }
      await voiceFlow.greet(socket);
    });
  });

  // What this node's disconnects would have done for a node that died without running them.
  const afterNodeLoss = {
    userOffline: (userId) => hub.announcePresence(userId, 'OFFLINE'),
    seatLost: (userId, channelId) => voiceFlow.afterLeave(userId, channelId),
    // Taken for dead while alive: the others have swept this node's sockets away, so its clients
    // reconnect and are counted afresh.
    declaredDead: async () => { for (const socket of io.sockets.sockets.values()) socket.conn.close(); },
  };

  return {
    io,
    startHeartbeat: () => live.nodes?.start(afterNodeLoss),
    // Stops the Socket.IO server. Its sockets end as in a network failure, without the DISCONNECT
    // packet, so their clients reconnect (to another node, if there is one); this waits until their
    // disconnects have been handled.
    async close() {
      const pending = [...queues];
      await io.close();
      await Promise.all(pending.map((handlers) => handlers.idle()));
    },
  };
}

module.exports = { attachRealtime };
