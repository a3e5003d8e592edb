"use strict";
// Starts the bench's event server for a built module folder; resolves with the child and its port.
const { spawn } = require("child_process");
const path = require("path");

function startServer(moduleDir) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(__dirname, "server.js"), moduleDir], { stdio: ["pipe", "pipe", "inherit"] });
    child.stdout.once("data", (chunk) => {
      const match = /listening on (\d+)/.exec(String(chunk));
      match ? resolve({ child, port: Number(match[1]) }) : reject(new Error(String(chunk)));
    });
    child.once("exit", (code) => reject(new Error(`server exited with ${code}`)));
  });
}

module.exports = { startServer };
