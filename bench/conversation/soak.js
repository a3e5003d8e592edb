'use strict';
// The soak: Анна and Борис, each in a Chromium page of the real program, exchange a message every
// BENCH_SOAK_INTERVAL_MS (default 100, the two taking turns) for BENCH_SOAK_MINUTES (default 10),
// typed into the composer and sent with Enter, while the service closes the connections under both
// users' realtime links once a minute (as a network failure would; the links reconnect by themselves). Afterwards every message typed must be in the history exactly once, neither page
// may show "Не отправлено", and the browsers' memory (PSS summed over their processes) from
// minute 2 to the end must stay within 5 %.
//   node bench/conversation/soak.js

const fs = require('node:fs');
const { serviceControl } = require('../../tests/e2e/harness');
const { processTree, treePssMiB } = require('../process-tree.js');
const { startConversationWorld, TIMEOUT } = require('./world');

const minutes = Number(process.env.BENCH_SOAK_MINUTES || 10);
const intervalMs = Number(process.env.BENCH_SOAK_INTERVAL_MS || 100);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The Chromium processes this bench started, with their descendants.
function browserPssMiB() {
  const ours = processTree(process.pid).filter(({ pid }) => {
    try {
      return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('chromium');
    } catch {
      return false;
    }
  });
  return treePssMiB(ours);
}

(async () => {
  const world = await startConversationWorld();
  try {
    const { anna, boris } = world;
    const sides = [];
    for (const [who, friend] of [[anna, boris], [boris, anna]]) {
      const { page } = await world.signedInPage(who);
      await world.openConversationWith(page, friend);
      sides.push({ who, page, field: page.getByPlaceholder('Написать сообщение...', { exact: true }) });
    }

    const typed = [];
    const memory = [];
    const start = Date.now();
    const end = start + minutes * 60000;
    let nextDrop = start + 60000;
    let nextSample = start;
    for (let i = 0; Date.now() < end; ++i) {
      const now = Date.now();
      if (now >= nextSample) {
        memory.push({ minute: (now - start) / 60000, pssMiB: browserPssMiB() });
        nextSample += 10000;
      }
      if (now >= nextDrop) {
        for (const { who } of sides) await serviceControl('/drop-sockets', { username: who.username, transportOnly: true });
        nextDrop += 60000;
      }
      const side = sides[i % 2];
      const text = `soak ${i} от ${side.who.displayName}`;
      await side.field.fill(text);
      await side.field.press('Enter');
      typed.push(text);
      await sleep(Math.max(0, start + (i + 1) * intervalMs - Date.now()));
    }

    // Whatever was sent during the last drop has its acknowledgement within the send limit.
    const failedShown = async () => {
      let shown = 0;
      for (const { page } of sides) shown += await page.getByText('Не отправлено', { exact: true }).count();
      return shown;
    };
    const settledBy = Date.now() + TIMEOUT;
    let stored;
    for (;;) {
      stored = await serviceControl('/channel-history', { channelId: boris.channelId });
      if (stored.length >= typed.length || Date.now() > settledBy) break;
      await sleep(500);
    }
    const counts = new Map();
    for (const m of stored) counts.set(m.content, (counts.get(m.content) || 0) + 1);
    const lost = typed.filter((t) => !counts.has(t)).length;
    const duplicated = [...counts.values()].filter((n) => n > 1).length;
    const failed = await failedShown();

    const steady = memory.filter((s) => s.minute >= 2);
    const low = Math.min(...steady.map((s) => s.pssMiB));
    const high = Math.max(...steady.map((s) => s.pssMiB));
    const growth = steady.length ? (high - low) / low : NaN;

    console.log(`soak: ${typed.length} messages over ${minutes} min, one every ${intervalMs} ms, links dropped once a minute`);
    console.log('');
    console.log('| | value | target |');
    console.log('|---|---|---|');
    console.log(`| messages typed / stored | ${typed.length} / ${stored.length} | equal |`);
    console.log(`| lost | ${lost} | 0 |`);
    console.log(`| stored more than once | ${duplicated} | 0 |`);
    console.log(`| "Не отправлено" shown after the burst | ${failed} | 0 |`);
    console.log(`| browsers' PSS from minute 2, MiB | ${steady.length ? `${low.toFixed(0)}–${high.toFixed(0)}` : '–'} | |`);
    console.log(`| its spread | ${Number.isFinite(growth) ? `${(growth * 100).toFixed(1)} %` : '– (run at least 3 minutes)'} | within 5 % |`);
    const met = lost === 0 && duplicated === 0 && failed === 0 && stored.length === typed.length && growth <= 0.05;
    console.log('');
    console.log(`soak -> ${met ? 'met' : 'MISSED'}`);
  } finally {
    await world.stop();
  }
})().catch((error) => { console.error(error); process.exit(1); });
