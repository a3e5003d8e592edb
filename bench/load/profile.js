'use strict';
// Where a node's CPU went, from a V8 .cpuprofile (node --cpu-prof): self time summed by area (a
// package under node_modules, a folder of the service, Node's own internals, the garbage
// collector) and by function.
const fs = require('node:fs');
const path = require('node:path');

const IDLE = new Set(['(idle)', '(program)']);

function areaOf({ url, functionName }) {
  if (!url) return functionName === '(garbage collector)' ? 'garbage collector' : `native ${functionName || '(anonymous)'}`;
  const packageMatch = /node_modules\/((?:@[^/]+\/)?[^/]+)/.exec(url);
  if (packageMatch) return packageMatch[1];
  const serviceMatch = /service\/src\/(.*)\.js$/.exec(url);
  if (serviceMatch) return `service ${path.dirname(serviceMatch[1]) === '.' ? serviceMatch[1] : path.dirname(serviceMatch[1])}`;
  if (url.startsWith('node:')) return `node ${url.slice(5).split('/').slice(0, 2).join('/')}`;
  return path.basename(url);
}

function summarize(file, top = 10) {
  const profile = JSON.parse(fs.readFileSync(file, 'utf8'));
  const nodes = new Map(profile.nodes.map((n) => [n.id, n]));
  const selfUs = new Map();
  profile.samples.forEach((id, i) => selfUs.set(id, (selfUs.get(id) || 0) + (profile.timeDeltas[i] || 0)));
  const byArea = new Map();
  const byFunction = new Map();
  let busy = 0;
  for (const [id, us] of selfUs) {
    const frame = nodes.get(id).callFrame;
    if (IDLE.has(frame.functionName)) continue;
    busy += us;
    const area = areaOf(frame);
    byArea.set(area, (byArea.get(area) || 0) + us);
    const name = `${frame.functionName || '(anonymous)'} ${frame.url ? `${path.basename(frame.url)}:${frame.lineNumber + 1}` : ''}`;
    byFunction.set(name, (byFunction.get(name) || 0) + us);
  }
  const share = (entries) => [...entries].sort((a, b) => b[1] - a[1]).slice(0, top)
    .map(([name, us]) => ({ name, percent: (100 * us) / busy }));
  const wall = profile.endTime - profile.startTime;
  return { busyPercent: (100 * busy) / wall, areas: share(byArea), functions: share(byFunction) };
}

function printSummary(label, summary) {
  console.log(`  ${label}: busy ${summary.busyPercent.toFixed(0)} % of the profiled time; of that, by area:`);
  for (const { name, percent } of summary.areas) console.log(`    ${percent.toFixed(1).padStart(5)} %  ${name}`);
  console.log('  by function:');
  for (const { name, percent } of summary.functions) console.log(`    ${percent.toFixed(1).padStart(5)} %  ${name}`);
}

module.exports = { summarize, printSummary };
