// Bench server: serves the bench page, the WebAssembly module and the official client bundle,
// and on "blast" sends `count` pre-encoded "message:new" events to the asking socket as fast as
// the transport takes them. Prints "listening on <port>"; ends when standard input closes.
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");
const { Server } = require("socket.io");

const moduleDir = process.argv[2]; // where realtime-bench.js / .wasm were built
const root = path.resolve(__dirname, "../..");
const files = {
  "/": [path.join(__dirname, "index.html"), "text/html"],
  "/realtime-bench.js": [path.join(moduleDir, "realtime-bench.js"), "text/javascript"],
  "/realtime-bench.wasm": [path.join(moduleDir, "realtime-bench.wasm"), "application/wasm"],
  "/socket.io.min.js": [path.join(root, "node_modules/socket.io-client/dist/socket.io.min.js"), "text/javascript"],
};

const httpServer = http.createServer((req, res) => {
  const entry = files[req.url.split("?")[0]];
  if (!entry) {
    res.writeHead(404).end();
    return;
  }
  // Cross-origin isolation gives the page a fine-grained clock.
  res.writeHead(200, {
    "Content-Type": entry[1],
    "Cache-Control": "no-store",
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
  });
  fs.createReadStream(entry[0]).pipe(res);
});

const io = new Server(httpServer, { transports: ["websocket"], serveClient: false });

// One realistic stored message per event, pre-encoded so that the server's own cost is the same
// small constant for every client.
function encodedEvent(i) {
  const message = {
    id: `m${i}`,
    channelId: "c-general",
    authorId: "u-ivan",
    author: { id: "u-ivan", username: "ivan", displayName: "Иван Петров", avatarUrl: null, statusText: "на связи" },
    content: `Сообщение номер ${i}: встречаемся в семь у входа, не опаздывайте!`,
    stickerId: null,
    createdAt: new Date(Date.UTC(2026, 0, 1, 12, 0, i % 60)).toISOString(),
    editedAt: null,
  };
  return "2" + JSON.stringify(["message:new", message]);
}
const prepared = [];

io.on("connection", (socket) => {
  if (process.env.BENCH_DEBUG) console.error("connection", socket.handshake.auth);
  socket.on("blast", ({ count }) => {
    while (prepared.length < count) prepared.push(encodedEvent(prepared.length));
    for (let i = 0; i < count; i++) socket.conn.write(prepared[i]);
  });
});

httpServer.listen(0, "127.0.0.1", () => console.log(`listening on ${httpServer.address().port}`));
process.stdin.resume();
process.stdin.on("end", () => process.exit(0));
