'use strict';
// Start-up with a backlog: Анна's program was closed while her twenty friends wrote 1,000 messages
// in all (50 each); it starts signed in (the stored sign-in), and the time is from the page's
// start to the main layout showing every conversation's unread count and then the first
// conversation of the sidebar opened (clicked the moment the counts show) and drawn down to its
// latest message. Beside it the same start with nothing waiting (every conversation read), the
// two alternating in one run; medians of BENCH_START_ROUNDS (default 3) after a warm-up round. Long
// tasks over the whole start are counted in the page: none may block input for more than 50 ms.
// The real program (WebAssembly) in Chromium with the desktop program's engine switches, against
// the reference service.
//   node bench/backlog-start.js

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startService, startStaticServer, openBrowser, APP_ORIGIN } = require('../tests/e2e/harness');
const { openApp, login, expectMainLayout } = require('../tests/e2e/signInPage');
const { PROGRAM_ENGINE_FLAGS, TIMEOUT } = require('./conversation/world');
const { startCircle } = require('./circle');
const { installPageWatch, blocking, median } = require('./pageWatch');

const FRIENDS = 20;
const BACKLOG_EACH = 50;
const HISTORY_EACH = 100;
const rounds = Number(process.env.BENCH_START_ROUNDS || 3);

// One start of the program in a browser on Анна's profile: milliseconds from the page's start to
// the counts shown and to the first conversation drawn, and the long tasks until then.
async function start(files, profileDir, expectedPill, latestByName) {
  const browser = await openBrowser(files.port, { engineFlags: PROGRAM_ENGINE_FLAGS, profileDir });
  try {
    const { page } = browser;
    await page.addInitScript(installPageWatch);
    await page.addInitScript(({ friends, pill, latest }) => {
      const watch = window.__benchWatch;
      const countsShown = () => {
        if (!document.querySelector('[title="Профиль"]')) return false;
        const rows = document.getElementsByClassName('friend-row');
        if (rows.length !== friends) return false;
        for (const row of rows) {
          const shown = row.getElementsByClassName('unread-pill')[0];
          if ((shown ? shown.textContent : null) !== pill) return false;
        }
        return true;
      };
      watch.afterFrameWhen(countsShown, (countsAt) => {
        watch.countsAt = countsAt;
        const first = document.getElementsByClassName('friend-row')[0];
        const name = first.getElementsByClassName('friend-row-name')[0].textContent.trim();
        first.click();
        watch.afterFrameWhen(() => watch.conversationShown(name, latest[name]), (openedAt) => { watch.openedAt = openedAt; });
      });
    }, { friends: FRIENDS, pill: expectedPill, latest: latestByName });
    await page.goto(`${APP_ORIGIN}/`);
    await page.waitForFunction(() => window.__benchWatch.openedAt > 0, null, { timeout: TIMEOUT * 2, polling: 100 });
    // A long task is reported once it has ended: one frame more.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
    const watch = await page.evaluate(() => ({ ...window.__benchWatch }));
    if (browser.problems.length) console.error(browser.problems.join('\n'));
    if (process.env.BENCH_DEBUG) console.error(JSON.stringify({ countsAt: watch.countsAt, openedAt: watch.openedAt, longTasks: watch.longTasks }));
    return { countsMs: watch.countsAt, openedMs: watch.openedAt, ...blocking(watch.longTasks) };
  } finally {
    await browser.close();
  }
}

(async () => {
  const service = await startService();
  const files = await startStaticServer();
  const profileDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-backlog-profile-'));
  try {
    const circle = await startCircle(FRIENDS);
    for (const friend of circle.friends) {
      await circle.seed(friend, HISTORY_EACH / 2);
      await circle.seed(friend, HISTORY_EACH / 2, circle.anna);
    }
    // Signed in once; every start after this one restores the stored sign-in.
    const first = await openBrowser(files.port, { engineFlags: PROGRAM_ENGINE_FLAGS, profileDir });
    await openApp(first.page);
    await login(first.page, circle.anna.username, circle.anna.password);
    await expectMainLayout(first.page);
    await first.close();

    const latestByName = async () => Object.fromEntries(await Promise.all(
      circle.friends.map(async (f) => [f.displayName, (await circle.latest(f)).content])));
    const runs = { quiet: [], backlog: [] };
    for (let round = 0; round <= rounds; round++) {
      await circle.readAll();
      const quiet = await start(files, profileDir, null, await latestByName());
      await circle.readAll();
      for (const friend of circle.friends) await circle.seed(friend, BACKLOG_EACH);
      const backlog = await start(files, profileDir, String(BACKLOG_EACH), await latestByName());
      if (round > 0) {
        runs.quiet.push(quiet);
        runs.backlog.push(backlog);
      }
    }

    const of = (kind, key) => median(runs[kind].map((r) => r[key]));
    const ratio = of('backlog', 'openedMs') / of('quiet', 'openedMs');
    const longest = Math.max(...runs.backlog.map((r) => r.longestMs));
    console.log(`start-up with a backlog: ${FRIENDS} friends wrote ${FRIENDS * BACKLOG_EACH} messages while the program was closed; medians of ${rounds} alternating runs`);
    console.log('(from the page\'s start; the first conversation is clicked the moment every count shows)');
    console.log('');
    console.log('| start | unread counts shown, ms | first conversation drawn, ms | long tasks | longest, ms | blocking time, ms |');
    console.log('|---|---|---|---|---|---|');
    for (const [kind, label] of [['quiet', 'nothing waiting'], ['backlog', `${FRIENDS * BACKLOG_EACH} waiting`]]) {
      console.log(`| ${label} | ${of(kind, 'countsMs').toFixed(0)} | ${of(kind, 'openedMs').toFixed(0)} | ${of(kind, 'count')} | ${of(kind, 'longestMs').toFixed(0)} | ${of(kind, 'blockingMs').toFixed(0)} |`);
    }
    console.log('');
    console.log(`| ratio (backlog / nothing waiting) | ${ratio.toFixed(2)} | target ≤ 1.5× |`);
    console.log(`| longest task in any backlog start, ms | ${longest.toFixed(0)} | target ≤ 50 |`);
    for (const kind of ['quiet', 'backlog']) {
      console.log(`runs (ms) ${kind}: ${runs[kind].map((r) => `${r.openedMs.toFixed(0)} (longest task ${r.longestMs.toFixed(0)})`).join(', ')}`);
    }
    console.log('');
    console.log(`start-up with a backlog -> ${ratio <= 1.5 && longest <= 50 ? 'met' : 'MISSED'}`);
  } finally {
    fs.rmSync(profileDir, { recursive: true, force: true });
    await files.stop();
    await service.stop();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
