// A Socket.IO server for the realtime link's wire tests: the real `socket.io` library with
// connection-state recovery and a quick heartbeat, plus a few events that let the test steer it.
// Prints "listening on <port>" once ready; ends when its standard input closes.
"use strict";
const http = require("http");
const { Server } = require("socket.io");

const httpServer = http.createServer();
const io = new Server(httpServer, {
  transports: ["websocket"],
  pingInterval: 400,
  pingTimeout: 300,
  connectionStateRecovery: { maxDisconnectionDuration: 60_000, skipMiddlewares: false },
});

io.use((socket, next) => {
  if (socket.handshake.auth.token === "good-token") return next();
  const refusal = new Error("UNAUTHORIZED");
  refusal.data = { code: "INVALID_TOKEN" };
  next(refusal);
});

let connections = 0;
io.on("connection", (socket) => {
  connections += 1;
  const received = []; // events of this connection, in arrival order
  socket.onAny((event, payload) => received.push({ event, payload }));

  socket.emit("welcome", { recovered: socket.recovered, connections });

  socket.on("echo", (payload, ack) => ack({ echo: payload }));
  socket.on("refuse", (payload, ack) => ack({ error: "NOT_A_MEMBER" }));
  socket.on("late", (payload, ack) => setTimeout(() => ack({ late: true }), payload.afterMs));
  socket.on("received", (payload, ack) => ack(received));
  // Broadcasts carry recovery offsets; direct emits do not.
  socket.on("broadcast", (payload, ack) => {
    io.emit("tick", payload);
    ack({});
  });
  // Drops the transport, then broadcasts while this client is away.
  socket.on("drop", (payload) => {
    socket.conn.close();
    if (payload && payload.thenTick !== undefined) setTimeout(() => io.emit("tick", { n: payload.thenTick }), 50);
  });
  // Stops the heartbeat of this connection: no more pings, no pong deadline.
  socket.on("silence", () => {
    const conn = socket.conn;
    clearTimeout(conn.pingIntervalTimer);
    clearTimeout(conn.pingTimeoutTimer);
    conn.pingIntervalTimer = null;
    conn.pingTimeoutTimer = null;
    conn.schedulePing = () => {};
    conn.resetPingTimeout = () => {};
  });
  socket.on("kick", () => socket.disconnect(true));
});

httpServer.listen(0, "127.0.0.1", () => {
  console.log(`listening on ${httpServer.address().port}`);
});
process.stdin.resume();
process.stdin.on("end", () => process.exit(0));
