'use strict';

// socket.on for handlers that must never take the process down: a throw is logged and, when
// the client asked for an acknowledgement, answered with an error code.
function guardedOn(socket) {
  return (event, handler) => {
    socket.on(event, (...args) => {
      try {
        handler(...args);
      } catch (err) {
        console.error(`socket event ${event} failed:`, err);
        const ack = args[args.length - 1];
        if (typeof ack === 'function') ack({ error: 'INTERNAL_ERROR' });
      }
    });
  };
}

module.exports = { guardedOn };
