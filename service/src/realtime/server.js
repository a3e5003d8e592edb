'use strict';
const { Server } = require('socket.io');
const { userRoom } = require('./rooms');
const { registerMessaging } = require('./messaging');
const { createVoiceFlow } = require('./voice');
const { createCors } = require('../http/cors');

function authError(code) {
  const err = new Error(code);
  err.data = { code };
  return err;
}

// The Socket.IO server on the HTTP server: the access token is checked at CONNECT, then each
// socket joins its user's room and gets the presence and voice handlers.
function attachRealtime(httpServer, ctx) {
  const { config, store, accessTokens, hub } = ctx;
  const cors = createCors(config.corsOrigins);
  const io = new Server(httpServer, {
    path: '/socket.io/',
    serveClient: false,
    cors: { origin: config.corsOrigins },
    // WebSocket upgrades are not covered by CORS; the Origin is checked here instead.
    allowRequest: (req, callback) => callback(null, cors.isAllowed(req.headers.origin)),
  });
  hub.attach(io);
  const voiceFlow = createVoiceFlow(hub);

  io.use((socket, next) => {
    const { userId, error } = accessTokens.verify(socket.handshake.auth?.token);
    if (error) return next(authError(error));
    const user = store.users.get(userId);
    if (!user) return next(authError('INVALID_TOKEN'));
    socket.data.user = user;
    // Test mode may keep a user's CONNECT waiting (socket.io drops a socket whose client left
    // meanwhile).
    if (ctx.controls) ctx.controls.whenConnectAllowed(user.id, () => next());
    else next();
  });

  io.on('connection', (socket) => {
    const userId = socket.data.user.id;
    socket.join(userRoom(userId));
    registerMessaging(socket, ctx);
    voiceFlow.register(socket);
    socket.on('disconnect', () => {
      if (hub.presence.remove(userId, socket.id)) hub.announcePresence(userId, 'OFFLINE');
    });

    if (hub.presence.add(userId, socket.id)) hub.announcePresence(userId, 'ONLINE');
    for (const friendId of store.friends.friendIds(userId)) {
      if (hub.presence.isOnline(friendId)) socket.emit('presence:update', { userId: friendId, status: 'ONLINE' });
    }
    voiceFlow.greet(socket);
  });

  return io;
}

module.exports = { attachRealtime };
