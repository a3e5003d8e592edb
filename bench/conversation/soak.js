'use strict';
// The soak: Анна and Борис, each in a Chromium page of the real program, exchange a message every
// BENCH_SOAK_INTERVAL_MS (default 100, the two taking turns) for BENCH_SOAK_MINUTES (default 10),
// typed into the composer and sent with Enter, while the service closes the connections under both
// users' realtime links once a minute (as a network failure would; the links reconnect by
// themselves). What was sent while a link was down, or whose acknowledgement was lost with the
// transport, waits in the outbox and goes by itself; the user retries only what the service refused
// ("Не отправлено", none expected). Then every message typed must be in the history exactly once,
// neither page may show "Не отправлено", and the browsers' memory (PSS summed over their processes)
// from minute 2 to the end must stay within 5 %.
//   node bench/conversation/soak.js

const fs = require('node:fs');
const { serviceControl } = require('../../tests/e2e/harness');
const { processTree, treePssMiB } = require('../process-tree.js');
const { steadyMemory, pssByProcessType, keepWasmMemory, pageMemory, printBreakdown } = require('../memory-breakdown.js');
const { startConversationWorld, TIMEOUT } = require('./world');

const minutes = Number(process.env.BENCH_SOAK_MINUTES || 10);
const intervalMs = Number(process.env.BENCH_SOAK_INTERVAL_MS || 100);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The Chromium processes this bench started, with their descendants.
function browserProcesses() {
  return processTree(process.pid).filter(({ pid }) => {
    try {
      return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('chromium');
    } catch {
      return false;
    }
  });
}

(async () => {
  const world = await startConversationWorld();
  try {
    const { anna, boris } = world;
    const sides = [];
    for (const [who, friend] of [[anna, boris], [boris, anna]]) {
      const { page } = await world.signedInPage(who, keepWasmMemory);
      await world.openConversationWith(page, friend);
      sides.push({ who, page, field: page.getByPlaceholder('Написать сообщение...', { exact: true }) });
    }

    const memoryBreakdown = async () => ({
      byType: pssByProcessType(browserProcesses()),
      pages: await Promise.all(sides.map(({ page }) => pageMemory(page))),
    });
    const breakdown = {};
    const typed = [];
    const memory = [];
    const start = Date.now();
    const end = start + minutes * 60000;
    let nextDrop = start + 60000;
    let nextSample = start;
    for (let i = 0; Date.now() < end; ++i) {
      const now = Date.now();
      if (now >= nextSample) {
        memory.push({ minute: (now - start) / 60000, pssMiB: treePssMiB(browserProcesses()) });
        if (!breakdown.first && now - start >= 120000) breakdown.first = await memoryBreakdown();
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

    // Taken before the user scrolls up through the whole conversation below.
    breakdown.last = await memoryBreakdown();

    // A message sent while its link was down, or whose acknowledgement was lost with the transport,
    // waits and goes again by itself under its clientTempId; the service keeps one copy per
    // clientTempId, so none may double. Only a refusal ends "Не отправлено": after the burst the
    // user presses "Повторить" on each such, as they would.
    const failedShown = async () => {
      let shown = 0;
      for (const { page } of sides) shown += await page.getByText('Не отправлено', { exact: true }).count();
      return shown;
    };
    // Sends in flight settle within the send limit, and what waits goes once the links are back;
    // so does each retry.
    const noneSending = (page) => page.waitForFunction(() => !document.querySelector('.is-sending, .is-waiting'), null, { timeout: TIMEOUT * 4 });
    for (const { page } of sides) await noneSending(page);
    // A retry can itself be refused: the user presses again, up to three presses for each message
    // that failed.
    let retried = 0;
    for (const { page } of sides) {
      // Only the latest rows stay drawn while the list follows its end: the user scrolls up to the
      // first message to see every one that failed.
      await page.waitForFunction(() => {
        const list = document.querySelector('.message-list');
        list.scrollTop = 0;
        const first = list.querySelector('.message-row');
        return first && first.textContent.includes('soak 0 от');
      }, null, { timeout: TIMEOUT, polling: 100 });
      let presses = await page.locator('.is-failed').count() * 3;
      const retry = page.getByText('Повторить', { exact: true });
      while (presses-- > 0 && (await retry.count())) {
        await retry.last().click();
        ++retried;
        await noneSending(page);
      }
    }
    let stored;
    const storedBy = Date.now() + TIMEOUT;
    for (;;) {
      stored = await serviceControl('/channel-history', { channelId: boris.channelId });
      if (stored.length >= typed.length || Date.now() > storedBy) break;
      await sleep(500);
    }
    const counts = new Map();
    for (const m of stored) counts.set(m.content, (counts.get(m.content) || 0) + 1);
    const lost = typed.filter((t) => !counts.has(t)).length;
    const duplicated = [...counts.values()].filter((n) => n > 1).length;
    const failed = await failedShown();

    const { spread, rows } = steadyMemory(memory, "browsers' PSS");

    console.log(`soak: ${typed.length} messages over ${minutes} min, one every ${intervalMs} ms, links dropped once a minute`);
    console.log('');
    console.log('| | value | target |');
    console.log('|---|---|---|');
    console.log(`| messages typed / stored | ${typed.length} / ${stored.length} | equal |`);
    console.log(`| lost | ${lost} | 0 |`);
    console.log(`| stored more than once | ${duplicated} | 0 |`);
    console.log(`| "Повторить" pressed by the user after the burst | ${retried} | |`);
    console.log(`| "Не отправлено" left after the retries | ${failed} | 0 |`);
    for (const row of rows) console.log(row);
    if (breakdown.first) {
      console.log('');
      printBreakdown(breakdown.first, breakdown.last);
    }
    const met = lost === 0 && duplicated === 0 && failed === 0 && stored.length === typed.length && spread <= 0.05;
    console.log('');
    console.log(`soak -> ${met ? 'met' : 'MISSED'}`);
  } finally {
    await world.stop();
  }
})().catch((error) => { console.error(error); process.exit(1); });
