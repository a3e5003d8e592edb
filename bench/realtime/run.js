// Drives the realtime bench in Chromium: each client takes the same burst of events from the same
// server in turn, several rounds, and the table shows the median times.
"use strict";
const { openBenchBrowser } = require("./browser");
const { startServer } = require("./serverProcess");

const moduleDir = process.argv[2];
const count = Number(process.env.BENCH_COUNT || 100000);
const rounds = Number(process.env.BENCH_ROUNDS || 5);
// Events taken on the same page before the timed burst, untimed (0: time a cold start).
const warmup = Number(process.env.BENCH_WARMUP ?? 20000);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

(async () => {
  const { child, port } = await startServer(moduleDir);
  const browser = await openBenchBrowser();
  const { context } = browser;
  const version = context.browser() ? context.browser().version() : "(persistent context)";
  // BENCH_CLIENTS=official,tovik runs a subset (the ratios need both of those).
  const clients = process.env.BENCH_CLIENTS ? process.env.BENCH_CLIENTS.split(",") : ["raw", "platform", "official", "tovik"];
  const runs = Object.fromEntries(clients.map((c) => [c, []]));
  try {
    const page = context.pages()[0] || (await context.newPage());
    for (let round = 0; round < rounds; round++) {
      for (const client of clients) {
        await page.goto(`http://127.0.0.1:${port}/?client=${client}&count=${count}&warmup=${warmup}`);
        await page.waitForFunction(() => window.benchResult, null, { timeout: 300000, polling: 100 });
        const result = await page.evaluate(() => window.benchResult);
        if (result.error || result.count !== count) throw new Error(`${client}: ${JSON.stringify(result)}`);
        runs[client].push(result);
      }
    }
  } finally {
    await browser.close();
    child.stdin.end();
  }

  const labels = {
    raw: "bare WebSocket, counting frames (floor)",
    platform: "Tovik web platform WebSocket only, no decoding",
    official: "socket.io-client 4.8 (official)",
    tovik: "Tovik RealtimeLink (WebAssembly)",
  };
  const busy = (c) => median(runs[c].map((r) => r.busyMs));
  const total = (c) => median(runs[c].map((r) => r.ms));
  const perEvent = (ms) => ((ms * 1000) / count).toFixed(2);
  console.log(`realtime bench: ${count} "message:new" events per run after ${warmup} untimed warm-up events on the same page, medians of ${rounds} rounds, Chromium ${version}`);
  console.log("busy = time inside the socket's message listener (decode + dispatch + handler), microtasks included");
  console.log("");
  console.log("| client | busy ms | busy µs/event | end-to-end ms | events/s end to end |");
  console.log("|---|---|---|---|---|");
  for (const c of clients)
    console.log(`| ${labels[c]} | ${busy(c).toFixed(0)} | ${perEvent(busy(c))} | ${total(c).toFixed(0)} | ${Math.round(count / (total(c) / 1000))} |`);
  console.log("");
  if (!runs.official || !runs.tovik) return;
  console.log(`decode + dispatch ratio official/Tovik (busy time): ${(busy("official") / busy("tovik")).toFixed(2)}  (1 or more: Tovik at least as fast)`);
  console.log(`end-to-end ratio official/Tovik: ${(total("official") / total("tovik")).toFixed(2)}`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
