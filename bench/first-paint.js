// Start-up to first paint, and peak memory up to then, for the program and for the bare engine
// floor (a minimal Qt WebEngine window with a static page), measured alternately in one run.
// Usage (under a display): node --experimental-websocket first-paint.js <tovik> <floor> [runs]
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const { PageSession } = require('../host/tests/window/devtools.js');

const [tovik, floor, runsText] = process.argv.slice(2);
const runs = Number(runsText || 5);

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Peak resident memory (VmHWM) of the process and all its descendants, in MiB.
function treePeakMiB(rootPid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch { /* gone */ }
  }
  let total = 0;
  const pending = [rootPid];
  while (pending.length) {
    const pid = pending.pop();
    try {
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      const match = status.match(/VmHWM:\s+(\d+) kB/);
      if (match) total += Number(match[1]);
    } catch { /* gone */ }
    pending.push(...(children.get(pid) || []));
  }
  return total / 1024;
}

async function measure(program) {
  const port = await freePort();
  const env = { ...process.env, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` };
  if (process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const started = performance.timeOrigin + performance.now();
  const child = spawn(program, [], { env, stdio: 'ignore' });
  try {
    // The paint time is read afterwards from the page's own timeline, so attaching late costs
    // nothing in the figure.
    const page = await PageSession.attach(port, () => true, 60000);
    let paint;
    for (let i = 0; i < 600 && !paint; ++i) {
      paint = await page.evaluate(() => {
        if (!/^(http|data):/.test(location.protocol)) return undefined;  // still the initial blank document
        const entries = performance.getEntriesByType('paint');
        const at = (name) => {
          const entry = entries.find((e) => e.name === name);
          return entry && performance.timeOrigin + entry.startTime;
        };
        return at('first-contentful-paint') &&
          { navigation: performance.timeOrigin, first: at('first-paint'), contentful: at('first-contentful-paint') };
      }).catch(() => undefined);
      if (!paint) await new Promise((resolve) => setTimeout(resolve, 20));
    }
    const peak = treePeakMiB(child.pid);
    page.close();
    if (!paint) throw new Error(`${program}: no first paint`);
    return { navigationMs: paint.navigation - started, firstPaintMs: paint.first - started, contentfulMs: paint.contentful - started,
      peakMiB: peak };
  } finally {
    child.kill('SIGTERM');
    await new Promise((resolve) => child.once('exit', resolve));
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

(async () => {
  const results = { floor: [], tovik: [] };
  for (let i = 0; i < runs; ++i) {
    results.floor.push(await measure(floor));
    results.tovik.push(await measure(tovik));
  }
  console.log(`start to first paint, ${runs} runs each, alternating`);
  console.log(`${'program'.padEnd(28)}${'page start'.padStart(12)}${'median ms'.padStart(12)}${'min ms'.padStart(10)}${'max ms'.padStart(10)}` +
    `${'text ms'.padStart(10)}${'peak MiB'.padStart(12)}`);
  for (const [name, list] of Object.entries(results)) {
    const times = list.map((r) => r.firstPaintMs);
    console.log(`${(name === 'floor' ? 'bare web-engine floor' : 'tovik').padEnd(28)}` +
      `${median(list.map((r) => r.navigationMs)).toFixed(0).padStart(12)}` +
      `${median(times).toFixed(0).padStart(12)}${Math.min(...times).toFixed(0).padStart(10)}` +
      `${Math.max(...times).toFixed(0).padStart(10)}${median(list.map((r) => r.contentfulMs)).toFixed(0).padStart(10)}` +
      `${median(list.map((r) => r.peakMiB)).toFixed(0).padStart(12)}`);
  }
  const over = median(results.tovik.map((r) => r.firstPaintMs)) - median(results.floor.map((r) => r.firstPaintMs));
  const best = (list) => Math.min(...list.map((r) => r.firstPaintMs));
  const overBest = best(results.tovik) - best(results.floor);
  console.log(`tovik over the floor: ${over.toFixed(0)} ms by median, ${overBest.toFixed(0)} ms by best run` +
    ` (target: within 150 ms) -> ${over <= 150 ? 'met' : 'MISSED'}`);
  console.log('page start = process start to the document\'s navigation start; median = start to first paint; text = start to first contentful paint (median); peak = VmHWM summed over the process tree');
})().catch((error) => { console.error(error); process.exit(1); });
