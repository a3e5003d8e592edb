// Memory over a long run: how flat PSS stays from minute 2 on, and where it goes: PSS by the web
// engine's process type, and inside a page its WebAssembly memory, JavaScript heap and element
// count. Growth is only worth mending once it is known which of these grows.
'use strict';
const fs = require('node:fs');
const { treePssMiB } = require('./process-tree.js');

// The engine's processes name their role in `--type=`; the one without it is the browser (or the
// desktop host that embeds the engine).
function processType(pid) {
  try {
    const match = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').match(/--type=([a-z-]+)/);
    return match ? match[1] : 'browser';
  } catch {
    return 'gone';
  }
}

function pssByProcessType(tree) {
  const groups = new Map();
  for (const p of tree) {
    const type = processType(p.pid);
    if (!groups.has(type)) groups.set(type, []);
    groups.get(type).push(p);
  }
  return Object.fromEntries([...groups].map(([type, procs]) => [type, treePssMiB(procs)]));
}

// Runs in the page before its own scripts: keeps the module's WebAssembly memory where the bench
// can read its size, whether the module exports it or is given it.
function keepWasmMemory() {
  const remember = (instance, imports) => {
    const candidates = [...Object.values(instance.exports), ...Object.values((imports && imports.env) || {})];
    const memory = candidates.find((v) => v instanceof WebAssembly.Memory);
    if (memory) window.__benchWasmMemory = memory;
  };
  const wrap = (original) => async (source, imports) => {
    const result = await original(source, imports);
    remember(result.instance || result, imports);
    return result;
  };
  WebAssembly.instantiate = wrap(WebAssembly.instantiate.bind(WebAssembly));
  WebAssembly.instantiateStreaming = wrap(WebAssembly.instantiateStreaming.bind(WebAssembly));
}

// `page` has evaluate(fn) (Playwright's page or the DevTools session).
function pageMemory(page) {
  return page.evaluate(() => ({
    elements: document.getElementsByTagName('*').length,
    jsHeapMiB: performance.memory ? performance.memory.usedJSHeapSize / 2 ** 20 : NaN,
    wasmMiB: window.__benchWasmMemory ? window.__benchWasmMemory.buffer.byteLength / 2 ** 20 : NaN,
  }));
}

// Samples ({ minute, pssMiB }, one every 10 s) summed up from minute 2 on: the spread, and the table
// rows that show it, `label` naming what was measured.
function steadyMemory(samples, label) {
  const steady = samples.filter((s) => s.minute >= 2).map((s) => s.pssMiB);
  const low = Math.min(...steady);
  const high = Math.max(...steady);
  const spread = steady.length ? (high - low) / low : NaN;
  const rows = [
    `| ${label} from minute 2, MiB | ${steady.length ? `${low.toFixed(0)}–${high.toFixed(0)}` : '–'} | |`,
    `| ${label} at each whole minute, MiB | ${samples.filter((s, i) => i % 6 === 0).map((s) => s.pssMiB.toFixed(0)).join(', ')} | |`,
    `| its spread | ${Number.isFinite(spread) ? `${(spread * 100).toFixed(1)} %` : '– (run at least 3 minutes)'} | within 5 % |`,
  ];
  return { spread, rows };
}

const mib = (v) => (Number.isFinite(v) ? v.toFixed(1) : '–');

// One table row per figure, from the first steady sample to the last.
function printBreakdown(first, last) {
  console.log('| where | from minute 2 | at the end |');
  console.log('|---|---|---|');
  const types = [...new Set([...Object.keys(first.byType), ...Object.keys(last.byType)])].sort();
  for (const type of types) console.log(`| PSS of ${type} processes, MiB | ${mib(first.byType[type])} | ${mib(last.byType[type])} |`);
  first.pages.forEach((p, i) => {
    const q = last.pages[i];
    console.log(`| page ${i + 1}: WebAssembly memory, MiB | ${mib(p.wasmMiB)} | ${mib(q.wasmMiB)} |`);
    console.log(`| page ${i + 1}: JavaScript heap used, MiB | ${mib(p.jsHeapMiB)} | ${mib(q.jsHeapMiB)} |`);
    console.log(`| page ${i + 1}: elements | ${p.elements} | ${q.elements} |`);
  });
}

module.exports = { steadyMemory, pssByProcessType, keepWasmMemory, pageMemory, printBreakdown };
