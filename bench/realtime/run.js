// Drives the realtime bench in Chromium: each client takes the same burst of events from the same
// server in turn, several rounds, and the table shows the median times.
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { chromium } = require("playwright-core");

const moduleDir = process.argv[2];
const count = Number(process.env.BENCH_COUNT || 100000);
const rounds = Number(process.env.BENCH_ROUNDS || 5);

function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(__dirname, "server.js"), moduleDir], { stdio: ["pipe", "pipe", "inherit"] });
    child.stdout.once("data", (chunk) => {
      const match = /listening on (\d+)/.exec(String(chunk));
      match ? resolve({ child, port: Number(match[1]) }) : reject(new Error(String(chunk)));
    });
    child.once("exit", (code) => reject(new Error(`server exited with ${code}`)));
  });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

(async () => {
  const { child, port } = await startServer();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tovik-bench-"));
  // A fresh profile folder for each run (playwright takes it as the persistent context's folder).
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const version = context.browser() ? context.browser().version() : "";
  const clients = ["raw", "official", "tovik"];
  const times = Object.fromEntries(clients.map((c) => [c, []]));
  try {
    const page = context.pages()[0] || (await context.newPage());
    for (let round = 0; round < rounds; round++) {
      for (const client of clients) {
        await page.goto(`http://127.0.0.1:${port}/?client=${client}&count=${count}`);
        await page.waitForFunction(() => window.benchResult, null, { timeout: 120000, polling: 50 });
        const result = await page.evaluate(() => window.benchResult);
        if (result.error || result.count !== count) throw new Error(`${client}: ${JSON.stringify(result)}`);
        times[client].push(result.ms);
      }
    }
  } finally {
    await context.close();
    child.stdin.end();
    fs.rmSync(profile, { recursive: true, force: true });
  }

  const official = median(times.official);
  const floor = median(times.raw);
  console.log(`realtime: ${count} "message:new" events per run, median of ${rounds} runs, Chromium ${version}`);
  console.log("| client | median ms | events/s | µs per event | above bare WebSocket |");
  console.log("|---|---|---|---|---|");
  for (const client of clients) {
    const ms = median(times[client]);
    const label = { raw: "bare WebSocket (floor)", official: "socket.io-client 4.8", tovik: "Tovik RealtimeLink (wasm)" }[client];
    console.log(`| ${label} | ${ms.toFixed(0)} | ${Math.round(count / (ms / 1000))} | ${((ms * 1000) / count).toFixed(2)} | ${client === "raw" ? "-" : (ms - floor).toFixed(0) + " ms"} |`);
  }
  const tovik = median(times.tovik);
  console.log(`ratio official/tovik (end to end): ${(official / tovik).toFixed(2)} (above 1: Tovik is faster)`);
  console.log(`ratio of client work above the floor, official/tovik: ${((official - floor) / Math.max(tovik - floor, 1)).toFixed(2)}`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
