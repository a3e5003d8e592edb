// Drives the realtime bench in Chromium: each client takes the same burst of events from the same
// server in turn, several rounds (three by default), and the table shows the median times with
// their spread (lowest to highest round) so that one run says how far a figure can be trusted.
"use strict";
const { openBenchBrowser } = require("./browser");
const { startServer } = require("./serverProcess");

const moduleDir = process.argv[2];
const count = Number(process.env.BENCH_COUNT || 100000);
const rounds = Number(process.env.BENCH_ROUNDS || 3);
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
  const busy = (c) => runs[c].map((r) => r.busyMs);
  const total = (c) => runs[c].map((r) => r.ms);
  const perEvent = (ms) => ((ms * 1000) / count).toFixed(2);
  const spread = (values, show) => `${show(Math.min(...values))}–${show(Math.max(...values))}`;
  console.log(`realtime bench: ${count} "message:new" events per run after ${warmup} untimed warm-up events on the same page, medians of ${rounds} rounds (spread: lowest–highest round), Chromium ${version}`);
  console.log("busy = time inside the socket's message listener (decode + dispatch + handler), microtasks included");
  console.log("");
  console.log("| client | busy ms | busy µs/event | spread µs/event | end-to-end ms | events/s end to end |");
  console.log("|---|---|---|---|---|---|");
  for (const c of clients) {
    const b = median(busy(c));
    const t = median(total(c));
    console.log(`| ${labels[c]} | ${b.toFixed(0)} | ${perEvent(b)} | ${spread(busy(c), perEvent)} | ${t.toFixed(0)} | ${Math.round(count / (t / 1000))} |`);
  }
  console.log("");
  if (runs.raw && runs.tovik)
    console.log(`Tovik busy time over the bare WebSocket floor: ${(median(busy("tovik")) / median(busy("raw"))).toFixed(2)}×`);
  if (!runs.official || !runs.tovik) return;
  // Ratios per round, official and Tovik taken back to back on the same page.
  const ratios = (of) => runs.tovik.map((r, i) => of(runs.official[i]) / of(r));
  const show = (x) => x.toFixed(2);
  const busyRatios = ratios((r) => r.busyMs);
  const totalRatios = ratios((r) => r.ms);
  console.log(`decode + dispatch ratio official/Tovik (busy time): median ${show(median(busyRatios))}, spread ${spread(busyRatios, show)}  (1 or more: Tovik at least as fast)`);
  console.log(`end-to-end ratio official/Tovik: median ${show(median(totalRatios))}, spread ${spread(totalRatios, show)}`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
