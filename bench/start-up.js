// Start-up, idle and memory of the program on its first screen, beside the bare web-engine window
// with a focused text field (the floor), measured alternately in one run so that machine noise
// falls on all. The floor runs twice: as the engine starts by default, and with Qt Quick's
// software renderer, which the program picks where OpenGL is a rasteriser on the processor. Each program keeps one profile folder over the run (a warm-up run first), as a
// user's program does from one start to the next.
// Usage (under a display and a keyring):
//   node --experimental-websocket start-up.js <tovik> <floor> [runs, default 3]
// BENCH_IDLE_SECONDS (default 60) sets the quiet period measured after the first 10 s.
'use strict';
const { spawn, execFile } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { PageSession, sleep } = require('../host/tests/window/devtools.js');
const { freePort, processTree, treeTicks, treePssMiB, TICKS_PER_SECOND } = require('./process-tree.js');

const [tovik, floor, runsText] = process.argv.slice(2);
const runs = Number(runsText || 3);
const idleSeconds = Number(process.env.BENCH_IDLE_SECONDS || 60);
// Settled: the screen then stays the same for a second (ten screenshots 100 ms apart). A blinking
// caret is not a change: screenshots differing in fewer pixels than a caret has count as equal.
const SETTLED_FRAMES = 10;
const CARET_PIXELS = 64;

const run = (file, args) => new Promise((resolve) => {
  execFile(file, args, { encoding: 'buffer', maxBuffer: 64 << 20 }, (error, stdout) => resolve(error ? null : stdout));
});

async function windowViewable(title) {
  const info = await run('xwininfo', ['-name', title]);
  return info !== null && info.toString().includes('IsViewable');
}

const screenshot = () => run('import', ['-silent', '-window', 'root', '-depth', '8', 'rgb:-']);

function sameScreen(a, b) {
  if (!a || !b || a.length !== b.length) return false;
  let differing = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) {
      if (++differing >= CARET_PIXELS) return false;
    }
  }
  return true;
}

async function firstPaint(port, since) {
  const page = await PageSession.attach(port, () => true, 60000);
  try {
    for (let i = 0; i < 600; ++i) {
      const paint = await page.evaluate(() => {
        if (!/^(http|data):/.test(location.protocol)) return undefined;  // still the initial blank document
        const entry = performance.getEntriesByType('paint').find((e) => e.name === 'first-paint');
        return entry && performance.timeOrigin + entry.startTime;
      }).catch(() => undefined);
      if (paint) return paint - since;
      await sleep(20);
    }
    return NaN;
  } finally {
    page.close();
  }
}

