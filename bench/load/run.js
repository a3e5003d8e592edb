'use strict';
// The service under load: BENCH_LOAD_USERS simulated users (default 60; socket.io-client links in
// this process, on loopback), each in a direct conversation and two group channels of ten, send
// in turn at a total rate that doubles each step (from BENCH_LOAD_START, default 50 messages a
// second, for BENCH_LOAD_SECONDS each, default 5) until the 99th percentile of delivery latency
// passes BENCH_LOAD_LIMIT_MS (default 100). For each configuration (configurations.js) it prints
// the messages delivered per second, the 50th and 99th percentile latency, the deliveries still
// missing 5 s after the step ("late") and the sends refused, the CPU of the nodes, of PostgreSQL
// and of Redis, and this process's own load (the clients share the machine's cores with the
// nodes); then it runs the saturating rate once more, on fresh nodes under V8's sampling
// profiler (node --cpu-prof, which covers a node's whole run: its start and the world's making
// too, though the step's load is most of it), and prints where their time went.
//   node bench/load/run.js
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { performance } = require('node:perf_hooks');
const { TICKS_PER_SECOND } = require('../process-tree');
const { CONFIGURATIONS, startConfiguration } = require('./configurations');
const { buildWorld, connectWorld } = require('./world');
const { runStep } = require('./drive');
const { summarize, printSummary } = require('./profile');

const USERS = Number(process.env.BENCH_LOAD_USERS || 60);
const SECONDS = Number(process.env.BENCH_LOAD_SECONDS || 5);
const START = Number(process.env.BENCH_LOAD_START || 50);
const LIMIT_MS = Number(process.env.BENCH_LOAD_LIMIT_MS || 100);
const MAX_RATE = 25600;
const GRACE_MS = 5000;

async function world(running) {
  const users = await buildWorld(running.nodes[0].base, USERS);
  await connectWorld(users, running.nodes.map((n) => n.base));
  return users;
}

function closeWorld(users) {
  for (const user of users) user.socket?.close();
}

// CPU ticks of a process and every descendant, those that ended included (a parent's counts take
// in the children it has reaped, as PostgreSQL's does its finished backends).
function ticksOfTree(rootPid) {
  const stats = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(entry), { ppid: Number(fields[1]), ticks: fields.slice(11, 15).reduce((sum, f) => sum + Number(f), 0) });
    } catch { /* gone */ }
  }
  let total = 0;
  const pending = [rootPid];
  while (pending.length) {
    const pid = pending.pop();
    total += stats.get(pid)?.ticks ?? 0;
    for (const [child, { ppid }] of stats) if (ppid === pid) pending.push(child);
  }
  return total;
}

// CPU of each process tree over one step, in percent of one core.
function cpuMeter(pids) {
  const ticks = () => pids.map(ticksOfTree);
  const before = ticks();
  const started = performance.now();
  return () => {
    const seconds = (performance.now() - started) / 1000;
    return ticks().map((t, i) => (100 * (t - before[i])) / TICKS_PER_SECOND / seconds);
  };
}

const cell = (value, width, digits = 0) => (Number.isFinite(value) ? value.toFixed(digits) : '-').padStart(width);

function printRow(r, cpu) {
  console.log(`  ${cell(r.rate, 6)} ${cell(r.sentPerSecond, 7)} ${cell(r.deliveredPerSecond, 10)} ${cell(r.p50, 7, 1)} ${cell(r.p99, 7, 1)}`
    + ` ${cell(r.late, 6)} ${cell(r.refused, 5)}   ${cpu.nodes.map((c) => cell(c, 4)).join(' ').padStart(9)} ${cell(cpu.postgres, 6)} ${cell(cpu.redis, 6)} ${cell(r.clientLoad * 100, 7)}`);
}

async function measure(config) {
  const running = await startConfiguration(config);
  const users = await world(running);
  const pids = [...running.nodes.map((n) => n.proc.pid), running.servers.postgres?.pid, running.servers.redis?.pid];
  console.log(`\n${config.name} (${USERS} users, ${SECONDS} s a step)`);
  console.log('    rate   sent/s delivered/s  p50 ms  p99 ms   late  ref.   node CPU %   PG %  Redis % client %');
  let saturated = null;
  try {
    // Untimed, so that the first step does not pay for the nodes' warming up.
    await runStep(users, { rate: START, seconds: 2 });
    for (let rate = START; rate <= MAX_RATE && !saturated; rate *= 2) {
      const meter = cpuMeter(pids.filter(Boolean));
      const result = await runStep(users, { rate, seconds: SECONDS, graceMs: GRACE_MS });
      const cpu = meter();
      printRow(result, {
        nodes: cpu.slice(0, running.nodes.length),
        postgres: running.servers.postgres ? cpu[running.nodes.length] : NaN,
        redis: running.servers.redis ? cpu[cpu.length - 1] : NaN,
      });
      if (result.p99 > LIMIT_MS || result.late > 0) saturated = result;
    }
  } finally {
    closeWorld(users);
    await running.stop();
  }
  return saturated;
}

async function profileAt(config, rate) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-load-profile-'));
  const running = await startConfiguration(config, { nodeArgs: ['--cpu-prof', `--cpu-prof-dir=${dir}`] });
  const users = await world(running);
  try {
    await runStep(users, { rate, seconds: SECONDS });
  } finally {
    closeWorld(users);
    await running.stop();
  }
  const files = fs.readdirSync(dir).filter((f) => f.endsWith('.cpuprofile')).map((f) => path.join(dir, f));
  console.log(`\n${config.name}: profile of ${files.length > 1 ? 'each node' : 'the node'} at ${rate} messages a second`);
  files.forEach((file, i) => printSummary(files.length > 1 ? `node ${i + 1}` : 'node', summarize(file)));
  fs.rmSync(dir, { recursive: true, force: true });
}

(async () => {
  const saturation = [];
  for (const config of CONFIGURATIONS) saturation.push([config, await measure(config)]);
  console.log(`\nSaturation (the first rate whose 99th percentile passed ${LIMIT_MS} ms, or with deliveries still missing ${GRACE_MS / 1000} s after it):`);
  for (const [config, step] of saturation) {
    console.log(`  ${config.name.padEnd(32)} ${step ? `${step.rate} messages/s (${step.deliveredPerSecond.toFixed(0)} deliveries/s, p99 ${step.p99.toFixed(0)} ms)` : `not reached up to ${MAX_RATE} messages/s`}`);
  }
  for (const [config, step] of saturation) if (step) await profileAt(config, step.rate);
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
