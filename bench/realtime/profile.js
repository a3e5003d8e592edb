// Profiles one client of the realtime bench with Chromium's sampling profiler and prints the
// functions with the most self time. For readable WebAssembly names build the module with
// --profiling-funcs: emcmake cmake -S bench/realtime -B build/bench-realtime-prof -G Ninja
// -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXE_LINKER_FLAGS=--profiling-funcs
// Usage: node bench/realtime/profile.js <module dir> <client> [events]
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { openBenchBrowser } = require("./browser");
const { startServer } = require("./serverProcess");

const [moduleDir, client = "tovik", countText = "20000"] = process.argv.slice(2);
const count = Number(countText);

(async () => {
  const { child, port } = await startServer(moduleDir);
  const browser = await openBenchBrowser();
  const { context } = browser;
  try {
    const page = context.pages()[0] || (await context.newPage());
    // A warm-up run, so that the profile shows optimised code.
    await page.goto(`http://127.0.0.1:${port}/?client=${client}&count=${count}`);
    await page.waitForFunction(() => window.benchResult, null, { timeout: 300000, polling: 100 });
    const cdp = await context.newCDPSession(page);
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
    await cdp.send("Profiler.start");
    await page.goto(`http://127.0.0.1:${port}/?client=${client}&count=${count}`);
    await page.waitForFunction(() => window.benchResult, null, { timeout: 300000, polling: 100 });
    const { profile: cpu } = await cdp.send("Profiler.stop");
    const result = await page.evaluate(() => window.benchResult);
    fs.writeFileSync(path.join(os.tmpdir(), `realtime-${client}.cpuprofile`), JSON.stringify(cpu));

    const self = new Map();
    const byId = new Map(cpu.nodes.map((n) => [n.id, n]));
    const interval = new Map();
    cpu.samples.forEach((id, i) => interval.set(id, (interval.get(id) || 0) + (cpu.timeDeltas[i] || 0)));
    let busy = 0;
    for (const [id, us] of interval) {
      const frame = byId.get(id).callFrame;
      const name = `${frame.functionName || "(anonymous)"} ${frame.url ? path.basename(frame.url) : ""}`;
      if (["(idle)", "(program)", "(garbage collector)"].includes(frame.functionName) === false) busy += us;
      self.set(name, (self.get(name) || 0) + us);
    }
    console.log(`${client}: ${count} events, busy ${result.busyMs.toFixed(0)} ms; self time per event (µs), top 30:`);
    for (const [name, us] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 30))
      console.log(`${(us / count).toFixed(2).padStart(8)}  ${name}`);
  } finally {
    await browser.close();
    child.stdin.end();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
