// What a program and all the processes it started use, read from /proc: CPU time and proportional
// memory, summed over the process tree (the web engine's renderer, GPU and zygote processes count).
'use strict';
const fs = require('node:fs');
const net = require('node:net');

const TICKS_PER_SECOND = 100;  // USER_HZ

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The root and every descendant alive now, each with its user + system CPU ticks so far.
function processTree(rootPid) {
  const children = new Map();
  const ticks = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const ppid = Number(fields[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
      ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch { /* gone */ }
  }
  const tree = [];
  const pending = [rootPid];
  while (pending.length) {
    const pid = pending.pop();
    if (ticks.has(pid)) tree.push({ pid, ticks: ticks.get(pid) });
    pending.push(...(children.get(pid) || []));
  }
  return tree;
}

const treeTicks = (tree) => tree.reduce((sum, p) => sum + p.ticks, 0);

function treePssMiB(tree) {
  let kB = 0;
  for (const { pid } of tree) {
    try {
      const match = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
      if (match) kB += Number(match[1]);
    } catch { /* gone */ }
  }
  return kB / 1024;
}

// The memory of the tree that no other process maps: unlike PSS it does not fall when another
// program on the machine starts to share the same libraries, so on a busy machine it shows a
// program's own growth.
function treeUssMiB(tree) {
  let kB = 0;
  for (const { pid } of tree) {
    try {
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      for (const match of rollup.matchAll(/^Private_(?:Clean|Dirty):\s+(\d+) kB/gm)) kB += Number(match[1]);
    } catch { /* gone */ }
  }
  return kB / 1024;
}

module.exports = { TICKS_PER_SECOND, freePort, processTree, treeTicks, treePssMiB, treeUssMiB };
