'use strict';

// The handlers of one socket's events, run one at a time in the order the events arrived, each
// after the previous one has finished: a "channel:join" is in place before the "typing:start"
// sent after it, one socket's messages are stored in the order it sent them, and "disconnect"
// runs after everything before it. A handler that fails is logged and, when the client asked for
// an acknowledgement, answered with an error code; it never takes the process down.
function orderedHandlers(socket) {
  let tail = Promise.resolve();

  function enqueue(name, work, args) {
    tail = tail.then(async () => {
      try {
        await work(...args);
      } catch (err) {
        console.error(`socket event ${name} failed:`, err);
        const ack = args[args.length - 1];
        if (typeof ack === 'function') ack({ error: 'INTERNAL_ERROR' });
      }
    });
  }

  return {
    on(event, handler) { socket.on(event, (...args) => enqueue(event, handler, args)); },
    // Work of the service's own (the greeting of a new socket), in line with the events.
    run(name, work) { enqueue(name, work, []); },
    // Settles once everything queued so far has run.
    idle: () => tail,
  };
}

module.exports = { orderedHandlers };
