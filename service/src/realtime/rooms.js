'use strict';

// Socket.IO room names: every socket of a user sits in that user's room; sockets that
// opened a channel sit in the channel's room.
const userRoom = (userId) => `user:${userId}`;
const channelRoom = (channelId) => `channel:${channelId}`;

module.exports = { userRoom, channelRoom };