async function measure({ file: program, args, title, dataHome, extraEnv }) {
  const port = await freePort();
  const env = { ...process.env, ...extraEnv, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`, XDG_DATA_HOME: dataHome };
  if (process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const started = performance.timeOrigin + performance.now();
  const since = () => performance.timeOrigin + performance.now() - started;
  const log = fs.openSync(path.join(dataHome, 'output.log'), 'w');
  const child = spawn(program, args, { env, stdio: ['ignore', log, log] });
  fs.closeSync(log);
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve(signal || code)));
  const result = {};
  const atTen = sleep(10000).then(() => {
    const tree = processTree(child.pid);
    result.cpuAtTenS = treeTicks(tree) / TICKS_PER_SECOND;
    result.pssMiB = treePssMiB(tree);
  });
  try {
    let ended;
    exited.then((how) => { ended = how; });
    while (!(await windowViewable(title))) {
      if (ended !== undefined || since() > 60000) {
        throw new Error(`${program}: no window (ended: ${ended}); its output:\n${fs.readFileSync(path.join(dataHome, 'output.log'), 'utf8').slice(-2000)}`);
      }
      await sleep(20);
    }
    result.mappedMs = since();
    let previous;
    let equal = 0;
    let candidate;
    for (;;) {
      const taken = since();
      const shot = await screenshot();
      if (sameScreen(shot, previous)) {
        if (++equal === SETTLED_FRAMES - 1) break;
      } else {
        equal = 0;
        candidate = taken;
      }
      previous = shot;
      if (taken > 30000) throw new Error(`${program}: the screen never settled`);
      await sleep(Math.max(0, 100 - (since() - taken)));
    }
    result.settledMs = candidate;
    // Read once the screen has settled, from the page's buffered paint timing: a DevTools session
    // asking while the page loads would take the renderer's time from the load it measures.
    result.firstPaintMs = await firstPaint(port, started);
    await atTen;
    const before = treeTicks(processTree(child.pid));
    await sleep(idleSeconds * 1000);
    result.idlePercent = ((treeTicks(processTree(child.pid)) - before) / TICKS_PER_SECOND / idleSeconds) * 100;
    return result;
  } finally {
    child.kill('SIGTERM');
    await exited;
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

(async () => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-start-up-'));
  try {
    const programs = {
      floor: { file: floor, args: ['--text-field'], title: 'Floor' },
      floorSoftware: { file: floor, args: ['--text-field'], title: 'Floor', extraEnv: { QT_QUICK_BACKEND: 'software' } },
      tovik: { file: tovik, args: [], title: 'Tovik' },
    };
    const results = {};
    for (const [name, p] of Object.entries(programs)) {
      p.dataHome = path.join(scratch, name);
      fs.mkdirSync(p.dataHome);
      results[name] = [];
    }
    for (let i = 0; i <= runs; ++i) {
      for (const [name, p] of Object.entries(programs)) {
        const figures = await measure(p);
        if (i > 0) results[name].push(figures);  // the first round fills the profiles
      }
    }
    const rows = [
      ['window mapped, s', 'mappedMs', (v) => (v / 1000).toFixed(2)],
      ['first paint, s', 'firstPaintMs', (v) => (v / 1000).toFixed(2)],
      ['screen settled, s', 'settledMs', (v) => (v / 1000).toFixed(2)],
      ['CPU in the first 10 s, s', 'cpuAtTenS', (v) => v.toFixed(2)],
      [`CPU while idle over ${idleSeconds} s, % of a core`, 'idlePercent', (v) => v.toFixed(2)],
      ['PSS of the process tree at 10 s, MiB', 'pssMiB', (v) => v.toFixed(0)],
    ];
    console.log(`first screen, ${runs} runs each after a warm-up, alternating; medians (min–max)`);
    console.log('');
    console.log('| | floor (focused text field) | floor, software renderer | Tovik (sign-in screen) | Tovik / floor |');
    console.log('|---|---|---|---|---|');
    for (const [label, key, format] of rows) {
      const cell = (list) => {
        const values = list.map((r) => r[key]);
        return `${format(median(values))} (${format(Math.min(...values))}–${format(Math.max(...values))})`;
      };
      const ratio = median(results.tovik.map((r) => r[key])) / median(results.floor.map((r) => r[key]));
      console.log(`| ${label} | ${cell(results.floor)} | ${cell(results.floorSoftware)} | ${cell(results.tovik)} | ` +
        `${Number.isFinite(ratio) ? ratio.toFixed(2) : '–'} |`);
    }
    const verdict = (ok) => (ok ? 'met' : 'MISSED');
    for (const [floorName, label] of [['floor', 'the floor'], ['floorSoftware', 'the floor with the software renderer']]) {
      const of = (name, key) => median(results[name].map((r) => r[key]));
      const over = of('tovik', 'settledMs') - of(floorName, 'settledMs');
      const cpu = of('tovik', 'cpuAtTenS') / of(floorName, 'cpuAtTenS');
      const idle = of('tovik', 'idlePercent') - of(floorName, 'idlePercent');
      const pss = of('tovik', 'pssMiB') / of(floorName, 'pssMiB');
      console.log('');
      console.log(`against ${label}:`);
      console.log(`  settled ${over.toFixed(0)} ms after it (target: within 100) -> ${verdict(over <= 100)}`);
      console.log(`  CPU of the first 10 s ${cpu.toFixed(2)}x (target: at most 1.5x) -> ${verdict(cpu <= 1.5)}`);
      console.log(`  idle ${idle.toFixed(2)} points over it (target: at most 0.3) -> ${verdict(idle <= 0.3)}`);
      console.log(`  PSS ${pss.toFixed(2)}x (target: at most 1.1x) -> ${verdict(pss <= 1.1)}`);
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
})().catch((error) => { console.error(error); process.exit(1); });
