'use strict';
// Opening conversations at the 99th percentile: Анна goes back and forth between twenty
// conversations of 1,000 messages each, BENCH_OPENS (default 100) opens a run, as a user switches:
// mostly back to one of the few she had open last, now and then to any other. Each open is timed
// in the page from the click on the friend's row to the first frame with the conversation drawn
// down to its latest message. The 99th percentile should stay within 1.5× of the median and under
// 100 ms; medians of BENCH_RUNS (default 3) runs. The real program (WebAssembly) in Chromium with
// the desktop program's engine switches, against the reference service.
//   node bench/conversation/switching.js

const { startService, startStaticServer, openBrowser } = require('../../tests/e2e/harness');
const { openApp, login, expectMainLayout } = require('../../tests/e2e/signInPage');
const { PROGRAM_ENGINE_FLAGS, TIMEOUT } = require('./world');
const { startCircle } = require('../circle');
const { installPageWatch, blocking, median } = require('../pageWatch');

const FRIENDS = 20;
const MESSAGES_EACH = 1000;
const opens = Number(process.env.BENCH_OPENS || 100);
const runs = Number(process.env.BENCH_RUNS || 3);
// A user reads a moment before switching again.
const READING_MS = 250;

// The order of the opens: a fixed pseudo-random walk, so every run and every build switches alike.
// Two times in three back to one of the three conversations open last, otherwise any other.
function switchingOrder(count, seed) {
  let state = seed >>> 0;
  const next = (n) => {  // mulberry32
    state = (state + 0x6D2B79F5) >>> 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return (((t ^ (t >>> 14)) >>> 0) / 4294967296 * n) | 0;
  };
  const recent = [];
  const order = [];
  let current = -1;
  while (order.length < count) {
    const others = recent.filter((i) => i !== current);
    const pick = others.length && next(3) < 2 ? others[next(others.length)] : next(FRIENDS);
    if (pick === current) continue;
    order.push(pick);
    current = pick;
    const at = recent.indexOf(pick);
    if (at >= 0) recent.splice(at, 1);
    recent.unshift(pick);
    if (recent.length > 3) recent.pop();
  }
  return order;
}

// Clicks the friend's row and resolves with the milliseconds until the conversation is drawn.
async function openOne(page, friend, lastText) {
  await page.evaluate(({ name, text }) => new Promise((resolve) => {
    const watch = window.__benchWatch;
    const row = [...document.getElementsByClassName('friend-row')]
      .find((r) => r.getElementsByClassName('friend-row-name')[0].textContent.trim() === name);
    const shown = () => watch.conversationShown(name, text);
    const clickedAt = performance.now();
    let builtAt = NaN;
    watch.builtWhen(shown, (at) => { builtAt = at; });
    row.click();
    watch.afterFrameWhen(shown, (at) => { watch.lastOpen = { clickedAt, ms: at - clickedAt, builtMs: builtAt - clickedAt }; resolve(); });
  }), { name: friend.displayName, text: lastText });
  return page.evaluate(() => window.__benchWatch.lastOpen);
}

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.ceil(p * values.length) - 1];

(async () => {
  const service = await startService();
  const files = await startStaticServer();
  try {
    const circle = await startCircle(FRIENDS);
    const latest = [];
    for (const friend of circle.friends) {
      await circle.seed(friend, MESSAGES_EACH / 2);
      await circle.seed(friend, MESSAGES_EACH / 2, circle.anna);
      latest.push((await circle.latest(friend)).content);
    }
    await circle.readAll();

    const results = [];
    for (let run = 0; run < runs; run++) {
      const browser = await openBrowser(files.port, { engineFlags: PROGRAM_ENGINE_FLAGS });
      try {
        const { page } = browser;
        await page.addInitScript(installPageWatch);
        await openApp(page);
        await login(page, circle.anna.username, circle.anna.password);
        await expectMainLayout(page);
        await page.locator('.friend-row').nth(FRIENDS - 1).waitFor({ timeout: TIMEOUT });
        const times = [];
        const built = [];
        let tasksSince = 0;
        for (const index of switchingOrder(opens, 7 + run)) {
          const open = await openOne(page, circle.friends[index], latest[index]);
          if (!tasksSince) tasksSince = open.clickedAt;
          times.push(open.ms);
          built.push(open.builtMs);
          await page.waitForTimeout(READING_MS);
        }
        const tasks = blocking(await page.evaluate(() => window.__benchWatch.longTasks), tasksSince);
        if (browser.problems.length) console.error(browser.problems.join('\n'));
        results.push({
          median: median(times), p99: percentile(times, 0.99), max: Math.max(...times),
          builtMedian: median(built), builtP99: percentile(built, 0.99), ...tasks,
        });
      } finally {
        await browser.close();
      }
    }

    const of = (key) => median(results.map((r) => r[key]));
    const ratio = median(results.map((r) => r.p99 / r.median));
    console.log(`opening conversations: ${opens} opens over ${FRIENDS} conversations of ${MESSAGES_EACH} messages, click → drawn to the latest message; medians of ${runs} runs`);
    console.log('');
    console.log('| median, ms | 99th percentile, ms | slowest, ms | p99 / median | target | long tasks | longest, ms |');
    console.log('|---|---|---|---|---|---|---|');
    console.log(`| ${of('median').toFixed(1)} | ${of('p99').toFixed(1)} | ${of('max').toFixed(1)} | ${ratio.toFixed(2)} | ≤ 1.5× and < 100 ms | ${of('count')} | ${of('longestMs').toFixed(0)} |`);
    console.log('');
    // The frame a display shows it in comes every 16.7 ms: an open that misses one frame by a
    // little waits for the next. Up to the rows in the document (before that frame) it is the
    // history's round trip and the program's own work alone.
    console.log(`click → rows in the document, before the frame: median ${of('builtMedian').toFixed(1)} ms, 99th percentile ${of('builtP99').toFixed(1)} ms (${median(results.map((r) => r.builtP99 / r.builtMedian)).toFixed(2)}×)`);
    console.log(`runs: ${results.map((r) => `median ${r.median.toFixed(1)}, p99 ${r.p99.toFixed(1)}, slowest ${r.max.toFixed(1)}`).join('; ')}`);
    console.log(`opening at the 99th percentile -> ${ratio <= 1.5 && of('p99') < 100 ? 'met' : 'MISSED'}`);
  } finally {
    await files.stop();
    await service.stop();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
