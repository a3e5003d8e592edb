// Finds the copies of a text in a running process's memory: every readable mapping, read through
// /proc/<pid>/mem (the test runs as the process's own user, which may read it).
'use strict';
const fs = require('node:fs');

const CHUNK = 16 * 1024 * 1024;
// Each copy is reported with the bytes just before it, which tell whose buffer holds it.
const BEFORE = 8;

function readableRegions(pid) {
  return fs.readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n').filter(Boolean).map((line) => {
    const [range, perms, , , , name = ''] = line.split(/\s+/);
    const [start, end] = range.split('-').map((hex) => BigInt(`0x${hex}`));
    return { start, end, perms, name };
  }).filter((r) => r.perms.startsWith('r') && r.name !== '[vvar]' && r.name !== '[vsyscall]');
}

function copiesIn(buffer, needle, from, to) {
  const copies = [];
  for (let at = buffer.indexOf(needle, from); at !== -1 && at < to; at = buffer.indexOf(needle, at + 1))
    copies.push(Buffer.from(buffer.subarray(Math.max(0, at - BEFORE), at)));
  return copies;
}

// For each needle (a Buffer), its copies: the BEFORE bytes preceding each. A copy that straddles
// two chunks is still found once.
function findCopies(pid, needles) {
  const found = needles.map(() => []);
  const margin = Math.max(...needles.map((n) => n.length)) - 1;
  const fd = fs.openSync(`/proc/${pid}/mem`, 'r');
  try {
    for (const region of readableRegions(pid)) {
      for (let at = region.start; at < region.end; at += BigInt(CHUNK)) {
        // Each chunk is read with the BEFORE bytes ahead of it and the margin after it; it owns the
        // copies that start inside it.
        const from = at - region.start < BigInt(BEFORE) ? at - region.start : BigInt(BEFORE);
        const end = region.end - at < BigInt(CHUNK + margin) ? region.end : at + BigInt(CHUNK + margin);
        const buffer = Buffer.alloc(Number(end - at + from));
        let read;
        try {
          read = fs.readSync(fd, buffer, 0, buffer.length, at - from);
        } catch {
          break;  // a mapping that cannot be read (a device, a guard page): none of it holds text of ours
        }
        const seen = buffer.subarray(0, read);
        needles.forEach((needle, i) => found[i].push(...copiesIn(seen, needle, Number(from), Number(from) + CHUNK)));
        if (read < buffer.length) break;
      }
    }
  } finally {
    fs.closeSync(fd);
  }
  return found;
}

module.exports = { findCopies };
